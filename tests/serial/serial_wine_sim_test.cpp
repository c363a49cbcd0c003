// The Windows serial port against the simulated gateway. run_wine_sim.sh starts velkorin-sim,
// makes its terminal a COM port of the Wine prefix and names it in VELKORIN_TEST_COM.
#include <gtest/gtest.h>

#include <windows.h>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/exchange.h"
#include "serial/serial_link.h"
#include "tests/support/recording_view.h"

namespace velkorin {
namespace {

std::string PortName() {
  const char* name = std::getenv("VELKORIN_TEST_COM");
  return name != nullptr ? name : "";
}

using testing::RecordingView;

// What the simulator holds when it starts without a state file.
// The simulator starts from the factory record with a MAC of its own.
GatewaySettings SimDefaults() {
  GatewaySettings s = DefaultSettings();
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  return s;
}

class WineSerial : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PortName().empty())
      GTEST_SKIP() << "VELKORIN_TEST_COM is not set: run run_wine_sim.sh";
  }
};

// A bare name and the full device path reach the same port.
TEST_F(WineSerial, ReadExchangeRoundTrip) {
  for (const std::string& port : {PortName(), "\\\\.\\" + PortName()}) {
    SCOPED_TRACE(port);
    SerialLink link;
    GatewaySettings settings;
    RecordingView view;
    const ExchangeResult result = RunReadExchange(link, port, settings, view);
    EXPECT_EQ(result.outcome, ExchangeOutcome::Done)
        << result.command << " " << result.linkError.text;
    EXPECT_EQ(view.shown, (std::vector<std::string>{"mac", "network", "serial"}));
    ASSERT_EQ(view.results.size(), 1u);
    EXPECT_EQ(view.results[0].kind, ExchangeKind::Read);
    EXPECT_EQ(settings, SimDefaults());
    EXPECT_FALSE(link.IsOpen());
  }
}

TEST_F(WineSerial, WriteExchangeRoundTrip) {
  SerialLink link;
  GatewaySettings settings = SimDefaults();
  settings.serverPort = 1502;
  settings.baudRate = 115200;
  settings.parity = 2;
  RecordingView view;
  const ExchangeResult result = RunWriteExchange(link, PortName(), settings, view);
  EXPECT_EQ(result.outcome, ExchangeOutcome::Done)
      << result.command << " " << result.linkError.text;
  ASSERT_EQ(view.results.size(), 1u);
  EXPECT_EQ(view.results[0].kind, ExchangeKind::Write);
  EXPECT_EQ(settings.serverPort, 1502);
  EXPECT_EQ(settings.baudRate, 115200u);
  EXPECT_EQ(settings.parity, 2);
  EXPECT_EQ(settings.mac, SimDefaults().mac);
}

TEST_F(WineSerial, NoAnswerFailsAfterAboutFourSeconds) {
  SerialLink link;
  ASSERT_TRUE(link.Open(PortName(), kLineSpeed)) << link.LastError().text;
  // The gateway ignores a command it does not know.
  const std::string unknown = ":X58\r";
  ASSERT_TRUE(link.Write(reinterpret_cast<const std::uint8_t*>(unknown.data()), 5, 200));
  std::uint8_t buffer[5];
  const DWORD start = GetTickCount();
  EXPECT_FALSE(link.Read(buffer, 5, 1000));
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(link.LastError().fault, LinkFault::TimedOut);
  EXPECT_GE(took, 3800u);
  EXPECT_LT(took, 20000u);  // only a hang: Wine on a loaded machine may be slow
}

TEST(WineSerialPort, AMissingPortFailsToOpen) {
  SerialLink link;
  EXPECT_FALSE(link.Open("COM250", kLineSpeed));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_NE(link.LastError().code, 0);
}

}  // namespace
}  // namespace velkorin
