#include "window/config_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "protocol/frames.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/sample_settings.h"
#include "tests/support/scripted_link.h"
#include "tests/support/window_fakes.h"
#include "text/result_words.h"
#include "window/device_events.h"
#include "window/dialog_templates.h"
#include "window/port_entries.h"

namespace velkorin {
namespace {

using testing::LinkScript;
using testing::MemorySettingsStore;
using testing::SampleUnit;
using testing::ScriptedLink;

// The window's controls as plain data, and every box it was asked to show.
class FakeView : public WindowView {
 public:
  struct Control {
    std::string text;
    std::vector<std::string> entries;
    std::vector<std::uint32_t> values;
    int selected = -1;
    std::array<std::string, 4> fields;  // address controls
    std::map<int, std::string> notes;  // list entries' notes by index
  };
  struct Box {
    std::string text;
    MessageIcon icon;
    std::string detail;
    bool busy;  // whether the window was busy while the box was up
  };

  // An edit's text, or a list's chosen entry.
  std::string Text(int id) const override {
    const Control& c = controls.at(id);
    if (!c.entries.empty() || c.selected >= 0)
      return c.selected >= 0 ? c.entries[static_cast<std::size_t>(c.selected)] : std::string();
    return c.text;
  }
  void SetText(int id, std::string_view text) override { controls[id].text = std::string(text); }
  void SetEntries(int id, const std::vector<ListEntry>& entries) override {
    Control& c = controls[id];
    c.entries.clear();
    c.values.clear();
    c.notes.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      c.entries.push_back(entries[i].text);
      c.values.push_back(entries[i].value);
      if (!entries[i].note.empty())
        c.notes[static_cast<int>(i)] = entries[i].note;
    }
    c.selected = -1;
  }
  int Count(int id) const {
    const auto it = controls.find(id);
    return it == controls.end() ? 0 : static_cast<int>(it->second.entries.size());
  }
  int Chosen(int id) const override {
    const auto it = controls.find(id);
    return it == controls.end() ? -1 : it->second.selected;
  }
  void Choose(int id, int index) override { controls[id].selected = index; }
  std::uint32_t Address(int id) const override {
    std::uint32_t address = 0;
    for (const std::string& f : controls.at(id).fields)
      address = (address << 8) | (f.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(f)));
    return address;
  }
  int FilledFields(int id) const override {
    const auto& fields = controls.at(id).fields;
    return static_cast<int>(
        std::count_if(fields.begin(), fields.end(), [](const auto& f) { return !f.empty(); }));
  }
  void SetAddress(int id, std::uint32_t address) override {
    for (int i = 0; i < 4; ++i) {
      controls[id].fields[static_cast<std::size_t>(i)] =
          std::to_string((address >> (8 * (3 - i))) & 0xFF);
    }
  }
  void SetBusy(bool b) override { busy = b; }
  void ShowMessageBox(std::string_view text, MessageIcon icon, std::string_view detail) override {
    boxes.push_back({std::string(text), icon, std::string(detail), busy});
  }
  bool AskYesNo(std::string_view text) override {
    questions.emplace_back(text);
    return answerYes;
  }
  void ShowAbout() override { ++abouts; }
  void CloseWindow() override { ++closes; }
  std::optional<std::string> AskNetworkPort(std::string_view initial) override {
    asked.emplace_back(initial);
    if (networkAnswers.empty())
      return std::nullopt;
    std::optional<std::string> answer = networkAnswers.front();
    networkAnswers.erase(networkAnswers.begin());
    return answer;
  }

  std::map<int, Control> controls;
  std::vector<Box> boxes;
  std::vector<std::string> questions;
  bool answerYes = false;
  // What the network port box answers, in turn (nothing: cancelled), and what it was given.
  std::vector<std::optional<std::string>> networkAnswers;
  std::vector<std::string> asked;
  bool busy = false;
  int abouts = 0;
  int closes = 0;
};

// A read that comes back from a gateway: the window's values are the unit's from then on.
void ReadFromGateway(ConfigWindow& window, LinkScript& link) {
  const GatewaySettings d = SampleUnit();
  link.replies = {BuildMacBlock(d), BuildNetworkBlock('P', d), BuildSerialBlock('Q', d)};
  ScriptedLink scripted(link);
  auto job = window.BeginRead();
  ASSERT_TRUE(job);
  ConfigWindow::RunJob(*job, scripted, window);
  window.FinishExchange(*job);
  ASSERT_EQ(job->result.outcome, ExchangeOutcome::Done);
  link.written.clear();
  link.opens = 0;
}

class ConfigWindowTest : public ::testing::Test {
 protected:
  ConfigWindow& Open(std::vector<std::string> ports = {"COM1", "COM3"},
                     std::string requested = {}) {
    window = std::make_unique<ConfigWindow>(view, store, std::move(ports), std::move(requested));
    window->FillControls();
    return *window;
  }
  // Runs the job where a window's worker would, reporting straight to the rules.
  bool Run(std::optional<ExchangeJob> job) {
    if (!job)
      return false;
    EXPECT_TRUE(view.busy);
    ConfigWindow::RunJob(*job, *scripted, *window);
    return window->FinishExchange(*job);
  }

  FakeView view;
  MemorySettingsStore store;
  LinkScript link;
  std::unique_ptr<ScriptedLink> scripted = std::make_unique<ScriptedLink>(link);
  std::unique_ptr<ConfigWindow> window;
};

