#pragma once

// Links for a window's search for the gateway, where every port gets a link of its own.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "protocol/frames.h"
#include "protocol/link.h"
#include "tests/support/sample_settings.h"

namespace velkorin::testing {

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
    const std::string reply = BuildMacBlock(SampleUnit());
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
