#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace velkorin::commissioning {

// JSON text that never throws: a port name or a plan cell that is not UTF-8 (a file saved in
// another encoding, a device path of odd bytes) shows as U+FFFD instead of ending the program in
// the middle of a plan with other rows still being written.
template <typename Json>
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace velkorin::commissioning
