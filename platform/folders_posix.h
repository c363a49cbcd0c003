#pragma once
// Folders for the per-user files of this program on POSIX: made private, and synced so that a
// rename inside them survives a power cut.

#include <filesystem>

namespace velkorin {

// mkdir -p, with every folder it makes private to the user (0700) whatever the umask says. False
// with errno set when a part cannot be made or is not a folder.
bool CreateFolders(const std::filesystem::path& folder);

// Puts the folder's entries (a rename, a removal) on the disk.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace velkorin
