#pragma once
// A small file replaced whole or not at all: the text goes to a temporary file of its own in the
// same folder, is put on the disk, and is renamed over the file. A failure or a crash at any step
// before the rename leaves the old file as it was; the temporary file's name starts with a dot
// and never is the file's own name, so nothing that reads the file can take it for the file.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velkorin {

// The steps of WriteFileAtomically, in the order they run.
enum class AtomicWriteStep { CreateFolder, CreateTemporary, Write, SyncFile, Rename, SyncFolder };
inline constexpr int kAtomicWriteSteps = 6;

struct AtomicWriteOptions {
  // Make the folder, and any folder above it that is missing, private to the user (0700 on
  // POSIX). Without it a missing folder fails the write.
  bool createFolders = true;
  // The new file's permissions on POSIX, whatever the umask says.
  unsigned mode = 0600;
  // Asked before each step; false makes that step fail as if the system had refused it. Lets
  // tests break a write at any point.
  std::function<bool(AtomicWriteStep)> stepCheck;
};

struct AtomicWriteResult {
  bool ok = true;
  // Whether the file now holds the new text. True with `ok` false only when the folder could not
  // be synced after the rename: the new file is in place, but might not survive a power cut.
  bool replaced = false;
  AtomicWriteStep step = AtomicWriteStep::CreateFolder;  // the step that failed
  std::filesystem::path where;  // what the system refused: the folder, the temporary or the file
  std::string reason;           // the system's own words for why

  explicit operator bool() const { return ok; }
  // "<where>: <reason>", in UTF-8.
  std::string Describe() const;
};

// Puts `text` in `file`. The temporary file is removed again on any failure before the rename.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view text,
                                      const AtomicWriteOptions& options = {});

}  // namespace velkorin
