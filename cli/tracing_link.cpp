#include "cli/tracing_link.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/calendar_time.h"
#include "serial/serial_link.h"

namespace velkorin::cli {

namespace {

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  const std::tm parts = LocalCalendarTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(ms.count()));
  return text;
}

}  // namespace

void TracingLink::Line(std::string_view direction, std::string_view bytes) {
  const std::lock_guard lock(lock_);
  out_ << Timestamp() << ' ' << port_ << ' ' << direction << " \"" << EscapeBytes(bytes) << "\"\n"
       << std::flush;
}

bool TracingLink::Open(const std::string& portName, std::uint32_t speed) {
  port_ = portName;
  const bool opened = inner_.Open(portName, speed);
  // A port behind a device server says what its opening measured: the waits grow by it.
  if (opened && frames_) {
    if (const std::string note = inner_.OpenNote(); !note.empty()) {
      const std::lock_guard lock(lock_);
      out_ << Timestamp() << ' ' << port_ << " opened: " << note << '\n' << std::flush;
    }
  }
  return opened;
}

bool TracingLink::Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) {
  const std::string_view bytes(reinterpret_cast<const char*>(data),
                               static_cast<std::size_t>(length > 0 ? length : 0));
  lastCommand_ = bytes.size() > 1 ? bytes[1] : 0;
  if (frames_)
    Line("sent", bytes);
  return inner_.Write(data, length, drainLimitMs);
}

bool TracingLink::Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) {
  std::string waiting;
  if (waits_) {
    // What a silent unit really costs, not the limit asked for: the line must not promise less.
    waiting = FormatText(Text(TextId::WaitingForReply, language_),
                         {std::to_string(SilentReadWaitMs(firstByteLimitMs)),
                          std::string(lastCommand_ != 0 ? 1 : 0, lastCommand_), port_});
    const std::lock_guard lock(lock_);
    out_ << waiting << std::flush;
  }
  const bool whole = inner_.Read(buffer, count, firstByteLimitMs);
  if (waits_) {
    // Blanks over the line rather than an escape sequence: a Windows console shows those as
    // text unless told otherwise.
    const std::lock_guard lock(lock_);
    // As wide as the line shows, not as long as it is in bytes: a wider blank would wrap.
    out_ << '\r' << std::string(TextColumns(waiting), ' ') << '\r' << std::flush;
  }
  if (frames_) {
    // A short reply leaves zeros after what came; they were never on the wire.
    std::string_view bytes(reinterpret_cast<const char*>(buffer),
                           static_cast<std::size_t>(count > 0 ? count : 0));
    if (!whole) {
      while (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    }
    Line(whole ? "received" : "received (incomplete)", bytes);
  }
  return whole;
}

}  // namespace velkorin::cli
