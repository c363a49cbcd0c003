#pragma once

// The tests' exchange view: it keeps what an exchange showed, and where it shares a log with a
// scripted link, in order with the link's calls.

#include <string>
#include <vector>

#include "protocol/exchange.h"

namespace velkorin::testing {

class RecordingView : public ExchangeView {
 public:
  RecordingView() = default;
  // Also writes each report into `log`: "show mac", "show network", "show serial", and the end
  // as "result <kind> <outcome>" ("result read done", "result write send failed").
  explicit RecordingView(std::vector<std::string>& log) : log_(&log) {}

  void ShowMac(const GatewaySettings&) override { Shown("mac"); }
  void ShowNetwork(const GatewaySettings&) override { Shown("network"); }
  void ShowSerial(const GatewaySettings&) override { Shown("serial"); }
  void ShowResult(const ExchangeResult& result) override {
    results.push_back(result);
    if (log_ != nullptr)
      log_->push_back(std::string("result ") + KindName(result.kind) + " " +
                      OutcomeName(result.outcome));
  }

  std::vector<std::string> shown;       // the blocks in the order shown: "mac", "network", ...
  std::vector<ExchangeResult> results;  // each end shown

 private:
  static const char* KindName(ExchangeKind kind) {
    switch (kind) {
      case ExchangeKind::Read:
        return "read";
      case ExchangeKind::Write:
        return "write";
      case ExchangeKind::Steps:
        return "steps";
    }
    return "?";
  }
  static const char* OutcomeName(ExchangeOutcome outcome) {
    switch (outcome) {
      case ExchangeOutcome::Done:
        return "done";
      case ExchangeOutcome::OpenFailed:
        return "open failed";
      case ExchangeOutcome::SendFailed:
        return "send failed";
      case ExchangeOutcome::ReceiveFailed:
        return "receive failed";
      case ExchangeOutcome::BadData:
        return "bad data";
      case ExchangeOutcome::HungUp:
        return "hung up";
      case ExchangeOutcome::Stopped:
        return "stopped";
    }
    return "?";
  }
  void Shown(const char* block) {
    shown.push_back(block);
    if (log_ != nullptr)
      log_->push_back(std::string("show ") + block);
  }

  std::vector<std::string>* log_ = nullptr;
};

}  // namespace velkorin::testing
