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
#include "settings/settings_store.h"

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

class MemorySettingsStore : public SettingsStore {
 public:
  using Value = std::variant<std::string, std::uint32_t>;
  std::map<std::string, Value> values;  // by entry name; the one section is implied
  int commits = 0;

  std::string GetText(std::string_view, std::string_view entry,
                      std::string_view defaultValue) override {
    const auto it = values.find(std::string(entry));
    if (it == values.end() || !std::holds_alternative<std::string>(it->second)) {
      return std::string(defaultValue);
    }
    return std::get<std::string>(it->second);
  }
  std::uint32_t GetNumber(std::string_view, std::string_view entry,
                          std::uint32_t defaultValue) override {
    const auto it = values.find(std::string(entry));
    if (it == values.end() || !std::holds_alternative<std::uint32_t>(it->second)) {
      return defaultValue;
    }
    return std::get<std::uint32_t>(it->second);
  }
  bool SetText(std::string_view, std::string_view entry, std::string_view value) override {
    values[std::string(entry)] = std::string(value);
    return true;
  }
  bool SetNumber(std::string_view, std::string_view entry, std::uint32_t value) override {
    values[std::string(entry)] = value;
    return true;
  }
  bool Commit() override {
    ++commits;
    return true;
  }
  std::uint32_t Int(const std::string& entry) const {
    return std::get<std::uint32_t>(values.at(entry));
  }
};

// A link that answers each Read from a script. It runs on the exchange's worker thread; the test
// looks at it once the exchange is over.
class ScriptedLink : public Link {
 public:
  struct State {
    std::atomic<int> opens{0};
    std::atomic<bool> open{false};
    bool openSucceeds = true;
    LinkError openError;
    std::vector<std::string> replies;  // one per Read; shorter than asked is a short read
    // Sent after each reply, as by a unit that ends its replies with CR LF: it waits ahead of
    // the next reply unless the input is purged.
    std::string tail;
    std::vector<std::string> written;
    std::string openedName;
    // When set, the first Read waits here until `release` is called.
    bool holdFirstRead = false;
    std::mutex mutex;
    std::condition_variable released;
    bool releasedFlag = false;
    void Release() {
      std::lock_guard lock(mutex);
      releasedFlag = true;
      released.notify_all();
    }
  };

  explicit ScriptedLink(State& state) : state_(state) {}

  bool Open(const std::string& name, std::uint32_t) override {
    ++state_.opens;
    state_.openedName = name;
    state_.open = state_.openSucceeds;
    return state_.openSucceeds;
  }
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t) override {
    state_.written.emplace_back(reinterpret_cast<const char*>(data),
                                static_cast<std::size_t>(length));
    return true;
  }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t) override {
    if (state_.holdFirstRead && reads_ == 0) {
      std::unique_lock lock(state_.mutex);
      state_.released.wait(lock, [this] { return state_.releasedFlag; });
    }
    if (reads_ >= state_.replies.size()) {
      ++reads_;
      return false;
    }
    const std::string reply = left_ + state_.replies[reads_++];
    left_ = state_.tail;
    const std::size_t n = std::min(reply.size(), static_cast<std::size_t>(count));
    std::memcpy(buffer, reply.data(), n);
    return n == static_cast<std::size_t>(count);
  }
  void Close() override { state_.open = false; }
  bool IsOpen() const override { return state_.open; }
  LinkError LastError() const override { return state_.open ? LinkError{} : state_.openError; }
  void PurgeInput() override { left_.clear(); }

 private:
  State& state_;
  std::size_t reads_ = 0;
  std::string left_;  // what came after the last reply and was not read
};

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
