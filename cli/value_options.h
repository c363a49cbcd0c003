#pragma once
// What write and diff share: the value flags, a profile under them, and the request they make.

#include <optional>
#include <string>

#include "cli/command.h"

namespace velkorin::cli {

// The values of write and diff: the profile first, then the flags over it.
struct ValueOptions {
  std::string fromPath;
  WriteValues flagValues;
  CLI::Option* from = nullptr;
};

struct WriteRequest {
  std::string port;
  WriteValues values;
  std::optional<std::string> expectMac;
  bool force = false;
};

// The value flags (--ip, --server-port, ...), each checked as a profile's key is.
void AddValueFlags(CLI::App& command, WriteValues& values);

// Every --port: a name in the form of a network port ("rfc2217://", "socket://") that cannot be
// one is refused before anything is opened, worded whole.
CLI::Validator PortNameCheck();

// Reads the profile, if one is given, with the flags over it; its MAC into `profileMac`. The
// exit code when it was refused.
std::optional<int> LoadValues(const ValueOptions& options, bool json, WriteValues& values,
                              std::optional<std::string>& profileMac);

}  // namespace velkorin::cli
