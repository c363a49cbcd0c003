/*
 * Gives the advice for a link fault on POSIX systems and spots port names that belong to Windows.
 * Faults with no advice here give an empty view. Callers can test for that and fall back.
 */
#include "text/result_words.h"

namespace velkorin {

std::string_view FaultHint(LinkFault fault, Language language) {
  switch (fault) {
    case LinkFault::PermissionDenied:
      return Text(TextId::HintDialout, language);
    case LinkFault::NotFound:
      return Text(TextId::HintPortsCommand, language);
    case LinkFault::Busy:
      return Text(TextId::HintCloseOther, language);
    default:
      return {};
  }
}

// "COM3", "com12" and "\\.\COM3" are Windows' names.
std::string_view ForeignPortNameHint(std::string_view port, Language language) {
  // Drops the four-character device prefix so that "\\.\COM3" is checked as "COM3".
  if (port.starts_with("\\\\.\\"))
    port.remove_prefix(4);
  // The name needs at least one character after "COM", and every character from the fourth on must
  // be a digit. So "com12" matches, while "COM" and "COMX" do not.
  const bool com = port.size() > 3 && (port[0] == 'C' || port[0] == 'c') &&
                   (port[1] == 'O' || port[1] == 'o') && (port[2] == 'M' || port[2] == 'm') &&
                   port.find_first_not_of("0123456789", 3) == std::string_view::npos;
  return com ? Text(TextId::HintLinuxPortNames, language) : std::string_view{};
}

}  // namespace velkorin
