/*
 * Runs the gateway's command exchanges over a Link. Two constant step tables, read (O, P, Q) and
 * write (O, Y, Z, S), are built at compile time from the command table, and RunExchangeSteps walks
 * one of them in order. For each step it purges input, writes the built frame, reads exactly the
 * reply length, checks the reply, then decodes it into `settings` and shows it. Every failure goes
 * through Fail, which shows the result before closing the link; a success closes the link first.
 * WriteMayHaveLanded judges a failed result by its command letter and outcome.
 */
#include "protocol/exchange.h"

#include <array>

namespace velkorin {
namespace {

// Adapters that give the fixed queries the `build` signature the step table needs; the settings
// are ignored.
std::string MacQuery(const GatewaySettings&) {
  return BuildMacQuery();
}
std::string NetworkQuery(const GatewaySettings&) {
  return BuildNetworkQuery();
}
std::string SerialQuery(const GatewaySettings&) {
  return BuildSerialQuery();
}
std::string SaveCommand(const GatewaySettings&) {
  return BuildSaveCommand();
}

// One step of the command table: its letter, lengths and limits from there, the rest from here.
constexpr ExchangeStep Step(char letter, std::string (*build)(const GatewaySettings&),
                            bool (*decode)(std::string_view, GatewaySettings&),
                            void (ExchangeView::*show)(const GatewaySettings&)) {
  // The letter, drain limit, reply length and first-byte limit all come from the command entry for
  // `letter`.
  const CommandInfo& c = Command(letter);
  return {c.letter, c.drainLimitMs, c.replyLength, c.firstByteLimitMs, build, decode, show};
}

constexpr std::array<ExchangeStep, 3> kReadSteps{{
    Step('O', MacQuery, DecodeMacBlock, &ExchangeView::ShowMac),
    Step('P', NetworkQuery, DecodeNetworkBlock, &ExchangeView::ShowNetwork),
    Step('Q', SerialQuery, DecodeSerialBlock, &ExchangeView::ShowSerial),
}};

constexpr std::array<ExchangeStep, 4> kWriteSteps{{
    Step('O', MacQuery, DecodeMacBlock, &ExchangeView::ShowMac),
    Step('Y', BuildNetworkCommand, DecodeNetworkBlock, &ExchangeView::ShowNetwork),
    Step('Z', BuildSerialCommand, DecodeSerialBlock, &ExchangeView::ShowSerial),
    Step('S', SaveCommand, nullptr, nullptr),
}};

// On failure the result is shown first, while the port is still held, and the close after it.
ExchangeResult Fail(Link& link, ExchangeView& view, ExchangeKind kind, ExchangeOutcome outcome,
                    char command, std::string reply) {
  // A stop of the view's own is no fault of the link's.
  ExchangeResult result{kind, outcome, command,
                        outcome == ExchangeOutcome::Stopped ? LinkError{} : link.LastError(),
                        std::move(reply)};
  // Whatever outcome the caller passed, a hung-up link reports as HungUp.
  if (result.linkError.fault == LinkFault::HungUp)
    result.outcome = ExchangeOutcome::HungUp;
  // A port that turns out held only once the exchange began (a device server that closes the
  // connection before its first reply, because another client has its port) never opened.
  if (result.linkError.fault == LinkFault::Busy) {
    result.outcome = ExchangeOutcome::OpenFailed;
    // The command is cleared because an OpenFailed result carries no command letter.
    result.command = 0;
  }
  view.ShowResult(result);
  link.Close();
  return result;
}

}  // namespace

ExchangeResult RunExchangeSteps(Link& link, const std::string& portName, GatewaySettings& settings,
                                ExchangeView& view, std::span<const ExchangeStep> steps,
                                ExchangeKind kind) {
  // The link never opened, so there is nothing to close; the result goes straight to the view with
  // command 0.
  if (!link.Open(portName, kLineSpeed)) {
    const ExchangeResult result{kind, ExchangeOutcome::OpenFailed, 0, link.LastError(), {}};
    view.ShowResult(result);
    return result;
  }
  std::array<std::uint8_t, kLongestFrame> buffer{};
  for (const ExchangeStep& step : steps) {
    if (!view.Proceed(step.letter))
      return Fail(link, view, kind, ExchangeOutcome::Stopped, step.letter, {});
    // The buffer is zeroed on each step, so a short read leaves zeros in the reply handed to Fail,
    // not bytes from the previous step's reply.
    buffer.fill(0);
    const std::string frame = step.build(settings);
    // Each step starts from an empty input: whatever followed the last reply is not this one's.
    link.PurgeInput();
    if (!link.Write(reinterpret_cast<const std::uint8_t*>(frame.data()),
                    static_cast<std::int32_t>(frame.size()), step.drainLimitMs)) {
      return Fail(link, view, kind, ExchangeOutcome::SendFailed, step.letter, {});
    }
    const bool whole = link.Read(buffer.data(), static_cast<std::int32_t>(step.replyLength),
                                 step.firstByteLimitMs);
    // The view always spans the full reply length, even when Read came up short.
    const std::string_view reply(reinterpret_cast<const char*>(buffer.data()), step.replyLength);
    const ReplyStatus status =
        whole ? CheckReply(reply, step.replyLength, step.letter) : ReplyStatus::Malformed;
    if (status == ReplyStatus::Malformed) {
      return Fail(link, view, kind, ExchangeOutcome::ReceiveFailed, step.letter, std::string(reply));
    }
    if (status == ReplyStatus::BadChecksum) {
      return Fail(link, view, kind, ExchangeOutcome::BadData, step.letter, std::string(reply));
    }
    // The ":S" step has neither a decoder nor a view method; its reply is only checked.
    if (step.decode != nullptr) {
      step.decode(reply, settings);
      (view.*step.show)(settings);
    }
    view.Accepted(step.letter);
  }
  link.Close();
  // A default result is Done with command 0 and an empty link error.
  ExchangeResult done;
  done.kind = kind;
  // A Steps run reports only failures, so a success there stays silent for the caller's next
  // exchange.
  if (kind != ExchangeKind::Steps)
    view.ShowResult(done);
  return done;
}

std::span<const ExchangeStep> ReadExchangeSteps() {
  return kReadSteps;
}
std::span<const ExchangeStep> WriteExchangeSteps() {
  return kWriteSteps;
}

ExchangeResult RunReadExchange(Link& link, const std::string& portName, GatewaySettings& settings,
                               ExchangeView& view) {
  return RunExchangeSteps(link, portName, settings, view, kReadSteps, ExchangeKind::Read);
}

ExchangeResult RunWriteExchange(Link& link, const std::string& portName, GatewaySettings& settings,
                                ExchangeView& view) {
  return RunExchangeSteps(link, portName, settings, view, kWriteSteps, ExchangeKind::Write);
}

bool WriteMayHaveLanded(const ExchangeResult& failure) {
  switch (failure.command) {
    case 'Z':
    case 'S':
      return true;
    case 'Y':
      // For ":Y", only SendFailed and Stopped count as not landed; every other outcome counts as
      // landed, HungUp included, whichever step raised it. Any other letter, or 0 after an open
      // failure, means nothing was written.
      return failure.outcome != ExchangeOutcome::SendFailed &&
             failure.outcome != ExchangeOutcome::Stopped;
    default:
      return false;
  }
}

}  // namespace velkorin
