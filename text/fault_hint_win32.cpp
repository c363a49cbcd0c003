#include "text/result_words.h"

namespace velkorin {

std::string_view FaultHint(LinkFault fault, Language language) {
  switch (fault) {
    // Windows refuses a port that another program holds with "access denied".
    case LinkFault::PermissionDenied:
    case LinkFault::Busy:
      return Text(TextId::HintCloseOther, language);
    case LinkFault::NotFound:
      return Text(TextId::HintPortsCommand, language);
    default:
      return {};
  }
}

// Every name is this system's own here.
std::string_view ForeignPortNameHint(std::string_view, Language) {
  return {};
}

}  // namespace velkorin
