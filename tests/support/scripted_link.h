#pragma once

// The tests' serial link: it answers each read from a script, records every call, and fails where
// the test says (the open, the Nth write, a read the script has no reply for) with the errors a
// serial link gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/link.h"

namespace velkorin::testing {

// What a scripted link plays and what it saw. Each link is a script of its own (`link.replies =
// ...`); a link handed to a window, which owns it, plays one the test keeps instead, so the test
// sets it up and looks at it while the window runs and after it has gone. A window runs the link
// on its worker: `open` and `opens` may be read at any time, the rest once the exchange is over.
struct LinkScript {
  LinkScript() = default;
  LinkScript(const LinkScript&) = delete;
  LinkScript& operator=(const LinkScript&) = delete;

  bool openSucceeds = true;
  LinkError openError;  // what a refused open reports

  // One reply per Read; one shorter than asked is a short read, and none left is silence.
  std::vector<std::string> replies;
  // Sent after each reply, as by a unit that ends its replies with CR LF: it waits ahead of the
  // next reply unless the input is purged.
  std::string tail;
  // The device's side of a line instead: each Write queues the next reply (and the tail), each
  // Read takes what it asks for from the queue, and what a Read leaves waits for the next one
  // unless the input is purged.
  bool stream = false;

  int failWriteAt = -1;  // index of the Write call that fails
  bool hangUp = false;   // the failing Write or Read fails as the device hanging up
  // The first Read waits until Release() is called: a gateway that is slow to answer.
  bool holdFirstRead = false;
  void Release() {
    std::lock_guard lock(mutex);
    releasedFlag = true;
    released.notify_all();
  }

  // Called as each frame goes out, with its index, before the Write fails or not.
  std::function<void(std::size_t, const std::string&)> onWrite;
  // Where set, every call goes into it as well ("open COM1 115200", "write :O", "read 17",
  // "close"), so their order shows beside what a RecordingView logs there.
  std::vector<std::string>* log = nullptr;

  std::atomic<int> opens{0};
  std::atomic<bool> open{false};
  std::string openedName;
  std::vector<std::string> written;
  std::vector<std::uint32_t> drainLimits, firstByteLimits;
  int purges = 0;

  std::mutex mutex;
  std::condition_variable released;
  bool releasedFlag = false;
};

class ScriptedLink : public Link, public LinkScript {
 public:
  ScriptedLink() : script_(*this) {}
  // A script of its own that logs every call into `calls`.
  explicit ScriptedLink(std::vector<std::string>& calls) : script_(*this) { log = &calls; }
  // Plays `script`, which the test keeps: set that one up, as this link's own stays unused.
  explicit ScriptedLink(LinkScript& script) : script_(script) {}
  ScriptedLink(const ScriptedLink&) = delete;
  ScriptedLink& operator=(const ScriptedLink&) = delete;

  bool Open(const std::string& name, std::uint32_t speed) override {
    LinkScript& s = script_;
    Log("open " + name + " " + std::to_string(speed));
    ++s.opens;
    s.openedName = name;
    s.open = s.openSucceeds;
    error_ = s.openSucceeds ? LinkError{} : s.openError;
    return s.openSucceeds;
  }
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) override {
    LinkScript& s = script_;
    const std::size_t index = writes_++;
    s.written.emplace_back(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    s.drainLimits.push_back(drainLimitMs);
    Log("write " + s.written.back().substr(0, 2));
    if (s.stream && index < s.replies.size())
      queued_ += s.replies[index] + s.tail;
    if (s.onWrite)
      s.onWrite(index, s.written.back());
    if (static_cast<int>(index) != s.failWriteAt)
      return true;
    error_ = s.hangUp ? HungUp()
                      : LinkError{0, "the output did not leave the port in time",
                                  LinkFault::TimedOut, LinkReason::DrainTimedOut};
    return false;
  }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) override {
    LinkScript& s = script_;
    s.firstByteLimits.push_back(firstByteLimitMs);
    Log("read " + std::to_string(count));
    // The caller hands over a cleared buffer each time.
    EXPECT_TRUE(std::all_of(buffer, buffer + count, [](std::uint8_t b) { return b == 0; }));
    if (s.holdFirstRead && reads_ == 0) {
      std::unique_lock lock(s.mutex);
      s.released.wait(lock, [&s] { return s.releasedFlag; });
    }
    std::string reply;
    if (s.stream) {
      reply = queued_.substr(0, static_cast<std::size_t>(count));
      queued_.erase(0, reply.size());
    } else if (reads_ < s.replies.size()) {
      reply = left_ + s.replies[reads_];
      left_ = s.tail;
    }
    ++reads_;
    const std::size_t n = std::min(reply.size(), static_cast<std::size_t>(count));
    std::memcpy(buffer, reply.data(), n);
    if (n == static_cast<std::size_t>(count))
      return true;
    error_ = s.hangUp ? HungUp()
                      : LinkError{0, "the reply did not come in time", LinkFault::TimedOut,
                                  LinkReason::ReplyTimedOut};
    error_.received = static_cast<std::int32_t>(n);
    return false;
  }
  void Close() override {
    Log("close");
    script_.open = false;
  }
  bool IsOpen() const override { return script_.open; }
  LinkError LastError() const override { return error_; }
  void PurgeInput() override {
    ++script_.purges;
    queued_.clear();
    left_.clear();
  }

 private:
  static LinkError HungUp() { return {5, "Input/output error", LinkFault::HungUp}; }
  void Log(std::string line) {
    if (script_.log != nullptr)
      script_.log->push_back(std::move(line));
  }

  LinkScript& script_;
  LinkError error_;
  std::size_t writes_ = 0;
  std::size_t reads_ = 0;
  std::string left_;    // the tail after the last reply, not read yet
  std::string queued_;  // with `stream`: what the device sent and no Read has taken
};

}  // namespace velkorin::testing
