#include "cli/fault_report.h"

namespace velkorin::cli {

std::string_view FaultHint(LinkFault fault) {
  switch (fault) {
    // Windows refuses a port that another program holds with "access denied".
    case LinkFault::PermissionDenied:
    case LinkFault::Busy:
      return "close the other program that uses the port and try again";
    case LinkFault::NotFound:
      return "'velkorin-cli ports' lists the serial ports of this machine";
    default:
      return {};
  }
}

}  // namespace velkorin::cli