TEST_F(ConfigWindowTest, PortGivenByTheCallerIsSelectedOverTheStoredOne) {
  struct Case {
    const char* name;
    std::vector<std::string> ports;
    const char* stored;
    const char* requested;
    const char* shown;
  };
  const Case cases[] = {
      {"requested", {"ttyS0", "/tmp/pts"}, "ttyS0", "/tmp/pts", "/tmp/pts"},
      {"stored", {"ttyS0", "/tmp/pts"}, "/tmp/pts", "", "/tmp/pts"},
      {"exact before prefix", {"COM10", "COM1"}, "com1", "", "COM1"},
      {"prefix", {"COM10", "COM2"}, "COM1", "", "COM10"},
      // A saved port that is not plugged in stays the choice, marked; an unsaved one (the
      // default name) gives the first.
      {"saved but absent", {"COM3", "COM4"}, "COM9", "", "COM9"},
      {"saved, absent, empty list", {}, "/dev/ttyUSB1", "", "/dev/ttyUSB1"},
      {"nothing saved", {"COM3", "COM4"}, "", "", "COM3"},
      {"nothing saved, empty list", {}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakeView();
    store.values = {};
    if (*c.stored != '\0')
      store.values = {{"Port", std::string(c.stored)}};
    Open(c.ports, c.requested);
    EXPECT_EQ(view.Text(kPortList), c.shown);
  }
}

// An adapter unplugged between two days' work: its port stays listed as not connected,
// selected, and is saved again; when it comes back it is the real entry, still selected.
TEST_F(ConfigWindowTest, ASavedPortThatIsNotPluggedInIsKept) {
  store.values = {{"Port", std::string("/dev/ttyUSB1")}};
  Open({"/dev/ttyS0", "/dev/ttyUSB0"});
  ASSERT_EQ(view.Count(kPortList), 4);  // and the entry that asks for a network port
  EXPECT_EQ(view.Text(kPortList), "/dev/ttyUSB1");
  EXPECT_EQ(view.controls[kPortList].notes[2], Text(TextId::PortNoteAbsent, Language::Korean));
  window->PortsChanged({{"/dev/ttyS0", "", false}, {"/dev/ttyUSB0", "", false}});
  EXPECT_EQ(view.Text(kPortList), "/dev/ttyUSB1");  // still kept across a hot-plug pass
  window->PortsChanged(
      {{"/dev/ttyS0", "", false}, {"/dev/ttyUSB0", "", false}, {"/dev/ttyUSB1", "", false}});
  EXPECT_EQ(view.Count(kPortList), 4);
  EXPECT_EQ(view.Text(kPortList), "/dev/ttyUSB1");
  EXPECT_TRUE(view.controls[kPortList].notes[2].empty());
  window->PortsChanged({{"/dev/ttyS0", "", false}});
  EXPECT_TRUE(window->RequestClose());
  EXPECT_EQ(std::get<std::string>(store.values.at("Port")), "/dev/ttyUSB1");
}

// A write right after a read sends back what the gateway had, even where a list did not offer
// the value: nothing the person never touched changes on the gateway.
TEST_F(ConfigWindowTest, ReportedValuesTheListsLackAreAddedAndWrittenBack) {
  GatewaySettings device = SampleUnit();
  device.rs485Id = 0;
  device.mbtAduId = 0;
  device.baudRate = 4800;
  device.timeoutMs = 250;
  Open();
  link.replies = {BuildMacBlock(device), BuildNetworkBlock('P', device),
                  BuildSerialBlock('Q', device)};
  EXPECT_FALSE(Run(window->BeginRead()));
  EXPECT_EQ(view.Text(kBaudRateList), "4800 BPS");
  EXPECT_EQ(view.Text(kTimeoutList), "250 msec");
  EXPECT_EQ(view.Text(kRs485IdList), "0");
  EXPECT_EQ(view.Text(kMbtAduIdList), "0");
  EXPECT_EQ(view.Count(kBaudRateList), 6);  // added once, not again on a second read

  link.replies = {BuildMacBlock(device), BuildNetworkBlock('P', device),
                  BuildSerialBlock('Q', device)};
  scripted = std::make_unique<ScriptedLink>(link);
  Run(window->BeginRead());
  EXPECT_EQ(view.Count(kBaudRateList), 6);

  link.written.clear();
  link.replies = {BuildMacBlock(device), BuildNetworkBlock('Y', device),
                  BuildSerialBlock('Z', device), ":S53\r"};
  scripted = std::make_unique<ScriptedLink>(link);
  Run(window->BeginWrite());
  ASSERT_GE(link.written.size(), 3u);
  EXPECT_EQ(link.written[2], BuildSerialCommand(device));

  // An offered value still selects its own entry.
  device.baudRate = 57600;
  device.parity = 2;
  window->ShowSerial(device);
  EXPECT_EQ(view.Text(kBaudRateList), "57600 BPS");
  EXPECT_EQ(view.Chosen(kParityList), 2);
}

// Parity is the one value the window narrows: a code past odd shows as odd, the window holds
// odd, and a write sends what it shows (the command line keeps the code instead).
TEST_F(ConfigWindowTest, AParityCodePastOddShowsAsOddAndIsWrittenAsShown) {
  GatewaySettings device = SampleUnit();
  device.parity = 5;
  Open();
  view.Choose(kParityList, 0);
  link.replies = {BuildMacBlock(device), BuildNetworkBlock('P', device),
                  BuildSerialBlock('Q', device)};
  EXPECT_FALSE(Run(window->BeginRead()));
  EXPECT_EQ(view.Chosen(kParityList), 2);
  EXPECT_EQ(window->Settings().parity, 2);

  GatewaySettings shown = device;
  shown.parity = 2;
  link.written.clear();
  link.replies = {BuildMacBlock(shown), BuildNetworkBlock('Y', shown), BuildSerialBlock('Z', shown),
                  ":S53\r"};
  scripted = std::make_unique<ScriptedLink>(link);
  Run(window->BeginWrite());
  ASSERT_GE(link.written.size(), 3u);
  EXPECT_EQ(link.written[2], BuildSerialCommand(shown));
}

TEST_F(ConfigWindowTest, EachOutcomeShowsItsMessageWithTheSystemsWordOnlyOnFailure) {
  struct Case {
    const char* name;
    bool opens;
    std::vector<std::string> replies;
    std::string_view message;
    MessageIcon icon;
    bool detail;
  };
  const GatewaySettings d = SampleUnit();
  std::string badSum = BuildMacBlock(d);
  badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
  const Case cases[] = {
      {"done",
       true,
       {BuildMacBlock(d), BuildNetworkBlock('P', d), BuildSerialBlock('Q', d)},
       Text(TextId::ReadDone, Language::Korean),
       MessageIcon::Information,
       false},
      {"open", false, {}, Text(TextId::OpenFailed, Language::Korean), MessageIcon::Information, true},
      // Every failure says which step failed.
      {"receive", true, {}, Text(TextId::ReceiveFailed, Language::Korean), MessageIcon::Error, true},
      {"data", true, {badSum}, Text(TextId::BadData, Language::Korean), MessageIcon::Error, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakeView();
    link.openSucceeds = c.opens;
    link.openError = {2, "No such file or directory", LinkFault::NotFound};
    link.replies = c.replies;
    scripted = std::make_unique<ScriptedLink>(link);
    Open();
    Run(window->BeginRead());
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, c.message);
    EXPECT_EQ(view.boxes[0].icon, c.icon);
    EXPECT_FALSE(view.boxes[0].busy);  // the box takes input, so the cursor isn't busy
    EXPECT_EQ(view.boxes[0].detail.empty(), !c.detail) << view.boxes[0].detail;
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(window->State(), WindowState::Idle);
  }
}

TEST_F(ConfigWindowTest, FailureDetailFollowsTheFaultInTheWindowsLanguage) {
  // The detail names the port and gives the system's words as the system said them, the
  // program's own reasons and a bare error number in the window's language, and then what to do
  // about the fault on this system.
  struct Case {
    LinkError error;
    Language language;
    const char* says;
  };
  const Case cases[] = {
      {{13, "Permission denied", LinkFault::PermissionDenied}, Language::Korean,
       "(Permission denied, 오류 13)"},
      {{2, "No such file or directory", LinkFault::NotFound}, Language::English,
       "could not open port \"COM1\" (No such file or directory, error 2)"},
      {{0, "the reply did not come in time", LinkFault::TimedOut, LinkReason::ReplyTimedOut},
       Language::Korean, "(응답이 제한 시간 안에 오지 않았습니다)"},
      {{0, "the reply did not come in time", LinkFault::TimedOut, LinkReason::ReplyTimedOut},
       Language::English, "(the reply did not come in time)"},
      {{0, "the port name is empty or not a name", LinkFault::InvalidName,
        LinkReason::NameInvalid},
       Language::Korean, "(포트 이름이 비었거나 이름이 아닙니다)"},
      {{5, "", LinkFault::Other}, Language::Korean, "(오류 5)"},
      {{5, "", LinkFault::Other}, Language::English, "(error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    view = FakeView();
    link.openSucceeds = false;
    link.openError = c.error;
    scripted = std::make_unique<ScriptedLink>(link);
    Open();
    window->SetLanguage(c.language);
    Run(window->BeginRead());
    ASSERT_EQ(view.boxes.size(), 1u);
    const std::string& detail = view.boxes[0].detail;
    EXPECT_NE(detail.find(c.says), std::string::npos) << detail;
    // A port not found under another system's name ("COM1" on Linux) gets that system's names.
    std::string_view hint = c.error.fault == LinkFault::NotFound
                                ? ForeignPortNameHint("COM1", c.language)
                                : std::string_view{};
    if (hint.empty())
      hint = FaultHint(c.error.fault, c.language);
    if (!hint.empty()) {
      ASSERT_GE(detail.size(), hint.size() + 2);
      EXPECT_EQ(detail.substr(detail.size() - hint.size() - 2), "\n\n" + std::string(hint));
    }
  }
}

TEST_F(ConfigWindowTest, RefusedInputsShowTheirMessageAndStartNothing) {
  Open();
  view.controls[kGatewayAddressCtrl].fields[2].clear();
  EXPECT_FALSE(window->BeginWrite());
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, Text(TextId::EnterGateway, Language::Korean));
  EXPECT_EQ(link.opens, 0);
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(window->State(), WindowState::Idle);

  // The server port takes what the command line takes, 1 to 65535, as the field converts it.
  const std::string portMessage = std::string(Text(TextId::EnterServerPort, Language::Korean)) +
                                  "\n\n" +
                                  std::string(Text(TextId::ServerPortRange, Language::Korean));
  // And says so: the range it names is the one it holds to, in either language.
  const std::string range =
      std::to_string(kServerPortRange.low) + "에서 " + std::to_string(kServerPortRange.high);
  EXPECT_NE(std::string(Text(TextId::ServerPortRange, Language::Korean)).find(range),
            std::string::npos);
  EXPECT_NE(std::string(Text(TextId::ServerPortRange, Language::English))
                .find(std::to_string(kServerPortRange.low) + " to " +
                      std::to_string(kServerPortRange.high)),
            std::string::npos);
  for (const char* port : {"0", "abc", "", "70000", "65536"}) {
    SCOPED_TRACE(port);
    view = FakeView();
    Open();
    view.controls[kServerPortEdit].text = port;
    EXPECT_FALSE(window->BeginWrite());
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, portMessage);
  }
  for (const char* port : {"1", "65535", "12ab"}) {
    SCOPED_TRACE(port);
    view = FakeView();
    Open();
    view.controls[kServerPortEdit].text = port;
    EXPECT_TRUE(view.boxes.empty());
    window->BeginWrite();
    for (const auto& box : view.boxes)
      EXPECT_NE(box.text, portMessage);
  }
  EXPECT_EQ(link.opens, 0);
}

