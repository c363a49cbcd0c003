#pragma once

#include <functional>

#include "protocol/exchange.h"
#include "window/config_window.h"

namespace velkorin {

// Runs `work` on the window's thread and returns once it has run (ExchangeRunner::OnWindowThread).
using RunOnWindowThread = std::function<void(const std::function<void()>& work)>;

// Carries an exchange's reports from the worker thread to the window's rules, one at a time,
// and waits until the window has done each: the link stays untouched while a message box is
// open, and the controls are only ever touched on the window's thread.
class WindowThreadView final : public WindowReports {
 public:
  WindowThreadView(RunOnWindowThread run, WindowReports& rules)
      : run_(std::move(run)), rules_(rules) {}
  void ShowMac(const GatewaySettings& s) override {
    run_([&] { rules_.ShowMac(s); });
  }
  void ShowNetwork(const GatewaySettings& s) override {
    run_([&] { rules_.ShowNetwork(s); });
  }
  void ShowSerial(const GatewaySettings& s) override {
    run_([&] { rules_.ShowSerial(s); });
  }
  void ShowResult(const ExchangeResult& result) override {
    run_([&] { rules_.ShowResult(result); });
  }
  void ShowEnd(const ExchangeResult& result, const ExchangeCourse& course) override {
    run_([&] { rules_.ShowEnd(result, course); });
  }

 private:
  RunOnWindowThread run_;
  WindowReports& rules_;
};

}  // namespace velkorin
