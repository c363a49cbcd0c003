/*
 * Puts an address finding into words for one language, so every front end reports it the same way.
 * Each kind picks its own catalog text. All kinds but one are given the finding's address and then
 * its mask, each as a dotted quad. A mask that is not contiguous is given only the mask.
 */
#include "text/address_words.h"

#include "gateway/values.h"

namespace velkorin {

std::string DescribeAddressFinding(const AddressFinding& f, Language language) {
  // Formats the chosen text with two arguments in a fixed order: the address first, then the mask.
  const auto say = [&](TextId id) {
    return FormatText(Text(id, language), {FormatDottedQuad(f.address), FormatDottedQuad(f.mask)});
  };
  switch (f.kind) {
    // The only kind without the address: the text gets the mask alone.
    case AddressFindingKind::NonContiguousMask:
      return FormatText(Text(TextId::FindingNonContiguousMask, language),
                        {FormatDottedQuad(f.mask)});
    case AddressFindingKind::IpIsNetworkAddress:
      return say(TextId::FindingIpIsNetwork);
    case AddressFindingKind::IpIsBroadcastAddress:
      return say(TextId::FindingIpIsBroadcast);
    case AddressFindingKind::GatewayOutsideSubnet:
      return say(TextId::FindingGatewayOutside);
    case AddressFindingKind::ServerAtOwnIp:
      return say(TextId::FindingServerAtOwnIp);
    case AddressFindingKind::IpNotUsable:
      return say(TextId::FindingIpNotUsable);
    case AddressFindingKind::IpReserved:
      return say(TextId::FindingIpReserved);
    case AddressFindingKind::MaskZero:
      return say(TextId::FindingMaskZero);
    case AddressFindingKind::MaskAllOnes:
      return say(TextId::FindingMaskAllOnes);
    case AddressFindingKind::ServerNotUsable:
      return say(TextId::FindingServerUnusable);
    case AddressFindingKind::GatewayIsOwnIp:
      return say(TextId::FindingGatewayIsOwnIp);
    case AddressFindingKind::ServerUnreachable:
      return say(TextId::FindingServerUnreachable);
  }
  // Reached only for a kind value outside the listed cases; it gives an empty string.
  return {};
}

}  // namespace velkorin
