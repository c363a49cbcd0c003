#pragma once
// Paths as the program's texts carry them: UTF-8 in, UTF-8 out, on every system.

#include <filesystem>
#include <string>

namespace velkorin {

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace velkorin
