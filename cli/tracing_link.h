#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "protocol/link.h"
#include "text/result_words.h"

namespace velkorin::cli {


// Passes every call to `inner`, and tells `out` what goes over the wire: with `frames`, each
// frame sent and received with a timestamp; with `waits`, a line that says what a long wait is
// for, rubbed out when it ends (for a terminal only), in `language`. Several links may share one
// stream and one mutex.
class TracingLink : public Link {
 public:
  TracingLink(Link& inner, std::ostream& out, std::mutex& outLock, bool frames, bool waits,
              Language language = Language::English)
      : inner_(inner),
        out_(out),
        lock_(outLock),
        frames_(frames),
        waits_(waits),
        language_(language) {}
  // The same over a link it owns: the link a command gets is its serial link, traced.
  TracingLink(std::unique_ptr<Link> inner, std::ostream& out, std::mutex& outLock, bool frames,
              bool waits, Language language = Language::English)
      : TracingLink(*inner, out, outLock, frames, waits, language) {
    owned_ = std::move(inner);
  }

  bool Open(const std::string& portName, std::uint32_t speed) override;
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) override;
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) override;
  void Close() override { inner_.Close(); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  LinkError LastError() const override { return inner_.LastError(); }
  void PurgeInput() override { inner_.PurgeInput(); }
  std::string OpenNote() const override { return inner_.OpenNote(); }

 private:
  void Line(std::string_view direction, std::string_view bytes);
  Link& inner_;
  std::unique_ptr<Link> owned_;
  std::ostream& out_;
  std::mutex& lock_;
  bool frames_, waits_;
  Language language_;
  std::string port_;
  char lastCommand_ = 0;
};

}  // namespace velkorin::cli
