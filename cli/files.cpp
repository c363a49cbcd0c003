/*
 * Probes files through std::filesystem's error_code overloads. FirstLineOf gathers bytes one by
 * one, in binary so a carriage return stays, until a newline, end of file or 64 KiB;
 * IsRegularFileOrAbsent accepts only a missing or regular file.
 */
#include "cli/files.h"

#include <filesystem>
#include <fstream>

namespace velkorin::cli {

std::string FirstLineOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path p = PathOf(path);
  if (path.empty() || !std::filesystem::is_regular_file(p, error))
    return {};
  std::ifstream in(p, std::ios::binary);
  std::string line;
  char c = 0;
  while (line.size() < 64 * 1024 && in.get(c) && c != '\n')
    line += c;
  return line;
}

bool IsRegularFileOrAbsent(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(PathOf(path), error);
  return status.type() == std::filesystem::file_type::not_found ||
         status.type() == std::filesystem::file_type::regular;
}

}  // namespace velkorin::cli
