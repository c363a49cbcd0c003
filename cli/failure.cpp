/*
 * Renders a Failure as ordered JSON: the fixed keys first, then detail when it has text, then
 * extra merged last, so its keys replace same-named ones.
 */
#include "cli/failure.h"

namespace velkorin::cli {

using OJson = nlohmann::ordered_json;

OJson CommandJson(char command) {
  return command != 0 ? OJson(std::string(":") + command) : OJson(nullptr);
}

OJson Failure::Json() const {
  OJson j = {{"error", code}, {"message", message}, {"command", CommandJson(command)}};
  if (!detail.empty())
    j["detail"] = detail;
  j.update(extra);
  return j;
}

}  // namespace velkorin::cli
