#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/frames.h"
#include "gateway/gateway_settings.h"
#include "protocol/link.h"

namespace velkorin {

// What became of an exchange. The outcome follows the link's fault where the fault says more
// than the step: a device that hangs up (an adapter pulled out) is HungUp whether a command was
// being sent or a reply awaited.
enum class ExchangeOutcome {
  Done,
  OpenFailed,     // the port could not be opened
  SendFailed,     // Write failed
  ReceiveFailed,  // Read did not get the whole reply, or the reply was malformed
  BadData,        // the reply's checksum did not match
  HungUp,         // the device went away or hung up during the exchange
  Stopped,        // the view stopped the exchange before the command was sent: nothing of it left
};

// Which exchange ran, so a front end can word its end: the read and the write each end with
// their own report; a run of steps that is part of a larger job reports only a failure.
enum class ExchangeKind { Read, Write, Steps };

// What happened, and nothing a person reads: the front ends word it (text/result_words.h).
struct ExchangeResult {
  ExchangeKind kind = ExchangeKind::Steps;
  ExchangeOutcome outcome = ExchangeOutcome::Done;
  char command = 0;     // letter of the failed step; 0 for Done and OpenFailed
  LinkError linkError;  // what the OS said, taken before the link was closed
  std::string reply;    // the bytes the failed step received (up to the reply length)
  // Stopped: why the view stopped it, in the system's words (a record of unfinished writes that
  // could not be written); empty when it did not say.
  std::string stopReason{};
};

// Where an exchange reports: each decoded block as soon as it is stored, and one message at the
// end. The dialog shows them in its controls and message boxes, the command line on its streams.
class ExchangeView {
 public:
  virtual ~ExchangeView() = default;
  virtual void ShowMac(const GatewaySettings& settings) = 0;
  virtual void ShowNetwork(const GatewaySettings& settings) = 0;
  virtual void ShowSerial(const GatewaySettings& settings) = 0;
  // The exchange's end. Blocks until the person has seen it, where there is a person: the link
  // is closed after a failure returns and before a success is shown.
  virtual void ShowResult(const ExchangeResult& result) = 0;
  // Before each command is sent: false stops the exchange there, with nothing of that command
  // sent (a write whose record could not be kept must not begin).
  virtual bool Proceed(char /*letter*/) { return true; }
  // After a command's reply came back whole and was taken in (":S" included, which carries no
  // block): the gateway accepted it.
  virtual void Accepted(char /*letter*/) {}
};

// Shows nothing: for exchanges whose ends are told elsewhere (a probe, a plan's rows, a station).
class NoReports final : public ExchangeView {
 public:
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowResult(const ExchangeResult&) override {}
};

inline constexpr std::uint32_t kLineSpeed = 115200;

// One command and its reply. `build` makes the frame from the record; `decode` and `show` are null
// for the acknowledgement, whose reply is only tested for its shape.
struct ExchangeStep {
  char letter;
  std::uint32_t drainLimitMs;
  std::size_t replyLength;
  std::uint32_t firstByteLimitMs;
  std::string (*build)(const GatewaySettings&);
  bool (*decode)(std::string_view, GatewaySettings&);
  void (ExchangeView::*show)(const GatewaySettings&);
};

std::span<const ExchangeStep> ReadExchangeSteps();
std::span<const ExchangeStep> WriteExchangeSteps();

// Opens the link on `portName`, runs `steps` in order, stops at the first failure and closes the
// link on every way out. The input is purged before each command is sent; a reply is read to
// its length and no further. On failure the result is shown first and the close comes after; on
// success the close comes first and then the result, unless `kind` is Steps (a caller that goes
// on to another exchange).
ExchangeResult RunExchangeSteps(Link& link, const std::string& portName, GatewaySettings& settings,
                                ExchangeView& view, std::span<const ExchangeStep> steps,
                                ExchangeKind kind = ExchangeKind::Steps);

// The read exchange: ":O", ":P", ":Q". Values decoded before a failure stay in `settings`.
ExchangeResult RunReadExchange(Link& link, const std::string& portName, GatewaySettings& settings,
                               ExchangeView& view);

// Whether a failed write exchange may have changed the gateway: a write command reached it. ":Y"
// was sent whole once its reply was awaited; ":Z" and ":S" follow an accepted ":Y".
bool WriteMayHaveLanded(const ExchangeResult& failure);

// The write exchange: ":O", then ":Y" and ":Z" built from `settings` as given (the caller has
// already tested and taken the inputs), then ":S". The echoed blocks overwrite `settings`.
ExchangeResult RunWriteExchange(Link& link, const std::string& portName, GatewaySettings& settings,
                                ExchangeView& view);

}  // namespace velkorin
