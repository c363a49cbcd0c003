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

}  // namespace velkorin
