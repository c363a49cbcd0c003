/*
 * Tests port discovery against fake device-interface, registry and probe sources: which enumerator
 * each family number selects, how the probe walks COM1 to COM255, how COM names are found in
 * friendly names, and how the name list falls back to the system's COM names or to all 255 names
 * when discovery names nothing or fails. Each case builds a fresh Sources, so one case's faults
 * and probe records never reach the next.
 */
#include "ports/discovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/ports/fake_sources.h"

namespace velkorin {
namespace {

using testing::FakeDeviceInterfaces;
using testing::FakeFault;
using testing::FakeProbe;
using testing::FakeRegistry;
using testing::Instance;
using testing::Key;
using testing::Port;

// One of each source, the legacy tree holding COM2 without a friendly name.
struct Sources {
  FakeDeviceInterfaces interfaces{{Port("\\\\?\\usb#1", "USB Serial Port (COM7)")}};
  FakeRegistry registry{
      {Key("Enum", {Key("BIOS", {Key("*PNP0501", {Instance("0000", "COM2")})})})}};
  FakeProbe probe;
  // Declared after the three fakes it is built from; members are constructed in declaration order,
  // so moving it up would hand it objects not yet constructed.
  PortSources sources{interfaces, registry, probe};
};

TEST(DiscoverPorts, FamilyChoosesTheEnumerator) {
  struct Case {
    int family;
    const char* firstName;
    bool probed;
  };
  // Families 0 to 2 read the legacy registry tree, 3 probes, and 4 to 6 as well as -1 use the
  // device interfaces; only family 3 asks the probe, once for each of the 255 names.
  const Case cases[] = {
      {0, "COM2", false},
      {1, "COM2", false},
      {2, "COM2", false},
      {3, nullptr, true},
      {4, "USB Serial Port (COM7)", false},
      {5, "USB Serial Port (COM7)", false},
      {6, "USB Serial Port (COM7)", false},
      {-1, "USB Serial Port (COM7)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Sources s;
    // The stale entry shows that DiscoverPorts replaces the list rather than adding to it.
    PortInfoList list = {{"stale", "stale", "stale"}};
    DiscoverPorts(c.family, s.sources, list);
    if (c.firstName != nullptr) {
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].friendlyName, c.firstName);
    } else {
      EXPECT_TRUE(list.empty());  // nothing opens
    }
    EXPECT_EQ(s.probe.probed.size(), c.probed ? 255u : 0u);
  }
}

TEST(DiscoverPorts, ProbeKeepsWhatOpensAndStillProbesTheRecordThatMovesUp) {
  Sources s;
  s.probe.openable = {"\\\\.\\COM1", "\\\\.\\COM3"};
  PortInfoList list;
  DiscoverPorts(3, s.sources, list);
  // Each record is device path, port name, friendly name; a probed port gets its COM name as both
  // names.
  EXPECT_EQ(list, (PortInfoList{{"\\\\.\\COM1", "COM1", "COM1"}, {"\\\\.\\COM3", "COM3", "COM3"}}));
  // Every candidate asked once, in order: COM3 was probed after moving into COM2's place.
  ASSERT_EQ(s.probe.probed.size(), 255u);
  // Index i holds COM(i+1): 0 is COM1, 254 is COM255.
  for (std::size_t i = 0; i < s.probe.probed.size(); ++i)
    EXPECT_EQ(s.probe.probed[i], "\\\\.\\COM" + std::to_string(i + 1));

  EXPECT_EQ(MakeComPortNameList(list).names, (std::vector<std::string>{"COM1", "COM3"}));
}

TEST(DiscoverPorts, EmptyFriendlyNameTakesThePortName) {
  Sources s;
  PortInfoList list;
  DiscoverPorts(0, s.sources, list);
  EXPECT_EQ(list, (PortInfoList{{"\\\\.\\COM2", "COM2", "COM2"}}));
  EXPECT_EQ(MakeComPortNameList(list).names, std::vector<std::string>{"COM2"});
}

TEST(ComPortNameFromFriendlyName, TakesComAndTheDigitsAfterIt) {
  // A lead byte joins the byte after it into one character, so a "C" right after one cannot start
  // a match.
  const auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
  struct Case {
    const char* friendlyName;
    std::optional<std::string> name;
    bool doubleByteCodePage;
  };
  const Case cases[] = {
      {"Communications Port (COM1)", "COM1", false},
      {"USB Serial Port (COM12)", "COM12", false},
      {"COM3", "COM3", false},
      {"COM4ABC (x)", "COM4", false},    // digits stop at the first letter
      {"COMPORT (COM5)", "COM", false},  // the first "COM" counts, even with nothing after it
      {"Modem COM", "COM", false},
      {"xCOM6y", "COM6", false},
      {"Serial port (com2)", std::nullopt, false},
      {"Printer Port (LPT1)", std::nullopt, false},
      {"", std::nullopt, false},
      // In a two-byte code page "\x81" "C" is one character, so the first "COM" is the later one.
      {"\x81"
       "COM9 (COM2)",
       "COM2", true},
      {"\x81"
       "COM9 (COM2)",
       "COM9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friendlyName);
    // The unary plus turns the captureless lambda into a function pointer, so both branches of the
    // conditional have the same type.
    EXPECT_EQ(ComPortNameFromFriendlyName(c.friendlyName, c.doubleByteCodePage ? +lead : nullptr),
              c.name);
  }
}

TEST(MakeComPortNameList, OneNamePerRecordThatYieldsOneRepeatsKept) {
  const PortInfoList ports = {
      {"\\\\?\\a", "", "USB Serial Port (COM3)"},
      {"\\\\?\\b", "COM9", "Bluetooth link"},  // a port name alone does not count
      {"\\\\?\\c", "", "Communications Port (COM3)"},
  };
  const PortNameList list = MakeComPortNameList(ports);
  // Both COM3 records stay, each paired with its own record; the Bluetooth record has a port name
  // but no COM in its friendly name, so it is dropped.
  EXPECT_EQ(list.names, (std::vector<std::string>{"COM3", "COM3"}));
  EXPECT_EQ(list.ports, (PortInfoList{ports[0], ports[2]}));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.failure.empty());
}

TEST(MakeComPortNameList, NoNameGivesComOneToComTwoHundredFiftyFive) {
  const PortNameList list = MakeComPortNameList({{"\\\\?\\a", "", "Modem"}});
  ASSERT_EQ(list.Count(), 255);
  EXPECT_EQ(list.names.front(), "COM1");
  EXPECT_EQ(list.names[99], "COM100");
  EXPECT_EQ(list.names.back(), "COM255");
  // With no name found, all 255 names are offered, each paired with a default-constructed record.
  EXPECT_EQ(list.ports, PortInfoList(255));
  EXPECT_EQ(list.names, FallbackComPortNames());
}

TEST(BuildComPortNameList, NoCandidateOpensGivesTheFallbackWithoutFailure) {
  Sources s;
  // Family 3 probes, and the default FakeProbe opens nothing, so the list is empty; an empty
  // result is not a failure.
  const PortNameList list = BuildComPortNameList(3, s.sources);
  EXPECT_EQ(list.names, FallbackComPortNames());
  EXPECT_TRUE(list.failure.empty());
}

TEST(BuildComPortNameList, DiscoveryFailureGivesItsMessageAndTheFallback) {
  struct Case {
    int family;
    const char* message;
  };
  const Case cases[] = {
      {5, "SetupDiEnumDeviceInterfaces failed. (err=1f)"},
      {1, "Could not read from HKLM\\Enum\\BIOS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Sources s;
    // Each source fails after one port was found; the list must not offer it alone.
    s.interfaces.enumFault = FakeFault{1, 0x1F};
    // ISAPNP goes first under Enum so the registry walk finds COM4 there before failing to open
    // BIOS; 0x1F is the code that reappears as err=1f in the message.
    s.registry.At("Enum").subkeys.insert(
        s.registry.At("Enum").subkeys.begin(),
        Key("ISAPNP", {Key("*PNP0501", {Instance("0000", "COM4", "Port (COM4)")})}));
    s.registry.At("Enum\\BIOS").refuseOpen = true;
    PortNameList list;
    // A failure must come back in the list's failure text, not as an exception.
    ASSERT_NO_THROW(list = BuildComPortNameList(c.family, s.sources));
    EXPECT_EQ(list.failure, c.message);
    EXPECT_EQ(list.names, FallbackComPortNames());
    EXPECT_EQ(list.ports, PortInfoList(255));
    // Every registry key opened on the failing path must be closed again.
    EXPECT_EQ(s.registry.StillOpen(), 0u);
  }
}

// When the enumerator names nothing, the system's own COM names stand in for all 255 (under
// Wine, which has no port interfaces, those are the dosdevices links); only when it keeps none
// are all 255 offered.
TEST(BuildComPortNameList, NothingNamedOffersTheSystemsComNames) {
  struct SystemNames : ComNameSource {
    std::vector<std::string> names;
    int asked = 0;
    std::vector<std::string> Names() override {
      ++asked;
      return names;
    }
  };
  // Of these only COM1, COM3 and COM10 are kept: COM0, COMX, bare COM, LPT1 and COM123456789 are
  // dropped, the repeated COM3 appears once, and the order is by number, so COM10 comes last.
  const std::vector<std::string> kept = {"COM10", "COM3", "COM1", "COM3", "COM0", "COMX",
                                         "COM", "LPT1", "COM123456789"};
  struct Case {
    const char* name;
    int family;
    bool interfacesFail;
    std::vector<std::string> systemNames;
    std::vector<std::string> expected;  // empty: the 255 fallback names
    bool failure;
    std::set<std::string> opening = {};
  };
  const Case cases[] = {
      {"named by the system", 5, false, kept, {"COM1", "COM3", "COM10"}, false},
      {"named or opening", 5, false, {"COM3"}, {"COM3", "COM42"}, false, {"\\\\.\\COM42"}},
      {"only opening", 5, false, {}, {"COM42"}, false, {"\\\\.\\COM42"}},
      {"kept by nobody", 5, false, {}, {}, false},
      {"discovery failed", 5, true, {"COM4"}, {"COM4"}, true},
      {"the enumerator's own names win", 1, false, {"COM9"}, {"COM2"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sources s;
    // An interface source with no ports, so the family-5 enumerator names nothing and the system's
    // names and the probe decide.
    s.interfaces = FakeDeviceInterfaces{{}};
    if (c.interfacesFail)
      s.interfaces.enumFault = FakeFault{0, 0x1F};
    s.probe.openable = c.opening;
    SystemNames names;
    names.names = c.systemNames;
    s.sources.comNames = &names;
    const PortNameList list = BuildComPortNameList(c.family, s.sources);
    EXPECT_EQ(list.names, c.expected.empty() ? FallbackComPortNames() : c.expected);
    EXPECT_EQ(list.failure.empty(), !c.failure);
    if (!c.expected.empty() && c.family == 5) {
      EXPECT_EQ(list.ports[0].devicePath, "\\\\.\\" + c.expected[0]);
    }
    // The system's names are asked for once with family 5 and never when another enumerator is
    // used.
    EXPECT_EQ(names.asked, c.family == 5 ? 1 : 0);
  }
}

}  // namespace
}  // namespace velkorin
