/*
 * Gives a one-line remedy that a user on a POSIX system can act on for a link fault; any other
 * fault gets an empty view, meaning no hint.
 */
#include "cli/fault_report.h"

namespace velkorin::cli {

std::string_view FaultHint(LinkFault fault) {
  switch (fault) {
    case LinkFault::PermissionDenied:
      return "add your user to the 'dialout' group (sudo usermod -aG dialout \"$USER\") and log in "
             "again";
    case LinkFault::NotFound:
      return "'velkorin-cli ports' lists the serial ports of this machine";
    case LinkFault::Busy:
      return "close the other program that uses the port and try again";
    default:
      return {};
  }
}

}  // namespace velkorin::cli
