#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/fields.h"
#include "gateway/address_checks.h"
#include "text/address_words.h"

namespace velkorin::commissioning {

// The values wanted for one unit: what `read --json` prints, or one row of a plan.
struct Profile {
  WriteValues values;
  std::optional<std::string> mac;   // normalised; a unit that must answer with this MAC
  std::optional<std::string> port;  // plans only
  int line = 0;                     // where it was found: the CSV line or the JSON array entry
};

// One JSON object with the keys of `read --json` ("parityCode" included: the code is written back
// as it is). A key that is not one of them, a value of the wrong type or out of range, or a
// "parity" that does not name the "parityCode" beside it is refused with a message naming the key.
// `allowPort`: a plan row may (and must) carry "port". `error` is worded in `language`.
// Profiles and plans are read as people's tools save them: UTF-8, with or without a byte order
// mark, or UTF-16 with one; anything else is refused for what it is ("UTF-16 without a byte order
// mark", "not text", "not UTF-8 text").
std::optional<Profile> ProfileFromJson(std::string_view text, std::string& error,
                                       Language language = Language::English);

// A plan: CSV (a header of keys, "port" required and "mac" optional; empty cells are not given;
// cells separated by ',' or, where the header's first separator is one, ';') or a JSON array of profile objects with "port". The format is told by the first character
// that is not blank. The whole plan is refused at its first bad line or entry, named in `error`.
// `requirePort`: the station takes every unit on its own port, so its plans may leave it out or
// leave its cells empty.
std::optional<std::vector<Profile>> PlanFromText(std::string_view text, std::string& error,
                                                 bool requirePort = true,
                                                 Language language = Language::English);

// The address findings for the values a profile gives; a check that needs a value the profile
// does not give is left out. DescribeAddressFinding words them.
std::vector<AddressFinding> CheckProfileAddresses(const WriteValues& values);

// Plan-wide refusals: two rows with one IP address or one MAC, and (`rowsHavePorts`: rows run
// on their own ports) two rows on one port that name no MAC. Each message names both
// rows.
std::vector<std::string> FindPlanConflicts(const std::vector<Profile>& plan,
                                           Language language = Language::English,
                                           bool rowsHavePorts = true);

}  // namespace velkorin::commissioning