// Addresses the gateway would take but that cannot work are named before anything is sent; only
// Yes writes.
TEST(SecondLook, AddressesThatCannotWorkAreAskedAboutBeforeTheWrite) {
  struct Case {
    const char* name;
    std::uint32_t ip, mask, gateway, server;
    const char* english;  // empty: no question, the write goes ahead
  };
  const Case cases[] = {
      {"ordinary", 0xC0A80064, 0xFFFFFF00, 0xC0A80001, 0xC0A800C8, ""},
      {"gateway outside", 0xC0A80064, 0xFFFFFF00, 0x0A000101, 0xC0A800C8,
       "• the gateway 10.0.1.1 is outside the IP address's subnet 255.255.255.0\n\n"
       "Write anyway?"},
      {"broadcast ip", 0xC0A800FF, 0xFFFFFF00, 0xC0A80001, 0xC0A800C8,
       "• the IP address 192.168.0.255 is the broadcast address of its subnet 255.255.255.0\n\n"
       "Write anyway?"},
      {"network ip and server at own ip", 0xC0A80000, 0xFFFFFF00, 0, 0xC0A80000,
       "• the IP address 192.168.0.0 is the network address of its subnet 255.255.255.0\n"
       "• the server IP address 192.168.0.0 is the unit's own IP address\n\nWrite anyway?"},
      {"non-contiguous mask", 0xC0A80064, 0xFFFF00FF, 0, 0xC0A800C8,
       "• the subnet mask 255.255.0.255 is not contiguous\n\nWrite anyway?"},
      {"reserved ip and a mask of all ones", 0xF0000001, 0xFFFFFFFF, 0, 0xC0A800C8,
       "• the IP address 240.0.0.1 is in 240.0.0.0/4, which is reserved and not used on "
       "networks\n"
       "• the subnet mask 255.255.255.255 leaves no other address on the unit's subnet, not "
       "even a gateway\n\nWrite anyway?"},
  };
  for (const Case& c : cases) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? " yes" : " no"));
      FakeView view;
      MemorySettingsStore store;
      LinkScript link;
      ScriptedLink scripted(link);
      ConfigWindow window(view, store, {"COM1"});
      window.FillControls();
      window.SetLanguage(Language::English);
      ReadFromGateway(window, link);
      view.boxes.clear();
      view.answerYes = yes;
      view.SetAddress(kIpAddressCtrl, c.ip);
      view.SetAddress(kSubnetMaskCtrl, c.mask);
      view.SetAddress(kGatewayAddressCtrl, c.gateway);
      view.SetAddress(kServerIpAddressCtrl, c.server);
      auto job = window.BeginWrite();
      const bool asked = *c.english != '\0';
      ASSERT_EQ(view.questions.size(), asked ? 1u : 0u);
      if (asked) {
        EXPECT_EQ(view.questions[0], c.english);
      }
      if (asked && !yes) {
        // No (and Escape, which the windows answer as No): nothing opened, nothing sent.
        EXPECT_FALSE(job);
        EXPECT_EQ(link.opens, 0);
        EXPECT_FALSE(view.busy);
        EXPECT_EQ(window.State(), WindowState::Idle);
        continue;
      }
      ASSERT_TRUE(job);
      EXPECT_EQ(job->settings.ipAddress, c.ip);
      // The gateway takes the values as sent and echoes them.
      link.replies = {BuildMacBlock(SampleUnit()), BuildNetworkBlock('Y', job->settings),
                      BuildSerialBlock('Z', job->settings), ":S53\r"};
      ConfigWindow::RunJob(*job, scripted, window);
      window.FinishExchange(*job);
      EXPECT_EQ(link.opens, 1);
      EXPECT_EQ(view.boxes.back().text, "The settings were written to the gateway.");
    }
  }
}

