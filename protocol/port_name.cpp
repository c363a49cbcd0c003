#include "protocol/port_name.h"

#include <cctype>

namespace velkorin {
namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a host name or an address may hold: letters, digits, '-', '.', '_' (names); ':' and '%'
// only inside brackets (IPv6, with a zone).
bool IsHostChar(char c, bool bracketed) {
  if (IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')
    return true;
  return bracketed && (c == ':' || c == '%');
}

}  // namespace

bool IsNetworkPortName(std::string_view name) {
  // A URL's scheme: a letter, then letters, digits, '+', '-' and '.' ("rfc2217").
  if (name.empty() || !IsLetter(name[0]))
    return false;
  std::size_t i = 1;
  while (i < name.size() && (IsLetter(name[i]) || (name[i] >= '0' && name[i] <= '9') ||
                             name[i] == '+' || name[i] == '-' || name[i] == '.'))
    ++i;
  // A Windows path such as "C:\x" stops at ':' but fails this test, as does a bare "COM3", whose
  // substring past the end is empty.
  return name.substr(i, 3) == "://";
}

NetworkPortName ParseNetworkPortName(std::string_view name) {
  NetworkPortName parsed;
  const std::size_t schemeEnd = name.find("://");
  if (schemeEnd == std::string_view::npos) {
    parsed.fault = PortNameFault::UnknownScheme;
    return parsed;
  }
  std::string scheme(name.substr(0, schemeEnd));
  for (char& c : scheme)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "rfc2217") {
    parsed.scheme = NetworkScheme::Rfc2217;
  } else if (scheme == "socket") {
    parsed.scheme = NetworkScheme::Socket;
  } else {
    parsed.fault = PortNameFault::UnknownScheme;
    return parsed;
  }
  std::string_view rest = name.substr(schemeEnd + 3);
  std::string_view host;
  bool bracketed = false;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      parsed.fault = PortNameFault::BadHost;
      return parsed;
    }
    host = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    bracketed = true;
  } else {
    const std::size_t colon = rest.find(':');
    // Without brackets the host ends at the first ':'. If there is no ':' at all, the whole rest
    // is the host and the rest becomes empty, which gives NoPort below.
    host = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
  }
  if (host.empty()) {
    parsed.fault = PortNameFault::NoHost;
    return parsed;
  }
  for (char c : host) {
    if (!IsHostChar(c, bracketed)) {
      // "host/path:4001" and the like: text where only a host can stand.
      parsed.fault = c == '/' || c == '?' ? PortNameFault::TrailingText : PortNameFault::BadHost;
      return parsed;
    }
  }
  // After a bracket, text other than ':' (as in "[::1]x") is TrailingText. Nothing at all, or a
  // lone ':', is NoPort.
  if (rest.empty() || rest.front() != ':' || rest.size() == 1) {
    parsed.fault =
        rest.empty() || rest.front() == ':' ? PortNameFault::NoPort : PortNameFault::TrailingText;
    return parsed;
  }
  rest.remove_prefix(1);
  std::uint32_t port = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    port = port * 10 + static_cast<std::uint32_t>(rest[digits] - '0');
    // Checked after each digit, so a long run of digits fails before it can overflow 32 bits.
    // "65536" is BadPort, and leading zeros, as in "04001", are accepted.
    if (port > 65535) {
      parsed.fault = PortNameFault::BadPort;
      return parsed;
    }
    ++digits;
  }
  // ":abc" has no digits and ":0" gives port 0, and both are BadPort. ":4001/x" passes this test
  // and becomes TrailingText next.
  if (digits == 0 || port == 0) {
    parsed.fault = PortNameFault::BadPort;
    return parsed;
  }
  if (digits != rest.size()) {
    parsed.fault = PortNameFault::TrailingText;
    return parsed;
  }
  parsed.host = std::string(host);
  parsed.port = static_cast<std::uint16_t>(port);
  return parsed;
}

std::string HostAndPort(const NetworkPortName& name) {
  // Only a bracketed host can hold ':', so its presence marks IPv6 and the brackets are put back:
  // "fe80::1" with port 4001 gives "[fe80::1]:4001".
  const bool ipv6 = name.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + name.host + "]" : name.host) + ":" + std::to_string(name.port);
}

const char* PortNameFaultText(PortNameFault fault) {
  switch (fault) {
    case PortNameFault::None:
      return "";
    case PortNameFault::UnknownScheme:
      return "a network port begins with rfc2217:// or socket://";
    case PortNameFault::NoHost:
      return "the host is missing (rfc2217://HOST:PORT)";
    case PortNameFault::NoPort:
      return "the TCP port is missing (rfc2217://HOST:PORT)";
    case PortNameFault::BadPort:
      return "the TCP port must be a number from 1 to 65535";
    case PortNameFault::TrailingText:
      return "nothing may follow the TCP port";
    case PortNameFault::BadHost:
      return "the host is not a name, an IPv4 address or a bracketed IPv6 address";
  }
  return "";
}

}  // namespace velkorin
