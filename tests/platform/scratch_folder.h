/*
 * Gives tests a uniquely named folder under the system's temporary folder that removes itself and
 * everything in it on destruction, plus helpers that read, write and list files byte for byte.
 */
#pragma once
// A folder of the system's temporary folder that goes away with the test, on every system.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velkorin::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    // Random names are drawn until create_directory makes a new folder; it returns false for a
    // name already taken, so two tests never share one.
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("velkorin-platform-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_))
        break;
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind without a report.
    std::filesystem::remove_all(path_, ec);
  }
  // No copies, so exactly one object removes the folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream is flushed and closed at the end of the statement, before any caller
  // reads the file back.
  std::ofstream(file, std::ios::binary) << text;
}

inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.push_back(item.path().filename().string());
  return names;
}

}  // namespace velkorin::testing
