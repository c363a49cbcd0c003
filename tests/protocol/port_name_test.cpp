/*
 * Checks how a port name is sorted into a network port or a local one, and how a network name
 * splits into scheme, host and port or else names the fault that stops it. IsNetworkPortName only
 * decides the kind. ParseNetworkPortName returns a NetworkPortName whose fault field says why
 * parsing failed, and its scheme, host and port are checked only when that fault is None.
 * HostAndPort joins a parsed host and port back into text.
 */
#include "protocol/port_name.h"

#include <gtest/gtest.h>

namespace velkorin {
namespace {

TEST(PortName, WhatNamesANetworkPort) {
  // A URL's scheme and "://": a network port, never a path (a relative path has no scheme).
  for (const char* name : {"rfc2217://h:1", "socket://h:1", "telnet://h:23", "RFC2217://h:1"})
    EXPECT_TRUE(IsNetworkPortName(name)) << name;
  // A path prefix before a scheme, a Windows device path, a scheme that starts with a digit, an
  // empty scheme and the empty string all count as local names.
  for (const char* name : {"ttyUSB0", "/dev/ttyUSB0", "./rfc2217://x", "links/ttyA", "COM3",
                           "\\\\.\\COM3", "2217://h:1", "://h:1", ""})
    EXPECT_FALSE(IsNetworkPortName(name)) << name;
}

TEST(PortName, ParsesOrSaysWhyNot) {
  // One row per name: the fault it must give and, for a name that parses, the scheme, host and
  // port it must yield.
  struct Case {
    const char* name;
    PortNameFault fault;
    NetworkScheme scheme;
    const char* host;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"rfc2217://ts-site3:4001", PortNameFault::None, NetworkScheme::Rfc2217, "ts-site3", 4001},
      {"socket://127.0.0.1:65535", PortNameFault::None, NetworkScheme::Socket, "127.0.0.1", 65535},
      {"rfc2217://[::1]:4001", PortNameFault::None, NetworkScheme::Rfc2217, "::1", 4001},
      {"socket://[fe80::1%eth0]:7", PortNameFault::None, NetworkScheme::Socket, "fe80::1%eth0", 7},
      {"Socket://h:1", PortNameFault::None, NetworkScheme::Socket, "h", 1},
      {"telnet://h:23", PortNameFault::UnknownScheme, {}, "", 0},
      {"rfc2217://:4001", PortNameFault::NoHost, {}, "", 0},
      {"rfc2217://[]:4001", PortNameFault::NoHost, {}, "", 0},
      {"rfc2217://h", PortNameFault::NoPort, {}, "", 0},
      {"rfc2217://h:", PortNameFault::NoPort, {}, "", 0},
      {"rfc2217://[::1]", PortNameFault::NoPort, {}, "", 0},
      {"rfc2217://h:0", PortNameFault::BadPort, {}, "", 0},
      {"rfc2217://h:65536", PortNameFault::BadPort, {}, "", 0},
      {"rfc2217://h:99999999999999999999", PortNameFault::BadPort, {}, "", 0},
      {"rfc2217://h:x1", PortNameFault::BadPort, {}, "", 0},
      {"rfc2217://h:4001/x", PortNameFault::TrailingText, {}, "", 0},
      {"rfc2217://h:4001?ign_set_control", PortNameFault::TrailingText, {}, "", 0},
      {"rfc2217://h/x:4001", PortNameFault::TrailingText, {}, "", 0},
      {"rfc2217://[::1]x:1", PortNameFault::TrailingText, {}, "", 0},
      {"rfc2217://[::1:4001", PortNameFault::BadHost, {}, "", 0},
      {"rfc2217://h st:1", PortNameFault::BadHost, {}, "", 0},
      {"rfc2217://::1:4001", PortNameFault::NoHost, {}, "", 0},
  };
  for (const Case& c : cases) {
    const NetworkPortName parsed = ParseNetworkPortName(c.name);
    EXPECT_EQ(parsed.fault, c.fault) << c.name;
    // After a failed parse only the fault is compared, so the other fields of a failing result are
    // left unchecked.
    if (c.fault != PortNameFault::None)
      continue;
    EXPECT_EQ(parsed.scheme, c.scheme) << c.name;
    EXPECT_EQ(parsed.host, c.host) << c.name;
    EXPECT_EQ(parsed.port, c.port) << c.name;
  }
  // The brackets that parsing strips from an IPv6 host come back when it is joined with its port,
  // while a plain host name gets none.
  EXPECT_EQ(HostAndPort(ParseNetworkPortName("rfc2217://[::1]:4001")), "[::1]:4001");
  EXPECT_EQ(HostAndPort(ParseNetworkPortName("socket://h:7")), "h:7");
}

}  // namespace
}  // namespace velkorin
