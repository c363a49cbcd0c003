#pragma once
// What the record of unfinished writes asks of the system besides the atomic write of a file
// (platform/atomic_file.h). One file per platform implements it; the record itself is written
// once, above.

#include <filesystem>
#include <string>

namespace velkorin {

// A file that is not there is no failure.
bool RemoveFile(const std::filesystem::path& file, std::string& error);
bool FileExists(const std::filesystem::path& file);

}  // namespace velkorin
