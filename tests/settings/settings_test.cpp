// Loading and saving the record over an in-memory store: defaults, value names, cuts and clamp.
#include "settings/settings.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/sample_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velkorin {
namespace {

using testing::MemorySettingsStore;
using testing::SampleSettings;

using ::testing::ElementsAre;

TEST(LoadSettings, FirstRunGivesEveryDefault) {
  MemorySettingsStore store;
  // Both are preset to non-defaults, so every field must be overwritten when nothing is stored.
  std::string port = "left over";
  GatewaySettings s = SampleSettings();
  LoadSettings(store, port, s);

  EXPECT_EQ(port, "COM1");
  EXPECT_THAT(s.mac, ElementsAre(0, 0, 0, 0, 0, 0));
  EXPECT_EQ(s.ipAddress, 0xC0A80064u);
  EXPECT_EQ(s.subnetMask, 0xFFFFFF00u);
  EXPECT_EQ(s.gatewayAddress, 0u);
  EXPECT_EQ(s.serverIpAddress, 0xC0A800C8u);
  EXPECT_EQ(s.serverPort, 502);
  EXPECT_EQ(s.mbtAduId, 255);
  EXPECT_EQ(s.baudRate, 38400u);
  EXPECT_EQ(s.timeoutMs, 300);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.rs485Id, 1);
  // The field-by-field checks and DefaultSettings() must agree.
  EXPECT_EQ(s, DefaultSettings());
}

// The value names are the stored format: other copies of the program read them.
TEST(SaveSettings, WritesEveryValueByItsNameThenCommits) {
  // calls records each store call as "kind section/name" in order: the port as text, MAC bytes 0
  // to 5, the addresses and other numbers, then a single commit.
  MemorySettingsStore store;
  SaveSettings(store, "COM3", SampleSettings());
  EXPECT_THAT(
      store.calls,
      ElementsAre("text Tessamor/Port", "number Tessamor/MAC Addr0", "number Tessamor/MAC Addr1",
                  "number Tessamor/MAC Addr2", "number Tessamor/MAC Addr3",
                  "number Tessamor/MAC Addr4", "number Tessamor/MAC Addr5",
                  "number Tessamor/IP Addr", "number Tessamor/Subnet Addr",
                  "number Tessamor/Gateway Addr", "number Tessamor/Server IP Addr",
                  "number Tessamor/Server Port", "number Tessamor/MBT ADU ID",
                  "number Tessamor/Baud Rate", "number Tessamor/Timeout", "number Tessamor/Parity",
                  "number Tessamor/RS485 ID", "commit"));
  EXPECT_EQ(store.Text("Port"), "COM3");
  // Every number is stored as a 32-bit unsigned value, whatever the field's own width.
  EXPECT_EQ(store.Int("MAC Addr5"), 0xFFu);
  EXPECT_EQ(store.Int("Server IP Addr"), 0xFFFFFFFFu);
  EXPECT_EQ(store.Int("Server Port"), 65535u);
  EXPECT_EQ(store.Int("Baud Rate"), 115200u);
}

TEST(SaveSettings, WhatIsSavedLoadsBackUnchanged) {
  MemorySettingsStore store;
  SaveSettings(store, "/dev/ttyUSB0", SampleSettings());
  std::string port;
  GatewaySettings s;
  LoadSettings(store, port, s);
  EXPECT_EQ(port, "/dev/ttyUSB0");
  EXPECT_EQ(s, SampleSettings());
}

TEST(LoadSettings, EmptyStoredPortStaysEmpty) {
  MemorySettingsStore store;
  // An empty text counts as present, not missing, so it replaces the preset port instead of giving
  // COM1.
  store.values["Port"] = std::string();
  std::string port = "COM9";
  GatewaySettings s;
  LoadSettings(store, port, s);
  EXPECT_EQ(port, "");
}

TEST(LoadSettings, CutsEachNumberToItsFieldAndClampsParity) {
  struct Case {
    const char* entry;
    std::uint32_t stored;
    std::function<std::uint32_t(const GatewaySettings&)> field;
    std::uint32_t expected;
  };
  // Numbers keep the field's low bits: 70000 - 65536 = 4464, 300 gives 44, 0xFFFFFF01 gives 1, 256
  // gives 0, 65836 gives 300, 0x1FF gives 255; parity takes its low byte and is then clamped to 2,
  // so 3 and 7 give 2, 256 gives 0, 257 gives 1.
  const std::vector<Case> cases = {
      {"Server Port", 70000, [](const GatewaySettings& s) { return s.serverPort; }, 4464},
      {"MAC Addr0", 300, [](const GatewaySettings& s) { return s.mac[0]; }, 44},
      {"MAC Addr5", 0xFFFFFF01, [](const GatewaySettings& s) { return s.mac[5]; }, 1},
      {"MBT ADU ID", 256, [](const GatewaySettings& s) { return s.mbtAduId; }, 0},
      {"Timeout", 65536 + 300, [](const GatewaySettings& s) { return s.timeoutMs; }, 300},
      {"RS485 ID", 0x1FF, [](const GatewaySettings& s) { return s.rs485Id; }, 255},
      {"Parity", 2, [](const GatewaySettings& s) { return s.parity; }, 2},
      {"Parity", 3, [](const GatewaySettings& s) { return s.parity; }, 2},
      {"Parity", 7, [](const GatewaySettings& s) { return s.parity; }, 2},
      {"Parity", 256, [](const GatewaySettings& s) { return s.parity; }, 0},  // low byte is 0
      {"Parity", 257, [](const GatewaySettings& s) { return s.parity; }, 1},
      // No other range test: values the window doesn't offer load as they are.
      {"Baud Rate", 12345, [](const GatewaySettings& s) { return s.baudRate; }, 12345},
      {"IP Addr", 0xFFFFFFFF, [](const GatewaySettings& s) { return s.ipAddress; }, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " = " + std::to_string(c.stored));
    // A fresh store per case holds just the one entry, so every other field loads its default.
    MemorySettingsStore store;
    // values is keyed by entry name alone, with no section.
    store.values[c.entry] = c.stored;
    std::string port;
    GatewaySettings s;
    LoadSettings(store, port, s);
    EXPECT_EQ(c.field(s), c.expected);
  }
}

}  // namespace
}  // namespace velkorin
