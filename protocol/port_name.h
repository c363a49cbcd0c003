#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkorin {

// How a port behind a serial device server is reached.
enum class NetworkScheme {
  Rfc2217,  // Telnet with the COM-PORT option: the client sets the line
  Socket,   // a raw TCP stream: the server's line must already be 115200 8N1
};

// Why a name that looks like a network port cannot be one.
enum class PortNameFault {
  None,
  UnknownScheme,  // "telnet://", anything but rfc2217:// and socket://
  NoHost,         // nothing before the port, or an empty "[]"
  NoPort,         // no ":PORT" after the host
  BadPort,        // not a number, 0, or above 65535
  TrailingText,   // anything after the port ("/path", "?opt")
  BadHost,        // a character no host name or address has, or an unclosed "[::1"
};

struct NetworkPortName {
  NetworkScheme scheme = NetworkScheme::Socket;
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
  PortNameFault fault = PortNameFault::None;
};

// A name that begins with a URL's scheme and "://" names a network port, never a file: the rules
// that look bare names up under /dev/ or take relative paths from the working folder do not touch
// it.
bool IsNetworkPortName(std::string_view name);

// Splits "rfc2217://HOST:PORT" or "socket://HOST:PORT"; HOST is a name, an IPv4 address or a
// bracketed IPv6 address. `fault` says why a network name cannot be one.
NetworkPortName ParseNetworkPortName(std::string_view name);

// "HOST:PORT" as a person writes it again ("[::1]:4001" for IPv6).
std::string HostAndPort(const NetworkPortName& name);

// The fault in English, for traces and details ("the port must be a number from 1 to 65535").
const char* PortNameFaultText(PortNameFault fault);

}  // namespace velkorin
