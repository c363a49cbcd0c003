// The window's behaviour, once, for every toolkit: each window's test program links this file
// with its own driver (tests/support/window_driver.h), so a way in which the Qt window and the
// Win32 window differ is a failing test in one of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway/values.h"
#include "protocol/frames.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/sample_settings.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fakes.h"
#include "text/result_words.h"
#include "window/config_window.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

using testing::LinkScript;
using testing::MakeWindowDriver;
using testing::MemorySettingsStore;
using testing::ShownBox;
using testing::WindowDriver;
using testing::WindowSetup;
using Key = WindowDriver::Key;

std::string Korean(TextId id) {
  return std::string(Text(id, Language::Korean));
}

class WindowConformance : public ::testing::Test {
 protected:
  // A read that comes back, as a person does before writing: the window's values are then the
  // unit's. What it showed and sent is forgotten.
  void ReadFirst(const GatewaySettings& unit) {
    link.replies.insert(link.replies.begin(), {BuildMacBlock(unit), BuildNetworkBlock('P', unit),
                                               BuildSerialBlock('Q', unit)});
    window->Click(kReadButton);
    ASSERT_EQ(window->boxes.size(), 1u);
    window->boxes.clear();
    link.written.clear();
    link.opens = 0;
  }

  // A new window for the next case: the one before goes first, its boxes' answerer with it.
  void Renew() {
    window.reset();
    window = MakeWindowDriver(store, link);
  }

  MemorySettingsStore store;
  LinkScript link;
  std::unique_ptr<WindowDriver> window = MakeWindowDriver(store, link);
};

TEST_F(WindowConformance, OpensWithTheStoredValuesAndEveryListsEntries) {
  store.values = {{"Port", std::string("COM3")},
                  {"Baud Rate", 57600u},
                  {"Parity", 7u},
                  {"Timeout", 700u},
                  {"RS485 ID", 42u},
                  {"MBT ADU ID", 0u}};
  window->Open({{"COM1", "COM3", "COM4"}});
  EXPECT_EQ(window->Text(kPortList), "COM3");
  EXPECT_EQ(window->Text(kBaudRateList), "57600 BPS");
  EXPECT_EQ(window->Text(kParityList), "Odd Parity");  // a code above the list's is its last
  EXPECT_EQ(window->Text(kTimeoutList), "700 msec");
  EXPECT_EQ(window->Text(kRs485IdList), "42");
  EXPECT_EQ(window->Text(kMbtAduIdList), "1");  // 0 is not offered: the first entry
  EXPECT_EQ(window->Text(kServerPortEdit), "502");
  EXPECT_EQ(window->Text(kMacEdit1), "");  // only a gateway's answer fills the MAC
  EXPECT_EQ(window->Address(kIpAddressCtrl), 0xC0A80064u);

  std::vector<std::string> rates;
  for (std::uint32_t rate : kBaudRates)
    rates.push_back(std::to_string(rate) + " BPS");
  EXPECT_EQ(window->Entries(kBaudRateList), rates);
  std::vector<std::string> timeouts;
  for (std::uint16_t timeout : kTimeouts)
    timeouts.push_back(std::to_string(timeout) + " msec");
  EXPECT_EQ(window->Entries(kTimeoutList), timeouts);
  EXPECT_EQ(window->Entries(kParityList),
            (std::vector<std::string>{"None Parity", "Even Parity", "Odd Parity"}));
  ASSERT_EQ(window->Entries(kRs485IdList).size(), 255u);
  EXPECT_EQ(window->Entries(kRs485IdList).back(), "255");
  // The ports, then the entry that asks for one behind a device server.
  EXPECT_EQ(
      window->Entries(kPortList),
      (std::vector<std::string>{"COM1", "COM3", "COM4",
                                std::string(Text(TextId::PortEnterNetwork, Language::Korean))}));
}