// The window opens with stored or factory values; a write before anything came back from a
// gateway asks first, No the default. A failed read leaves it asking; a good one ends it.
TEST_F(ConfigWindowTest, AWriteOfValuesNobodyReadAsksFirst) {
  const GatewaySettings d = SampleUnit();
  const std::vector<std::string> writeReplies = {BuildMacBlock(d), BuildNetworkBlock('Y', d),
                                                 BuildSerialBlock('Z', d), ":S53\r"};
  Open();
  window->SetLanguage(Language::English);
  view.answerYes = false;
  EXPECT_FALSE(window->BeginWrite());
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0], Text(TextId::WriteUnreadValues, Language::English));
  EXPECT_EQ(link.opens, 0);
  EXPECT_EQ(window->State(), WindowState::Idle);

  // A read that fails proves nothing about the values shown.
  link.replies = {};
  EXPECT_FALSE(Run(window->BeginRead()));
  view.questions.clear();
  EXPECT_FALSE(window->BeginWrite());
  EXPECT_EQ(view.questions.size(), 1u);

  // Yes writes as before.
  view.answerYes = true;
  view.questions.clear();
  link.replies = writeReplies;
  link.opens = 0;
  scripted = std::make_unique<ScriptedLink>(link);
  Run(window->BeginWrite());
  EXPECT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(link.opens, 1);

  // Once the gateway has answered, the write goes without the question.
  view.answerYes = false;
  view.questions.clear();
  link.replies = writeReplies;
  scripted = std::make_unique<ScriptedLink>(link);
  Run(window->BeginWrite());
  EXPECT_TRUE(view.questions.empty());
  EXPECT_EQ(link.opens, 2);
}

TEST_F(ConfigWindowTest, SecondLookSpeaksKoreanByDefault) {
  Open();
  ReadFromGateway(*window, link);
  view.SetAddress(kGatewayAddressCtrl, 0x0A000101);
  view.SetAddress(kIpAddressCtrl, 0xC0A80064);
  EXPECT_FALSE(window->BeginWrite());
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0],
            "• 게이트웨이 10.0.1.1이(가) IP 주소의 서브넷 255.255.0.0 밖에 있습니다\n\n"
            "그래도 쓰시겠습니까?");
  EXPECT_EQ(link.opens, 0);
}

TEST_F(ConfigWindowTest, EnglishWindowShowsEnglishMessagesAndNotes) {
  Open({"ttyS0", "COM3"});
  window->SetLanguage(Language::English);
  view.controls[kGatewayAddressCtrl].fields[2].clear();
  EXPECT_FALSE(window->BeginWrite());
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, "Enter the gateway address.");
  window->PortsChanged({{"COM3", "", true}});
  EXPECT_EQ(view.controls[kPortList].notes[0], "system console");
}

