#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "cli/exit_codes.h"

namespace velkorin::cli {

// A command's letter as the JSON names it (":P"); null for none.
nlohmann::ordered_json CommandJson(char command);

// How a command fails, told once: the message on stderr (and the detail line, when there is one),
// and under --json one object {"error", "message", "command", ["detail"], ...extra}.
struct Failure {
  Failure(int code, std::string message, char command = 0, std::string detail = {})
      : code(code), message(std::move(message)), command(command), detail(std::move(detail)) {}
  int code = kExitUsage;
  std::string message;
  char command = 0;    // the letter of the command that failed; 0 for none
  std::string detail;  // one more line for a person; empty for none
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();
  nlohmann::ordered_json Json() const;
};

}  // namespace velkorin::cli
