#pragma once

#include <string>
#include <string_view>

#include "protocol/exchange.h"
#include "protocol/port_name.h"
#include "text/text_catalog.h"

namespace velkorin {

// Warning: it worked, but not as asked (an echo that differs, a write left unfinished).
enum class MessageIcon { Information, Warning, Error };

// What a person reads about an exchange's result.
struct ResultWords {
  std::string message;  // the window's message box, the command line's first line
  std::string detail;   // which step failed and what the system said, on one line; empty for Done
  std::string hint;     // what to do about the fault on this system; empty when nothing helps
  MessageIcon icon = MessageIcon::Information;
};

// The one place a result becomes words, for every front end. A run of steps that ended well has
// no message (its caller goes on to the next exchange).
ResultWords DescribeResult(const ExchangeResult& result, std::string_view port, Language language);

// What a person can do about a fault on this system, or nothing. Each system has its own file:
// a Linux hint on Windows only misleads.
std::string_view FaultHint(LinkFault fault, Language language);

// What lets a user open a device the system refused them, as the device tells it; the general
// advice when it does not.
std::string AccessHint(const AccessAdvice& advice, Language language);

// For a port not found: a hint when its name is another system's ("COM3" on Linux), else nothing.
std::string_view ForeignPortNameHint(std::string_view port, Language language);

// Why `name`, which has the form of a network port's name, cannot be one ("rfc2217://host: not a
// network port name: the TCP port is missing ..."); empty when it can, or names a local port.
std::string DescribePortNameFault(std::string_view name, Language language);

// Printable ASCII as it is; CR, quotes, backslashes and everything else escaped ("\r", "\x1B").
std::string EscapeBytes(std::string_view bytes);

}  // namespace velkorin