// The port asked for by name wins over the stored one; a stored port that is not plugged in
// stays the choice, listed after the others and saying in its entry that it is not connected,
// and is saved again on the way out.
TEST_F(WindowConformance, TheRequestedPortOrTheSavedOneIsChosen) {
  store.values = {{"Port", std::string("COM3")}};
  window->Open({{"COM1", "COM3", "COM4"}, "COM4"});
  EXPECT_EQ(window->Text(kPortList), "COM4");
  window->CloseBox();

  Renew();
  store.values = {{"Port", std::string("COM7")}};
  window->Open({{"COM1", "COM3"}});
  EXPECT_EQ(window->Entries(kPortList),
            (std::vector<std::string>{"COM1", "COM3", "COM7 (" + Korean(TextId::PortNoteAbsent) + ")",
                                      Korean(TextId::PortEnterNetwork)}));
  EXPECT_EQ(window->Text(kPortList), "COM7 (" + Korean(TextId::PortNoteAbsent) + ")");
  window->CloseBox();
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(std::get<std::string>(store.values.at("Port")), "COM7");
}

// A read shows every value the gateway reported (a value its list lacks is added and chosen),
// then its message, with the port already closed.
TEST_F(WindowConformance, ReadShowsEveryValueThenItsMessage) {
  GatewaySettings unit = testing::SampleUnit();
  unit.rs485Id = 0;
  unit.baudRate = 4800;
  link.replies = {BuildMacBlock(unit), BuildNetworkBlock('P', unit), BuildSerialBlock('Q', unit)};
  window->Open({});
  window->Choose(kPortList, 1);
  window->Click(kReadButton);
  EXPECT_EQ(link.openedName, "COM3");
  ASSERT_EQ(window->boxes.size(), 1u);
  EXPECT_EQ(window->boxes[0].body, Korean(TextId::ReadDone));
  EXPECT_FALSE(window->boxes[0].error);
  EXPECT_FALSE(window->boxes[0].linkOpen);
  EXPECT_TRUE(window->boxes[0].titledWithTheApp);
  EXPECT_TRUE(window->boxes[0].windowTakesInput);  // the box, not a busy window, takes input
  const char* mac[] = {"00", "1A", "2B", "3C", "4D", "FF"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(window->Text(kMacEdit1 + i), mac[i]);
  EXPECT_EQ(window->Address(kIpAddressCtrl), unit.ipAddress);
  EXPECT_EQ(window->Address(kServerIpAddressCtrl), unit.serverIpAddress);
  EXPECT_EQ(window->Text(kServerPortEdit), "65535");
  EXPECT_EQ(window->Text(kBaudRateList), "4800 BPS");
  EXPECT_EQ(window->Entries(kBaudRateList).size(), kBaudRates.size() + 1);
  EXPECT_EQ(window->Text(kTimeoutList), "1000 msec");
  EXPECT_EQ(window->Text(kParityList), "Even Parity");
  EXPECT_EQ(window->Text(kRs485IdList), "0");
  EXPECT_EQ(window->Text(kMbtAduIdList), "1");
  EXPECT_TRUE(window->TakesInput());
}

// Each failure: its message, the step and the system's words after it, its icon, and whether
// the port is still held while the box is up (a failure after the open is shown before the
// close).
TEST_F(WindowConformance, EachFailureShowsItsMessageDetailAndIcon) {
  std::string badSum = BuildMacBlock(testing::SampleUnit());
  badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    bool opens;
    std::vector<std::string> replies;
    TextId message;
    bool error;
    bool linkOpen;
    std::string detail;  // a part of what follows the message
  };
  const Case cases[] = {
      {"open", false, {}, TextId::OpenFailed, false, false, "no such port"},
      {"receive", true, {}, TextId::ReceiveFailed, true, true, ":O"},
      {"data", true, {badSum}, TextId::BadData, true, true, ":O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    link.openSucceeds = c.opens;
    link.openError = {2, "no such port", LinkFault::NotFound};
    link.replies = c.replies;
    window->Open({});
    window->Click(kReadButton);
    ASSERT_EQ(window->boxes.size(), 1u);
    const std::string& body = window->boxes[0].body;
    const std::string message = Korean(c.message) + "\n\n";
    EXPECT_EQ(body.substr(0, message.size()), message) << body;
    EXPECT_NE(body.find(c.detail, message.size()), std::string::npos) << body;
    EXPECT_EQ(window->boxes[0].error, c.error);
    EXPECT_EQ(window->boxes[0].linkOpen, c.linkOpen);
    EXPECT_FALSE(link.open);
    EXPECT_FALSE(window->IsBusy());
    EXPECT_TRUE(window->TakesInput());
  }
}

// A write with an input missing or out of range shows that input's message and opens nothing.
TEST_F(WindowConformance, AWriteWithAnInputMissingShowsItsMessageAndSendsNothing) {
  const std::string portMessage =
      Korean(TextId::EnterServerPort) + "\n\n" + Korean(TextId::ServerPortRange);
  struct Case {
    const char* name;
    std::function<void(WindowDriver&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"ip", [](WindowDriver& w) { w.ClearAddress(kIpAddressCtrl); },
       Korean(TextId::EnterIpAddress)},
      {"subnet", [](WindowDriver& w) { w.ClearAddress(kSubnetMaskCtrl); },
       Korean(TextId::EnterSubnetMask)},
      {"gateway", [](WindowDriver& w) { w.ClearAddress(kGatewayAddressCtrl); },
       Korean(TextId::EnterGateway)},
      {"server", [](WindowDriver& w) { w.ClearAddress(kServerIpAddressCtrl); },
       Korean(TextId::EnterServerIp)},
      {"no port", [](WindowDriver& w) { w.SetText(kServerPortEdit, ""); }, portMessage},
      {"port 0", [](WindowDriver& w) { w.SetText(kServerPortEdit, "0"); }, portMessage},
      {"port above 65535", [](WindowDriver& w) { w.SetText(kServerPortEdit, "70000"); },
       portMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    window->Open({});
    c.spoil(*window);
    window->Click(kWriteButton);
    ASSERT_EQ(window->boxes.size(), 1u);
    EXPECT_EQ(window->boxes[0].body, c.message);
    EXPECT_FALSE(window->boxes[0].question);
    EXPECT_EQ(link.opens, 0);
  }
}

// The window opens with stored or factory values: a write before any read asks first, No the
// default, and No sends nothing.
TEST_F(WindowConformance, AWriteBeforeAnyReadAsksAndNoSendsNothing) {
  window->Open({{"COM1"}, {}, Language::English});
  window->Click(kWriteButton);
  ASSERT_EQ(window->boxes.size(), 1u);
  EXPECT_EQ(window->boxes[0].body, Text(TextId::WriteUnreadValues, Language::English));
  EXPECT_TRUE(window->boxes[0].question);
  EXPECT_TRUE(window->boxes[0].noIsDefault);
  EXPECT_EQ(link.opens, 0);
  EXPECT_TRUE(window->TakesInput());
}

// After a read, a write sends what the window shows, and the unit's echo and save are shown.
TEST_F(WindowConformance, AWriteSendsTheWindowsValues) {
  const GatewaySettings unit = testing::SampleUnit();
  GatewaySettings taken = unit;  // the gateway echoes what it is sent
  taken.ipAddress = 0x0A000009;
  taken.serverPort = 8502;
  taken.baudRate = kBaudRates[0];
  link.replies = {BuildMacBlock(unit), BuildNetworkBlock('Y', taken), BuildSerialBlock('Z', taken),
                  ":S53\r"};
  window->Open({});
  ReadFirst(unit);
  window->SetAddress(kIpAddressCtrl, 0x0A000009);
  window->SetText(kServerPortEdit, "8502");
  window->Choose(kBaudRateList, 0);
  window->Click(kWriteButton);
  ASSERT_EQ(window->boxes.size(), 1u);
  EXPECT_EQ(window->boxes[0].body, Korean(TextId::WriteDone));
  ASSERT_EQ(link.written.size(), 4u);
  EXPECT_NE(link.written[1].find("0A000009"), std::string::npos) << link.written[1];
  EXPECT_NE(link.written[1].find("2136"), std::string::npos) << link.written[1];  // 8502
}

// A write's box says what the gateway did with it, in its first lines. An echo that differs is
// no success: each setting the gateway reported otherwise is named, and the controls show what
// it reported. A write cut off after the gateway took a write command says what it took, that
// the values may be live and unsaved, and that writing again finishes it; so does the next read
// of that unit.
TEST_F(WindowConformance, TheBoxSaysWhatTheGatewayDidWithTheWrite) {
  const auto english = [](TextId id) { return std::string(Text(id, Language::English)); };
  const GatewaySettings unit = testing::SampleUnit();  // even parity
  GatewaySettings noParity = unit;
  noParity.parity = 0;
  const std::string mac = BuildMacBlock(unit), y = BuildNetworkBlock('Y', unit);
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    std::string first;  // how the box begins
    std::string after;  // a part of what follows
    bool unfinished;    // the record still holds the unit
  };
  const Case cases[] = {
      {"echo differs",
       {mac, y, BuildSerialBlock('Z', noParity), ":S53\r"},
       english(TextId::WindowEchoDiffers),
       "\n\n• Parity: sent Even Parity, reported None Parity",
       false},
      {"cut off after :Y",
       {mac, y},
       FormatText(english(TextId::WindowWriteCutOff), {":Y"}),
       "\n\n" + english(TextId::ReceiveFailed) + "\n\n",
       true},
      {"cut off after :Z",
       {mac, y, BuildSerialBlock('Z', unit)},
       FormatText(english(TextId::WindowWriteCutOff), {":Y, :Z"}),
       english(TextId::ReceiveFailed),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    MemoryUnfinishedWrites record;
    WindowSetup setup{{"COM1"}, {}, Language::English};
    setup.record = &record;
    window->Open(setup);
    link.replies = c.replies;
    ReadFirst(unit);
    window->Click(kWriteButton);
    ASSERT_EQ(window->boxes.size(), 1u);
    const ShownBox& box = window->boxes[0];
    EXPECT_EQ(box.body.substr(0, c.first.size()), c.first) << box.body;
    EXPECT_NE(box.body.find(c.after), std::string::npos) << box.body;
    EXPECT_EQ(box.body.find(english(TextId::WriteDone)), std::string::npos) << box.body;
    EXPECT_TRUE(box.warning);
    EXPECT_FALSE(box.error);
    EXPECT_EQ(record.IsUnfinished("00-1A-2B-3C-4D-FF"), c.unfinished);
    if (!c.unfinished) {
      EXPECT_EQ(window->Text(kParityList), "None Parity");  // what the unit holds now
      continue;
    }
    // The next run of the program reads that unit.
    Renew();
    link.replies = {mac, BuildNetworkBlock('P', unit), BuildSerialBlock('Q', unit)};
    window->Open(setup);
    window->Click(kReadButton);
    ASSERT_EQ(window->boxes.size(), 1u);
    EXPECT_EQ(window->boxes[0].body,
              english(TextId::ReadDone) + "\n\n" + english(TextId::WindowReadFoundUnfinished));
    EXPECT_TRUE(window->boxes[0].warning);
  }
}

// An address that cannot work on a network is asked about first, No the default: only Yes
// writes.
TEST_F(WindowConformance, AnAddressThatCannotWorkIsAskedAboutAndOnlyYesWrites) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    Renew();
    link.written.clear();
    const GatewaySettings unit = testing::SampleUnit();
    GatewaySettings taken = unit;  // the gateway echoes what it is sent
    taken.ipAddress = 0xC0A80064;
    taken.subnetMask = 0xFFFFFF00;
    taken.gatewayAddress = 0x0A000101;
    link.replies = {BuildMacBlock(unit), BuildNetworkBlock('Y', taken),
                    BuildSerialBlock('Z', taken), ":S53\r"};
    window->Open({{"COM1"}, {}, Language::English});
    ReadFirst(unit);
    window->answerYes = yes;
    window->SetAddress(kIpAddressCtrl, 0xC0A80064);
    window->SetAddress(kSubnetMaskCtrl, 0xFFFFFF00);
    window->SetAddress(kGatewayAddressCtrl, 0x0A000101);
    window->Click(kWriteButton);
    ASSERT_GE(window->boxes.size(), 1u);
    EXPECT_TRUE(window->boxes[0].question);
    EXPECT_TRUE(window->boxes[0].noIsDefault);
    EXPECT_EQ(window->boxes[0].body,
              "• the gateway 10.0.1.1 is outside the IP address's subnet 255.255.255.0\n\n"
              "Write anyway?");
    EXPECT_FALSE(window->boxes[0].linkOpen);
    if (!yes) {
      EXPECT_EQ(window->boxes.size(), 1u);
      EXPECT_EQ(link.opens, 0);
      continue;
    }
    ASSERT_EQ(window->boxes.size(), 2u);
    EXPECT_EQ(window->boxes[1].body, "The settings were written to the gateway.");
  }
}

