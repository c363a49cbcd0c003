#pragma once

// Stand-ins for a window's surroundings without a toolkit: a settings store in memory and a
// scripted serial link.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "gateway/gateway_settings.h"
#include "protocol/frames.h"
#include "protocol/link.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/scripted_link.h"

namespace velkorin::testing {

// A gateway whose every value differs from the first-run defaults.
inline GatewaySettings SampleGateway() {
  GatewaySettings s;
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.ipAddress = 0x0A000002;
  s.subnetMask = 0xFFFFFF00;
  s.gatewayAddress = 0x0A000001;
  s.serverIpAddress = 0x0A000064;
  s.serverPort = 1502;
  s.mbtAduId = 3;
  s.baudRate = 19200;
  s.timeoutMs = 500;
  s.parity = 1;
  s.rs485Id = 7;
  return s;
}

// Links of which only the one opened on the named port has a gateway behind it: it answers the
// MAC query of a probe; the others stay silent.
class OnePortAnswers : public Link {
 public:
  explicit OnePortAnswers(std::string answering) : answering_(std::move(answering)) {}
  bool Open(const std::string& name, std::uint32_t) override {
    name_ = name;
    open_ = true;
    return true;
  }
  bool Write(const std::uint8_t*, std::int32_t, std::uint32_t) override { return true; }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t) override {
    if (name_ != answering_)
      return false;
    const std::string reply = BuildMacBlock(SampleGateway());
    std::memcpy(buffer, reply.data(), std::min(reply.size(), static_cast<std::size_t>(count)));
    return reply.size() == static_cast<std::size_t>(count);
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  LinkError LastError() const override { return {}; }

 private:
  std::string answering_;
  std::string name_;
  bool open_ = false;
};

}  // namespace velkorin::testing
