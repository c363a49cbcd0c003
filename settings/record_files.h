#pragma once
// What the record of unfinished writes asks of the system: small files, each written whole or
// not at all. One file per platform implements it; the record itself is written once, above.

#include <filesystem>
#include <string>
#include <string_view>

namespace velkorin {

// Makes `folder` (private to the user) when needed and puts `text` in `folder / name` atomically:
// a temporary file of its own, synced, renamed over. False with what the system said.
bool WriteFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         std::string_view text, std::string& error);
// A file that is not there is no failure.
bool RemoveFile(const std::filesystem::path& file, std::string& error);
bool FileExists(const std::filesystem::path& file);

}  // namespace velkorin