// Escape, the exit button and the close box all close the window and save what it shows, once.
TEST_F(WindowConformance, EveryWayOutSavesWhatTheWindowShows) {
  const std::pair<const char*, std::function<void(WindowDriver&)>> ways[] = {
      {"escape", [](WindowDriver& w) { w.Press(kServerPortEdit, Key::Escape); }},
      {"exit button", [](WindowDriver& w) { w.Click(kIdCancel); }},
      {"close box", [](WindowDriver& w) { w.CloseBox(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    store.values = {{"MAC Addr0", 0x12u}};
    store.commits = 0;
    Renew();
    window->Open({});
    window->Choose(kPortList, 1);
    window->SetText(kServerPortEdit, "8080");
    close(*window);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_EQ(std::get<std::string>(store.values.at("Port")), "COM3");
    EXPECT_EQ(store.Int("Server Port"), 8080u);
    EXPECT_EQ(store.Int("MAC Addr0"), 0u);  // the MAC edits were empty
    EXPECT_EQ(store.commits, 1);
  }
}

// However the window is asked to close, by a person or by the system, it saves the state it
// holds, once: the values a person chose, not what controls being torn down show (taskkill's
// WM_CLOSE reaches the lists' popups too, and they stay). A close asked for during an exchange
// happens when the exchange ends, after its box.
TEST_F(WindowConformance, EveryWayOfClosingSavesTheChosenValuesOnce) {
  using Way = WindowDriver::Way;
  const std::pair<const char*, Way> ways[] = {
      {"exit button", Way::ExitButton},
      {"escape", Way::Escape},
      {"close box", Way::CloseBox},
      {"every window of the program", Way::EveryWindowOfTheProgram},
      {"session end", Way::SessionEnd},
  };
  for (const bool busy : {false, true}) {
    for (const auto& [name, way] : ways) {
      // The session's end saves at once, whatever runs: the system ends the process after it.
      if (busy && way == Way::SessionEnd)
        continue;
      SCOPED_TRACE(std::string(name) + (busy ? ", during an exchange" : ""));
      Renew();
      store.values = {};
      store.commits = 0;
      link.holdFirstRead = busy;
      link.releasedFlag = false;
      window->Open({});
      window->Choose(kPortList, 1);
      window->Choose(kParityList, 2);
      window->Choose(kMbtAduIdList, 41);
      window->Choose(kTimeoutList, 4);
      window->Choose(kRs485IdList, 9);
      window->SetText(kMacEdit1, "AB");
      if (busy) {
        window->StartClick(kReadButton);
        ASSERT_TRUE(window->IsBusy());
      }
      window->CloseBy(way);
      if (busy) {
        EXPECT_TRUE(window->IsOpen());
        EXPECT_EQ(window->ListPopups(), 6);
        EXPECT_EQ(store.commits, 0);
        link.Release();
        window->WaitUntilIdle();
        EXPECT_EQ(window->boxes.size(), 1u);
      }
      if (way != Way::SessionEnd) {
        EXPECT_FALSE(window->IsOpen());
      }
      EXPECT_EQ(store.commits, 1);
      EXPECT_EQ(std::get<std::string>(store.values.at("Port")), "COM3");
      EXPECT_EQ(store.Int("Parity"), 2u);
      EXPECT_EQ(store.Int("MBT ADU ID"), 42u);
      EXPECT_EQ(store.Int("Timeout"), kTimeouts[4]);
      EXPECT_EQ(store.Int("RS485 ID"), 10u);
      EXPECT_EQ(store.Int("MAC Addr0"), 0xABu);
      Renew();  // the window going after a session's end saves nothing more
      EXPECT_EQ(store.commits, 1);
    }
  }
}

// While an exchange runs nothing else starts: no second exchange, no About box, no menu; a close
// asked for meanwhile happens once it has ended and its message has been seen, and saves.
TEST_F(WindowConformance, WhileBusyNothingStartsAndACloseWaitsForTheEnd) {
  link.holdFirstRead = true;  // the gateway is slow, then does not answer at all
  window->Open({});
  window->StartClick(kReadButton);
  ASSERT_TRUE(window->IsBusy());
  EXPECT_FALSE(window->TakesInput());
  window->StartClick(kReadButton);
  window->StartClick(kWriteButton);
  window->Press(kServerPortEdit, Key::F1);
  EXPECT_TRUE(window->ContextMenu().empty());
  window->SetText(kServerPortEdit, "8080");
  window->CloseBox();
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(store.commits, 0);
  link.Release();
  window->WaitUntilIdle();
  EXPECT_EQ(link.opens, 1);
  ASSERT_EQ(window->boxes.size(), 1u);
  EXPECT_EQ(window->boxes[0].body.substr(0, Korean(TextId::ReceiveFailed).size()),
            Korean(TextId::ReceiveFailed));
  EXPECT_EQ(window->AboutBoxesShown(), 0);
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(store.commits, 1);
  EXPECT_EQ(store.Int("Server Port"), 8080u);
  EXPECT_FALSE(link.open);
}

// Enter presses no button and ends nothing; F1 opens About.
TEST_F(WindowConformance, EnterDoesNothingAndF1OpensAbout) {
  window->Open({});
  window->Press(kReadButton, Key::Enter);
  window->Press(kServerPortEdit, Key::Enter);
  EXPECT_EQ(link.opens, 0);
  EXPECT_TRUE(window->boxes.empty());
  EXPECT_TRUE(window->IsOpen());
  window->Press(kServerPortEdit, Key::F1);
  EXPECT_EQ(window->AboutBoxesShown(), 1);
  EXPECT_TRUE(window->IsOpen());
}

// Enter in an open list is the list's: it closes with the entry moved to, and nothing else
// happens.
TEST_F(WindowConformance, EnterClosesAnOpenListWithItsChoice) {
  window->Open({});
  window->Choose(kParityList, 0);
  EXPECT_TRUE(window->EnterInOpenList(kParityList));
  EXPECT_EQ(window->Text(kParityList), "Even Parity");
  EXPECT_EQ(link.opens, 0);
  EXPECT_TRUE(window->boxes.empty());
  EXPECT_TRUE(window->IsOpen());
}

// The context menu: About, and "find the gateway" before it where the window may search; the
// search chooses the first port that answered and shows its MAC.
TEST_F(WindowConformance, TheContextMenuOffersAboutAndTheSearch) {
  window->Open({});
  EXPECT_EQ(window->ContextMenu(), std::vector<std::string>{Korean(TextId::AboutItem)});
  window->ChooseFromContextMenu(0);
  EXPECT_EQ(window->AboutBoxesShown(), 1);
  window->CloseBox();

  Renew();
  WindowSetup setup{{"COM1", "COM3", "COM4"}};
  setup.probeLinks = [] { return std::make_unique<testing::OnePortAnswers>("COM4"); };
  window->Open(setup);
  EXPECT_EQ(window->ContextMenu(),
            (std::vector<std::string>{Korean(TextId::FindGatewayItem), Korean(TextId::AboutItem)}));
  window->ChooseFromContextMenu(0);
  EXPECT_EQ(window->Text(kPortList), "COM4");
  EXPECT_EQ(window->Text(kMacEdit1 + 5), "FF");
  EXPECT_TRUE(window->boxes.empty());
}

// An English window says everything in English: its menu, its refusals, its failures.
TEST_F(WindowConformance, AnEnglishWindowSpeaksEnglish) {
  window->Open({{"COM1"}, {}, Language::English});
  EXPECT_EQ(window->ContextMenu(), std::vector<std::string>{"&About Velkorin..."});
  window->ClearAddress(kIpAddressCtrl);
  window->Click(kWriteButton);
  ASSERT_EQ(window->boxes.size(), 1u);
  EXPECT_EQ(window->boxes[0].body, "Enter the IP address.");
  window->SetAddress(kIpAddressCtrl, 0x0A000002);
  window->Click(kReadButton);
  ASSERT_EQ(window->boxes.size(), 2u);
  EXPECT_EQ(window->boxes[1].body.substr(0, Text(TextId::ReceiveFailed, Language::English).size()),
            Text(TextId::ReceiveFailed, Language::English));
}

}  // namespace
}  // namespace velkorin