// One state governs closing: a close asked for during an exchange waits for its end, and the
// settings are saved once, whichever way the window goes.
TEST_F(ConfigWindowTest, CloseDuringAnExchangeWaitsAndSavesOnce) {
  Open();
  auto job = window->BeginRead();
  ASSERT_TRUE(job);
  EXPECT_FALSE(window->BeginRead());  // no second exchange meanwhile
  EXPECT_FALSE(window->BeginWrite());
  EXPECT_FALSE(window->RequestClose());
  EXPECT_EQ(window->State(), WindowState::CloseAfterExchange);
  ConfigWindow::RunJob(*job, *scripted, *window);
  EXPECT_TRUE(window->FinishExchange(*job));
  EXPECT_TRUE(window->RequestClose());
  view.controls[kServerPortEdit].text = "8080";
  window->ControlEdited();  // as each toolkit says when a person changes a control
  view.controls[kServerPortEdit].text = "";  // a control torn down on the way out: not saved
  window->OnDestroy();
  EXPECT_EQ(store.commits, 1);
  EXPECT_EQ(store.Int("Server Port"), 8080u);
  window->OnDestroy();
  EXPECT_EQ(store.commits, 1);
  EXPECT_EQ(window->State(), WindowState::Closed);
}

TEST_F(ConfigWindowTest, TheConsoleIsNeverChosenForThePerson) {
  struct Case {
    const char* name;
    std::vector<std::string> ports;
    const char* stored;
    const char* requested;
    const char* shown;
  };
  const Case cases[] = {
      {"first port is the console", {"ttyS0", "ttyUSB0"}, "", "", "ttyUSB0"},
      {"stored name is the console", {"ttyS0", "ttyUSB0"}, "ttyS0", "", "ttyUSB0"},
      {"prefix lands on the console", {"ttyS0", "ttyUSB0"}, "ttyS", "", "ttyUSB0"},
      {"only the console", {"ttyS0"}, "", "", ""},
      {"named on the command line", {"ttyS0", "ttyUSB0"}, "ttyUSB0", "ttyS0", "ttyS0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakeView();
    store.values = {};
    if (*c.stored != '\0')
      store.values = {{"Port", std::string(c.stored)}};
    window = std::make_unique<ConfigWindow>(view, store, c.ports, c.requested);
    window->SetConsolePorts({"tty0", "ttyS0"});
    window->FillControls();
    EXPECT_EQ(view.Text(kPortList), c.shown);
    EXPECT_EQ(view.controls[kPortList].notes[0], Text(TextId::PortNoteConsole, Language::Korean));
  }
}

// Hardware events arrive from a device-event source; here a fake that fires when told.
class FakeDeviceEvents : public DeviceEventSource {
 public:
  bool Start(std::function<void()> changed, std::string& /*why*/) override {
    changed_ = std::move(changed);
    return true;
  }
  void Fire() { changed_(); }

 private:
  std::function<void()> changed_;
};

TEST_F(ConfigWindowTest, TheListFollowsTheHardwareAndKeepsTheChoice) {
  store.values = {{"Port", std::string("ttyUSB0")}};
  Open({"ttyS0", "ttyUSB0"});
  std::vector<PortEntry> present;
  FakeDeviceEvents events;
  std::string why;
  ASSERT_TRUE(events.Start([&] { window->PortsChanged(present); }, why));
  // The ports, without the last entry, which asks for a network port whatever the hardware.
  const auto entries = [&] {
    std::vector<std::string> ports = view.controls[kPortList].entries;
    EXPECT_EQ(ports.back(), Text(TextId::PortEnterNetwork, Language::Korean));
    ports.pop_back();
    return ports;
  };

  // A port added: listed with its note, the choice untouched.
  present = {{"ttyS0", "serial8250 (ttyS0)", true},
             {"ttyUSB0", "FT232R USB UART (ttyUSB0)", false},
             {"ttyUSB1", "CP2102 (ttyUSB1)\n/dev/serial/by-id/usb-Silabs-port0", false}};
  events.Fire();
  EXPECT_EQ(entries(), (std::vector<std::string>{"ttyS0", "ttyUSB0", "ttyUSB1"}));
  EXPECT_EQ(view.Text(kPortList), "ttyUSB0");
  EXPECT_EQ(view.controls[kPortList].notes[0],
            "serial8250 (ttyS0) - " + std::string(Text(TextId::PortNoteConsole, Language::Korean)));
  EXPECT_EQ(view.controls[kPortList].notes[2],
            "CP2102 (ttyUSB1)\n/dev/serial/by-id/usb-Silabs-port0");

  // The chosen port removed: it stays, last and marked absent, and still chosen.
  present = {present[0], present[2]};
  events.Fire();
  EXPECT_EQ(entries(), (std::vector<std::string>{"ttyS0", "ttyUSB1", "ttyUSB0"}));
  EXPECT_EQ(view.Text(kPortList), "ttyUSB0");
  EXPECT_EQ(view.controls[kPortList].notes[2], Text(TextId::PortNoteAbsent, Language::Korean));
  // Another port removed meanwhile: gone without a trace.
  present = {present[0]};
  events.Fire();
  EXPECT_EQ(entries(), (std::vector<std::string>{"ttyS0", "ttyUSB0"}));
  EXPECT_EQ(view.Text(kPortList), "ttyUSB0");

  // Re-added: in its place again, chosen, no longer marked.
  present = {{"ttyS0", "", true}, {"ttyUSB0", "FT232R USB UART (ttyUSB0)", false}};
  events.Fire();
  EXPECT_EQ(entries(), (std::vector<std::string>{"ttyS0", "ttyUSB0"}));
  EXPECT_EQ(view.Text(kPortList), "ttyUSB0");
  EXPECT_EQ(view.controls[kPortList].notes[1], "FT232R USB UART (ttyUSB0)");
  window->ControlsToSettings();
  EXPECT_EQ(window->SelectedPortName(), "ttyUSB0");
}

TEST_F(ConfigWindowTest, WithNothingChosenARebuildPicksTheFirstPortThatIsNotTheConsole) {
  Open({});
  EXPECT_EQ(view.Text(kPortList), "");
  window->PortsChanged({{"ttyS0", "", true}});
  EXPECT_EQ(view.Chosen(kPortList), -1);
  window->PortsChanged({{"ttyS0", "", true}, {"ttyACM0", "", false}});
  EXPECT_EQ(view.Text(kPortList), "ttyACM0");
  // A console chosen by hand stays chosen through a rebuild.
  view.Choose(kPortList, 0);
  window->PortsChanged({{"ttyS0", "", true}, {"ttyACM0", "", false}});
  EXPECT_EQ(view.Text(kPortList), "ttyS0");
}

TEST_F(ConfigWindowTest, FindingTheGatewayProbesAllButTheConsoleAndSelectsTheFirstThatAnswered) {
  store.values = {{"Port", std::string("ttyUSB0")}};
  window = std::make_unique<ConfigWindow>(
      view, store, std::vector<std::string>{"ttyS0", "ttyUSB0", "ttyUSB1", "ttyUSB2"});
  window->SetConsolePorts({"ttyS0"});
  window->FillControls();
  const auto ports = window->BeginScan();
  ASSERT_TRUE(ports.has_value());
  EXPECT_EQ(*ports, (std::vector<std::string>{"ttyUSB0", "ttyUSB1", "ttyUSB2"}));
  EXPECT_TRUE(view.busy);
  EXPECT_FALSE(window->BeginScan().has_value());  // one at a time
  EXPECT_FALSE(window->BeginRead().has_value());

  std::vector<ProbeResult> results(3);
  results[0] = {"ttyUSB0", ProbeStatus::NoAnswer, {}, {}};
  results[1] = {"ttyUSB1", ProbeStatus::OtherReply, {}, {}};
  results[2] = {"ttyUSB2", ProbeStatus::Gateway, SampleUnit(), {}};
  EXPECT_FALSE(window->FinishScan(results));
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(view.Text(kPortList), "ttyUSB2");
  EXPECT_EQ(view.Text(kMacEdit1), "00");
  EXPECT_TRUE(view.boxes.empty());

  // No answer anywhere: the choice stays and the person is told.
  ASSERT_TRUE(window->BeginScan().has_value());
  results[2].status = ProbeStatus::NoAnswer;
  EXPECT_FALSE(window->FinishScan(results));
  EXPECT_EQ(view.Text(kPortList), "ttyUSB2");
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, Text(TextId::NoGatewayFound, Language::Korean));

  // A close asked for during the scan goes ahead when it ends, with nothing more shown.
  ASSERT_TRUE(window->BeginScan().has_value());
  EXPECT_FALSE(window->RequestClose());
  EXPECT_TRUE(window->FinishScan(results));
  EXPECT_EQ(view.boxes.size(), 1u);
}

