#include "cli/failure.h"

namespace velkorin::cli {

using OJson = nlohmann::ordered_json;

OJson Failure::Json() const {
  OJson j = {{"error", code},
             {"message", message},
             {"command", command != 0 ? OJson(std::string(":") + command) : OJson(nullptr)}};
  if (!detail.empty())
    j["detail"] = detail;
  j.update(extra);
  return j;
}

}  // namespace velkorin::cli
