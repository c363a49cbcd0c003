// The atomic file write on Windows: a temporary file beside the file, flushed, and moved over it
// with write-through, which also puts the move itself on the disk.
#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/unique_handle_win32.h"
#include "platform/win32_text.h"

namespace velkorin {

std::string AtomicWriteResult::Describe() const {
  return Narrow(where.wstring()) + ": " + reason;
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view text,
                                      const AtomicWriteOptions& options) {
  AtomicWriteResult result;
  std::filesystem::path temporary;
  UniqueHandle h;
  const auto fail = [&](AtomicWriteStep step, const std::filesystem::path& where,
                        std::string reason) {
    h.Reset();  // an open file cannot be deleted
    result.ok = false;
    result.step = step;
    result.where = where;
    result.reason = std::move(reason);
    if (!temporary.empty() && !result.replaced)
      DeleteFileW(temporary.c_str());
    return result;
  };
  // A step the check refuses fails as the system's own failures do, with an I/O error.
  const auto refused = [&](AtomicWriteStep step) {
    return options.stepCheck && !options.stepCheck(step);
  };
  const auto systemError = [](DWORD code) { return SystemErrorText(code); };

  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(L".");
  if (refused(AtomicWriteStep::CreateFolder))
    return fail(AtomicWriteStep::CreateFolder, folder, systemError(ERROR_WRITE_FAULT));
  if (options.createFolders) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
      return fail(AtomicWriteStep::CreateFolder, folder, ec.message());
  }

  // A name of its own: two programs, or two threads, may write the same file at once.
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path name = L"." + file.filename().wstring() + L"." +
                                     std::to_wstring(GetCurrentProcessId()) + L"." +
                                     std::to_wstring(serial++) + L".new";
  if (refused(AtomicWriteStep::CreateTemporary))
    return fail(AtomicWriteStep::CreateTemporary, folder / name, systemError(ERROR_WRITE_FAULT));
  h.Reset(CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.IsOpen())
    return fail(AtomicWriteStep::CreateTemporary, folder / name, systemError(GetLastError()));
  temporary = folder / name;

  if (refused(AtomicWriteStep::Write))
    return fail(AtomicWriteStep::Write, temporary, systemError(ERROR_WRITE_FAULT));
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(h.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      const DWORD e = GetLastError();
      return fail(AtomicWriteStep::Write, temporary, systemError(e ? e : ERROR_WRITE_FAULT));
    }
    text.remove_prefix(written);
  }
  if (refused(AtomicWriteStep::SyncFile))
    return fail(AtomicWriteStep::SyncFile, temporary, systemError(ERROR_WRITE_FAULT));
  if (!FlushFileBuffers(h.Get()))
    return fail(AtomicWriteStep::SyncFile, temporary, systemError(GetLastError()));
  if (!h.Close())
    return fail(AtomicWriteStep::SyncFile, temporary, systemError(GetLastError()));
  if (refused(AtomicWriteStep::Rename))
    return fail(AtomicWriteStep::Rename, file, systemError(ERROR_WRITE_FAULT));
  if (!MoveFileExW(temporary.c_str(), file.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(AtomicWriteStep::Rename, file, systemError(GetLastError()));
  result.replaced = true;
  // Write-through has put the move on the disk already; the step stays, so that tests sweep the
  // same steps on every system.
  if (refused(AtomicWriteStep::SyncFolder))
    return fail(AtomicWriteStep::SyncFolder, folder, systemError(ERROR_WRITE_FAULT));
  return result;
}

}  // namespace velkorin