TEST(MakePortEntries, FriendlyNameAndByIdLinkAsTheNote) {
  PortNameList list;
  list.names = {"ttyS0", "ttyUSB0", "COM5"};
  list.ports = {{"/dev/ttyS0", "ttyS0", "serial8250 (ttyS0)"},
                {"/dev/ttyUSB0", "ttyUSB0", "FT232R USB UART (ttyUSB0)"},
                {}};
  const auto describe = [](const std::string& name) {
    PortDetails details;
    details.isConsole = name == "ttyS0";
    if (name == "ttyUSB0")
      details.byIdLink = "/dev/serial/by-id/usb-FTDI-port0";
    return details;
  };
  EXPECT_EQ(MakePortEntries(list, describe),
            (std::vector<PortEntry>{
                {"ttyS0", "serial8250 (ttyS0)", true},
                {"ttyUSB0", "FT232R USB UART (ttyUSB0)\n/dev/serial/by-id/usb-FTDI-port0", false},
                {"COM5", "", false}}));
}

TEST(WithRequestedPorts, AddsWhatDiscoveryLacksOnceInTheOrderGiven) {
  PortNameList found;
  found.names = {"ttyS0", "ttyUSB0"};
  found.ports = {{"/dev/ttyS0", "ttyS0", "ttyS0"}, {"/dev/ttyUSB0", "ttyUSB0", "FT232R"}};
  found.failure = "kept";
  const PortNameList list =
      WithRequestedPorts(found, {"/dev/pts/4", "ttyUSB0", "/dev/pts/2", "/dev/pts/4"});
  EXPECT_EQ(list.names, (std::vector<std::string>{"ttyS0", "ttyUSB0", "/dev/pts/4", "/dev/pts/2"}));
  ASSERT_EQ(list.ports.size(), list.names.size());
  EXPECT_EQ(list.ports[1].friendlyName, "FT232R");  // a port discovery found keeps its record
  EXPECT_EQ(list.ports[2], (SerialPortInfo{"/dev/pts/4", "/dev/pts/4", "/dev/pts/4"}));
  EXPECT_EQ(list.failure, "kept");
}

