#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commissioning/record_file.h"
#include "platform/utf8_path.h"
#include "text/text_catalog.h"

namespace velkorin::cli {

using commissioning::RecordFile;

// Profiles and plans are small; anything bigger is not one (a device, a log given by mistake).
inline constexpr std::uint64_t kInputFileLimit = 16u * 1024 * 1024;

// Reads a profile or a plan: only a regular file (a folder, a FIFO or a device is refused by name
// and reason, at once, never read), and only up to kInputFileLimit. `error` is worded in
// `language` and names the path. A ledger, which grows with a site, may be given a larger `limit`.
bool ReadInputFile(const std::string& path, std::string& text, std::string& error,
                   Language language, std::uint64_t limit = kInputFileLimit);

// The first line of the regular file at `path` (at most 64 KiB of it); empty when it cannot be
// read or is not a regular file.
std::string FirstLineOf(const std::string& path);

// Whether `path` names a regular file or nothing yet: a record must be a file of its own, never a
// device, a FIFO or a terminal (/dev/null, /dev/stdout) that keeps nothing.
bool IsRegularFileOrAbsent(const std::string& path);

// True when both paths name one existing file, after links are followed.
bool SameFile(const std::string& a, const std::string& b);

struct OpenedRecord {
  std::unique_ptr<RecordFile> file;  // null when the open failed
  std::string text;                  // what the file held, when it was kept
  std::string error;                 // why the open failed, worded in the language asked for
  bool replaced = false;             // not kept, and it held something: that is gone now
};

// Opens `path` for appending, under an exclusive lock held until the record is destroyed: two
// programs never write one record at once; the second is refused at once, with the holder named
// where the system can tell it. `keep`: the file's text is read back (through the locked
// descriptor, after the lock is taken); otherwise the file is emptied once it is locked.
OpenedRecord OpenRecordFile(const std::string& path, bool keep, Language language);

}  // namespace velkorin::cli
