/*
 * Turns the result of a gateway exchange into the words a front end shows: a message, an icon, a
 * detail and a hint. MessageOf picks the message. StepDetail names the step and escapes its reply.
 * DescribeResult adds the system's error text and chooses a single hint. AccessHint and
 * DescribePortNameFault are reused by the hint and port-name paths.
 */
#include "text/result_words.h"

#include <cstdio>

namespace velkorin {
namespace {

// Only a finished exchange tells read from write; each failure has one message whatever the kind.
TextId MessageOf(const ExchangeResult& result) {
  switch (result.outcome) {
    case ExchangeOutcome::Done:
      return result.kind == ExchangeKind::Write ? TextId::WriteDone : TextId::ReadDone;
    case ExchangeOutcome::OpenFailed:
      return TextId::OpenFailed;
    case ExchangeOutcome::SendFailed:
      return TextId::SendFailed;
    case ExchangeOutcome::ReceiveFailed:
      return TextId::ReceiveFailed;
    case ExchangeOutcome::BadData:
      return TextId::BadData;
    case ExchangeOutcome::HungUp:
      return TextId::HungUp;
    case ExchangeOutcome::Stopped:
      return TextId::ExchangeStopped;
  }
  // An outcome outside the listed cases is reported as a receive failure.
  return TextId::ReceiveFailed;
}

// The step and what came back; a reply's trailing NULs are the unfilled rest of the buffer.
std::string StepDetail(const ExchangeResult& r, std::string_view port, Language language) {
  // The step's command after a colon, as in ":Y".
  const std::string command = std::string(":") + r.command;
  std::string_view bytes = r.reply;
  while (!bytes.empty() && bytes.back() == '\0')
    bytes.remove_suffix(1);
  const std::string reply = EscapeBytes(bytes);
  const auto say = [language](TextId id, std::initializer_list<std::string_view> args) {
    return FormatText(Text(id, language), args);
  };
  switch (r.outcome) {
    case ExchangeOutcome::OpenFailed:
      return say(TextId::DetailOpenFailed, {port});
    case ExchangeOutcome::SendFailed:
      return say(TextId::DetailNotSent, {command});
    case ExchangeOutcome::ReceiveFailed:
      // An empty reply, after NULs are stripped, means nothing came back. Any other reply is shown
      // as malformed, together with its escaped bytes.
      return reply.empty() ? say(TextId::DetailNoReply, {command})
                           : say(TextId::DetailMalformedReply, {command, reply});
    case ExchangeOutcome::BadData:
      return say(TextId::DetailBadChecksum, {command, reply});
    case ExchangeOutcome::HungUp:
      // A command of zero means no step had been sent yet, so the port is named instead.
      return say(TextId::DetailHungUp, {r.command != 0 ? command : std::string(port)});
    case ExchangeOutcome::Stopped:
      return say(TextId::DetailStopped, {command, r.stopReason});
    case ExchangeOutcome::Done:
      break;
  }
  return {};
}

}  // namespace

ResultWords DescribeResult(const ExchangeResult& result, std::string_view port, Language language) {
  ResultWords words;
  // A finished exchange of kind Steps gets no words at all, not even a message.
  if (result.outcome == ExchangeOutcome::Done && result.kind == ExchangeKind::Steps)
    return words;
  words.message = Text(MessageOf(result), language);
  // A port that could not be opened is told with the information icon, as it always was.
  words.icon = result.outcome == ExchangeOutcome::Done || result.outcome == ExchangeOutcome::OpenFailed
                   ? MessageIcon::Information
                   : MessageIcon::Error;
  // A finished read or write gets a message and an icon only, with no detail or hint.
  if (result.outcome == ExchangeOutcome::Done)
    return words;
  words.detail = StepDetail(result, port, language);
  const LinkError& e = result.linkError;
  // The link error is added in parentheses only if it has a code or text.
  if (e.code != 0 || !e.text.empty()) {
    const std::string said = LinkErrorText(e, language);
    words.detail += " (" +
                    // A code without the system's words is already "error N".
                    (e.code != 0 && !e.text.empty()
                         ? FormatText(Text(TextId::DetailSystemError, language),
                                      {said, std::to_string(e.code)})
                         : said) +
                    ")";
  }
  // A remote port's other client is not a program on this machine; a refused device and a name
  // from another system get the advice that fits them.
  if (e.reason == LinkReason::RemoteBusy)
    words.hint = Text(TextId::HintRemoteBusy, language);
  else if (e.fault == LinkFault::PermissionDenied && e.access.fix != AccessFix::Unknown)
    words.hint = AccessHint(e.access, language);
  else if (e.fault == LinkFault::NotFound && !ForeignPortNameHint(port, language).empty())
    words.hint = ForeignPortNameHint(port, language);
  else
    words.hint = FaultHint(e.fault, language);
  return words;
}

// Joining a group, logging in again and owner-only access each name the given name in their text.
// Unknown falls back to the platform's advice for a permission fault.
std::string AccessHint(const AccessAdvice& advice, Language language) {
  switch (advice.fix) {
    case AccessFix::JoinGroup:
      return FormatText(Text(TextId::HintJoinGroup, language), {advice.name});
    case AccessFix::LogInAgain:
      return FormatText(Text(TextId::HintLogInAgain, language), {advice.name});
    case AccessFix::OwnerOnly:
      return FormatText(Text(TextId::HintOwnerOnly, language), {advice.name});
    case AccessFix::Unknown:
      break;
  }
  return std::string(FaultHint(LinkFault::PermissionDenied, language));
}

std::string DescribePortNameFault(std::string_view name, Language language) {
  // Names that are not network port names get no fault words here.
  if (!IsNetworkPortName(name))
    return {};
  // Starts as the unknown-scheme words, so a fault value outside the cases still gets a reason.
  TextId words = TextId::PortNameUnknownScheme;
  switch (ParseNetworkPortName(name).fault) {
    case PortNameFault::None:
      return {};
    case PortNameFault::UnknownScheme:
      words = TextId::PortNameUnknownScheme;
      break;
    case PortNameFault::NoHost:
      words = TextId::PortNameNoHost;
      break;
    case PortNameFault::NoPort:
      words = TextId::PortNameNoPort;
      break;
    case PortNameFault::BadPort:
      words = TextId::PortNameBadPort;
      break;
    case PortNameFault::TrailingText:
      words = TextId::PortNameTrailingText;
      break;
    case PortNameFault::BadHost:
      words = TextId::PortNameBadHost;
      break;
  }
  // Combines the name with the words for its reason into one sentence.
  return FormatText(Text(TextId::PortNameNotNetwork, language), {name, Text(words, language)});
}

// A carriage return is written as "\r". Printable ASCII other than the double quote and the
// backslash is copied as it is. Every other byte becomes a hex escape, so a line feed shows as
// "\x0A" and a quote as "\x22".
std::string EscapeBytes(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Five bytes fit "\xFF" and its terminating NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace velkorin