TEST(WindowKeysTest, TheMacFilter) {
  for (char32_t c : {U'0', U'9', U'a', U'f', U'A', U'F', U'\b'})
    EXPECT_TRUE(MacCharacterPasses(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U'g', U'G', U'-', U' ', U'\x03', U'\x80', U'\xB0', U'가', U'０'})
    EXPECT_FALSE(MacCharacterPasses(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// A write is recorded by the MAC its ":O" answers with before ":Y" goes, and cleared once ":S" is
// accepted: a write cut off in between is left recorded, for the next write of that unit to
// finish. A record that cannot be written stops the write before ":Y".
TEST_F(ConfigWindowTest, AWriteIsRecordedUntilItsSaveIsAccepted) {
  const GatewaySettings device = SampleUnit();
  const std::string mac = "00-1A-2B-3C-4D-FF";
  struct Case {
    const char* what;
    std::vector<std::string> replies;
    bool failBegin;
    bool recordedBefore;
    std::size_t written;  // frames sent
    bool recordedAfter;
    std::string tail = {};  // what the unit sends after each reply
    bool inUsersFolder = false;  // the record had to go to the user's own folder
  };
  const std::string macBlock = BuildMacBlock(device);
  const std::string y = BuildNetworkBlock('Y', device), z = BuildSerialBlock('Z', device);
  const Case cases[] = {
      {"saved", {macBlock, y, z, ":S53\r"}, false, false, 4, false},
      {"cut off after :Z", {macBlock, y, z}, false, false, 4, true},
      {"cut off after :Y", {macBlock, y}, false, false, 3, true},
      {"no unit behind the port: nothing landed", {}, false, false, 1, false},
      {"an earlier cut-off write stays until a save", {}, false, true, 1, true},
      {"an earlier cut-off write is finished", {macBlock, y, z, ":S53\r"}, false, true, 4, false},
      {"the record cannot be written", {macBlock, y, z, ":S53\r"}, true, false, 1, false},
      {"saved, by a unit that ends its replies with CR LF",
       {macBlock, y, z, ":S53\r"},
       false,
       false,
       4,
       false,
       "\r\n"},
      {"saved, the record kept in the user's own folder",
       {macBlock, y, z, ":S53\r"},
       false,
       false,
       4,
       false,
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view = FakeView();
    MemoryUnfinishedWrites record;
    record.failBegin = c.failBegin;
    const UnfinishedWrites::Fallback fallback{
        "/home/u/.local/state/Ovrenta/unfinished-writes",
        "/var/lib/velkorin/unfinished-writes: No such file or directory"};
    if (c.inUsersFolder)
      record.fallback = fallback;
    if (c.recordedBefore)
      record.macs.insert(mac);
    Open();
    ReadFromGateway(*window, link);
    window->KeepUnfinishedWrites(record);
    window->ShowMac(device);
    link.written.clear();
    link.replies = c.replies;
    link.tail = c.tail;
    scripted = std::make_unique<ScriptedLink>(link);
    window->ControlsToSettings();
    auto job = window->BeginWrite();
    ASSERT_TRUE(job);
    // The box that tells the end of the write comes once the record says what is true.
    struct AtTheBox : WindowReports {
      AtTheBox(WindowReports& window, UnfinishedWrites& record, const std::string& mac)
          : window(window), record(record), mac(mac) {}
      void ShowMac(const GatewaySettings& s) override { window.ShowMac(s); }
      void ShowNetwork(const GatewaySettings& s) override { window.ShowNetwork(s); }
      void ShowSerial(const GatewaySettings& s) override { window.ShowSerial(s); }
      void ShowResult(const ExchangeResult& r) override {
        recordedAtTheBox = record.IsUnfinished(mac);
        window.ShowResult(r);
      }
      void ShowEnd(const ExchangeResult& r, const ExchangeCourse& course) override {
        recordedAtTheBox = record.IsUnfinished(mac);
        window.ShowEnd(r, course);
      }
      WindowReports& window;
      UnfinishedWrites& record;
      const std::string& mac;
      bool recordedAtTheBox = false;
    } atTheBox(*window, record, mac);
    ConfigWindow::RunJob(*job, *scripted, atTheBox);
    window->FinishExchange(*job);
    EXPECT_EQ(link.written.size(), c.written);
    EXPECT_EQ(record.IsUnfinished(mac), c.recordedAfter);
    EXPECT_EQ(atTheBox.recordedAtTheBox, c.recordedAfter);
    // The box says where the record went when it was not the machine's folder, and only then.
    const std::string said = FormatText(Text(TextId::WindowRecordInUserFolder, Language::Korean),
                                        {fallback.folder, fallback.why});
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes.back().text.find(said) != std::string::npos, c.inUsersFolder)
        << view.boxes.back().text;
    if (c.failBegin) {
      EXPECT_EQ(job->result.outcome, ExchangeOutcome::Stopped);
      EXPECT_EQ(job->result.command, 'Y');
      ASSERT_FALSE(view.boxes.empty());
      EXPECT_NE(view.boxes.back().detail.find("the record is not writable"), std::string::npos)
          << view.boxes.back().detail;
    }
  }
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// The window's thread as a test has it: tasks posted from any thread, run here on demand.
class TaskQueue {
 public:
  PostToWindow Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      changed_.notify_all();
      return true;
    };
  }
  // Runs the posted tasks as they come until `done` holds; false when it still does not after
  // a few seconds (a hang).
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); }))
        return false;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }
  void RunAll() {
    for (;;) {
      std::unique_lock lock(mutex_);
      if (tasks_.empty())
        return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
};

// Keys, the context menu, About and the ways out, decided once for both windows: nothing opens
// over an exchange, and a close asked for during one happens when it ends.
TEST_F(ConfigWindowTest, KeysMenusAndClosingFollowOneRule) {
  TaskQueue windowThread;
  Open();
  EXPECT_TRUE(window->OnKey(WindowKey::Enter));
  EXPECT_FALSE(window->OnKey(WindowKey::Other));
  EXPECT_EQ(view.abouts, 0);
  EXPECT_TRUE(window->OnKey(WindowKey::F1));
  EXPECT_EQ(view.abouts, 1);
  EXPECT_EQ(window->ContextMenu(), std::vector<WindowCommand>{WindowCommand::About});
  window->Command(WindowCommand::Read);  // no link to run it on: nothing starts
  EXPECT_FALSE(window->IsBusy());

  window->RunExchangesOn(*scripted, windowThread.Poster());
  window->EnableGatewaySearch([] { return std::make_unique<testing::OnePortAnswers>("COM3"); });
  EXPECT_EQ(window->ContextMenu(),
            (std::vector<WindowCommand>{WindowCommand::FindGateway, WindowCommand::About}));
  EXPECT_EQ(window->CommandText(WindowCommand::FindGateway),
            Text(TextId::FindGatewayItem, Language::Korean));

  link.holdFirstRead = true;
  window->Command(WindowCommand::Read);
  ASSERT_TRUE(window->IsBusy());
  EXPECT_TRUE(window->ContextMenu().empty());
  window->Command(WindowCommand::About);
  EXPECT_TRUE(window->OnKey(WindowKey::F1));
  window->Command(WindowCommand::Close);
  EXPECT_EQ(view.abouts, 1);
  EXPECT_EQ(view.closes, 0);
  link.Release();
  ASSERT_TRUE(windowThread.RunUntil([&] { return !window->IsBusy(); }));
  EXPECT_EQ(view.boxes.size(), 1u);  // the read's failure, shown before the close
  EXPECT_EQ(view.closes, 1);
  EXPECT_EQ(link.opens, 1);
}

// "Find the gateway" runs on the worker too, and the window is busy until its end.
TEST_F(ConfigWindowTest, FindingTheGatewayRunsOnTheWorker) {
  TaskQueue windowThread;
  Open({"COM1", "COM3"});
  window->RunExchangesOn(*scripted, windowThread.Poster());
  window->EnableGatewaySearch([] { return std::make_unique<testing::OnePortAnswers>("COM3"); });
  window->Command(WindowCommand::FindGateway);
  EXPECT_TRUE(window->IsBusy());
  ASSERT_TRUE(windowThread.RunUntil([&] { return !window->IsBusy(); }));
  EXPECT_EQ(view.Text(kPortList), "COM3");
  EXPECT_EQ(view.Text(kMacEdit1 + 5), "FF");
  EXPECT_TRUE(view.boxes.empty());
}

// A window torn down in the middle of an exchange waits for its worker, and the reports and the
// end still queued for it do nothing once it has gone.
TEST_F(ConfigWindowTest, AWindowThatGoesMidExchangeDropsWhatIsStillQueued) {
  TaskQueue windowThread;
  Open();
  window->RunExchangesOn(*scripted, windowThread.Poster());
  window->Command(WindowCommand::Read);  // no replies: the failure report is posted and waits
  ASSERT_TRUE(window->IsBusy());
  window.reset();
  windowThread.RunAll();
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(view.closes, 0);
}

// A port behind a device server: typed in the box the last entry opens, checked as --port is,
// kept in the list across refreshes and saved as the port; the search and the exchanges use it
// as any port.
TEST_F(ConfigWindowTest, ANetworkPortIsTypedCheckedKeptAndSaved) {
  Open({"COM1", "COM3"});
  const auto chooseAsking = [&] {
    view.Choose(kPortList, view.Count(kPortList) - 1);
    window->OnPortChosen();
  };
  ASSERT_EQ(view.controls[kPortList].entries.back(),
            Text(TextId::PortEnterNetwork, Language::Korean));
  ASSERT_EQ(view.Text(kPortList), "COM1");

  // Cancelled, or a name that cannot be a network port: the choice goes back, nothing added.
  struct Case {
    std::optional<std::string> typed;
    const char* says;  // empty: no box
  };
  const Case refused[] = {
      {std::nullopt, ""},
      {"", ""},
      {"rfc2217://ts-site3", "the TCP port is missing"},
      {"telnet://ts-site3:23", "begins with rfc2217:// or socket://"},
      {"COM7", "begins with rfc2217:// or socket://"},
  };
  window->SetLanguage(Language::English);
  for (const Case& c : refused) {
    view.boxes.clear();
    view.networkAnswers = {c.typed};
    chooseAsking();
    EXPECT_EQ(view.Text(kPortList), "COM1") << c.typed.value_or("(cancelled)");
    EXPECT_EQ(view.Count(kPortList), 3);
    if (*c.says == 0) {
      EXPECT_TRUE(view.boxes.empty());
    } else {
      ASSERT_EQ(view.boxes.size(), 1u);
      EXPECT_NE(view.boxes[0].text.find(c.says), std::string::npos) << view.boxes[0].text;
    }
  }

  view.networkAnswers = {"rfc2217://ts-site3:4001"};
  chooseAsking();
  EXPECT_EQ(view.Text(kPortList), "rfc2217://ts-site3:4001");
  EXPECT_EQ(
      view.controls[kPortList].entries,
      (std::vector<std::string>{"COM1", "COM3", "rfc2217://ts-site3:4001",
                                std::string(Text(TextId::PortEnterNetwork, Language::English))}));
  EXPECT_EQ(view.controls[kPortList].notes[2], Text(TextId::PortNoteNetwork, Language::English));
  // The box opens with the network port chosen before, to be changed.
  view.networkAnswers = {std::nullopt};
  chooseAsking();
  EXPECT_EQ(view.asked.back(), "rfc2217://ts-site3:4001");
  EXPECT_EQ(view.Text(kPortList), "rfc2217://ts-site3:4001");

  // The hardware changes: the network port stays, and stays chosen.
  window->PortsChanged({{"COM3", "", false}});
  EXPECT_EQ(view.controls[kPortList].entries[1], "rfc2217://ts-site3:4001");
  EXPECT_EQ(view.Text(kPortList), "rfc2217://ts-site3:4001");
  // The search asks it too, never the asking entry.
  const auto probed = window->BeginScan();
  ASSERT_TRUE(probed);
  EXPECT_EQ(*probed, (std::vector<std::string>{"COM3", "rfc2217://ts-site3:4001"}));
  window->FinishScan({});

  EXPECT_TRUE(window->RequestClose());
  window->OnDestroy();
  EXPECT_EQ(std::get<std::string>(store.values.at("Port")), "rfc2217://ts-site3:4001");

  // The next run lists it again, as a network port, chosen; a network port named on the command
  // line is listed beside it.
  view = FakeView();
  Open({"COM1", "socket://[::1]:4002"});
  EXPECT_EQ(
      view.controls[kPortList].entries,
      (std::vector<std::string>{"COM1", "socket://[::1]:4002", "rfc2217://ts-site3:4001",
                                std::string(Text(TextId::PortEnterNetwork, Language::Korean))}));
  EXPECT_EQ(view.Text(kPortList), "rfc2217://ts-site3:4001");
  EXPECT_EQ(view.controls[kPortList].notes[2], Text(TextId::PortNoteNetwork, Language::Korean));
  view = FakeView();
  Open({"COM1", "socket://[::1]:4002"}, "socket://[::1]:4002");
  EXPECT_EQ(view.Text(kPortList), "socket://[::1]:4002");
}

}  // namespace
}  // namespace velkorin
