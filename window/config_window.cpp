#include "window/config_window.h"

#include <algorithm>
#include <cstdio>

#include "commissioning/fields.h"
#include "commissioning/unit.h"
#include "commissioning/write_record.h"
#include "settings/settings.h"
#include "text/address_words.h"
#include "text/result_words.h"
#include "window/control_values.h"
#include "window/dialog_templates.h"
#include "window/window_thread_view.h"

namespace velkorin {
namespace {

constexpr int kNumberedEntries = 255;  // "1" to "255" in the two station lists
constexpr std::array<int, 4> kAddressIds{kIpAddressCtrl, kSubnetMaskCtrl, kGatewayAddressCtrl,
                                         kServerIpAddressCtrl};

std::string BaudRateText(std::uint32_t baudRate) {
  return std::to_string(baudRate) + " BPS";
}
std::string TimeoutText(std::uint16_t timeoutMs) {
  return std::to_string(timeoutMs) + " msec";
}

std::string MacText(std::uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// A setting as the window shows it: a list's own entry text, else as the command line prints it.
std::string ShownValue(commissioning::Field field, const GatewaySettings& settings) {
  using commissioning::Field;
  switch (field) {
    case Field::Baud:
      return BaudRateText(settings.baudRate);
    case Field::TimeoutMs:
      return TimeoutText(settings.timeoutMs);
    case Field::Parity:
      return std::string(kParityEntries[ShownParity(settings.parity)]);
    default:
      return commissioning::FieldText(field, settings);
  }
}

// The window's own label of a setting.
TextId FieldLabel(commissioning::Field field) {
  using commissioning::Field;
  switch (field) {
    case Field::Ip:
      return TextId::IpAddressLabel;
    case Field::Subnet:
      return TextId::SubnetMaskLabel;
    case Field::Gateway:
      return TextId::GatewayLabel;
    case Field::ServerIp:
      return TextId::ServerIpLabel;
    case Field::ServerPort:
      return TextId::ServerPortLabel;
    case Field::UnitId:
      return TextId::MbtAduIdLabel;
    case Field::Baud:
      return TextId::BaudRateLabel;
    case Field::TimeoutMs:
      return TextId::TimeoutLabel;
    case Field::Station:
      return TextId::Rs485IdLabel;
    case Field::Parity:
      return TextId::ParityLabel;
  }
  return TextId::ParityLabel;
}

std::vector<ListEntry> NumberedEntries() {
  std::vector<ListEntry> entries;
  for (std::uint32_t n = 1; n <= kNumberedEntries; ++n)
    entries.push_back({std::to_string(n), n, {}});
  return entries;
}

}  // namespace

bool MacCharacterPasses(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f') ||
         c == U'\b';
}

int MatchingEntry(const std::vector<ListEntry>& entries, std::string_view text) {
  int prefix = -1;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const std::string& entry = entries[static_cast<std::size_t>(i)].text;
    if (SameLetters(entry, text))
      return i;
    if (prefix < 0 && entry.size() >= text.size() &&
        SameLetters(std::string_view(entry).substr(0, text.size()), text)) {
      prefix = i;
    }
  }
  return prefix;
}

ConfigWindow::ConfigWindow(WindowView& view, SettingsStore& store,
                           std::vector<std::string> portNames, std::string requestedPort)
    : view_(view),
      store_(store),
      portNames_(std::move(portNames)),
      requestedPort_(std::move(requestedPort)) {}

ConfigWindow::~ConfigWindow() {
  StopExchanges();
}

const std::vector<ListEntry>& ConfigWindow::Entries(int id) const {
  static const std::vector<ListEntry> kNone;
  const auto it = lists_.find(id);
  return it == lists_.end() ? kNone : it->second;
}

void ConfigWindow::SetList(int id, std::vector<ListEntry> entries) {
  view_.SetEntries(id, entries);
  lists_[id] = std::move(entries);
}

const ListEntry* ConfigWindow::ChosenEntry(int id) const {
  const int index = view_.Chosen(id);
  const std::vector<ListEntry>& entries = Entries(id);
  return index >= 0 && index < static_cast<int>(entries.size())
             ? &entries[static_cast<std::size_t>(index)]
             : nullptr;
}

std::string ConfigWindow::ChosenText(int id) const {
  const ListEntry* entry = ChosenEntry(id);
  return entry ? entry->text : std::string();
}

std::uint32_t ConfigWindow::ChosenValue(int id) const {
  const ListEntry* entry = ChosenEntry(id);
  return entry ? entry->value : 0;
}

int ConfigWindow::EntryOfValue(int id, std::uint32_t value) const {
  const std::vector<ListEntry>& entries = Entries(id);
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const ListEntry& entry) { return entry.value == value; });
  return it != entries.end() ? static_cast<int>(it - entries.begin()) : -1;
}

void ConfigWindow::ChooseValueOrFirst(int id, std::uint32_t value) {
  const int index = EntryOfValue(id, value);
  view_.Choose(id, index >= 0 ? index : (Entries(id).empty() ? -1 : 0));
}

void ConfigWindow::ChooseValueOrAdd(int id, std::uint32_t value, std::string text) {
  if (const int index = EntryOfValue(id, value); index >= 0) {
    view_.Choose(id, index);
    return;
  }
  std::vector<ListEntry> more = Entries(id);
  more.push_back({std::move(text), value, {}});
  SetList(id, std::move(more));
  view_.Choose(id, static_cast<int>(Entries(id).size()) - 1);
}

void ConfigWindow::FillControls() {
  const OwnChange own(*this);
  LoadSettings(store_, selectedPortName_, settings_);
  shown_ = settings_;
  if (!requestedPort_.empty())
    selectedPortName_ = requestedPort_;

  std::vector<ListEntry> ports;
  for (const std::string& name : portNames_) {
    // A port behind a device server named on the command line is one of the network ports the
    // list keeps whatever discovery finds.
    if (IsNetworkPortName(name)) {
      KeepNetworkPort(name);
      continue;
    }
    ports.push_back({name, 0, {}});
    if (IsConsole(name))
      ports.back().note = Text(TextId::PortNoteConsole, language_);
  }
  // So is a saved one: it stays in the list from run to run, like a port not plugged in.
  if (IsNetworkPortName(selectedPortName_))
    KeepNetworkPort(selectedPortName_);
  SetPortList(std::move(ports));
  // A port saved last time that is not here now (an adapter unplugged, a terminal gone) stays
  // the choice: listed as not connected, selected, saved again on the way out, and taken when
  // it appears. Only a port that was saved: the default name is no one's choice.
  const bool saved = !store_.GetText(kSettingsSection, "Port", "").empty();
  if (requestedPort_.empty() && saved && !selectedPortName_.empty() &&
      MatchingEntry(Entries(kPortList), selectedPortName_) < 0) {
    view_.Choose(kPortList, AddAbsentPort(selectedPortName_));
  } else {
    // A port given on the command line was named by a person; a stored one may be the default.
    SelectPortOrFirst(selectedPortName_,
                      !requestedPort_.empty() && SameLetters(requestedPort_, selectedPortName_));
  }
  portBeforeAsking_ = ChosenPort();

  // The stored MAC is not shown: only a gateway's own answer fills these.
  for (int i = 0; i < 6; ++i)
    view_.SetText(kMacEdit1 + i, "");

  view_.SetAddress(kIpAddressCtrl, settings_.ipAddress);
  view_.SetAddress(kSubnetMaskCtrl, settings_.subnetMask);
  view_.SetAddress(kGatewayAddressCtrl, settings_.gatewayAddress);
  view_.SetAddress(kServerIpAddressCtrl, settings_.serverIpAddress);

  view_.SetText(kServerPortEdit, std::to_string(settings_.serverPort));

  SetList(kMbtAduIdList, NumberedEntries());
  ChooseValueOrFirst(kMbtAduIdList, settings_.mbtAduId);

  std::vector<ListEntry> rates;
  for (std::uint32_t rate : kBaudRates)
    rates.push_back({BaudRateText(rate), rate, {}});
  SetList(kBaudRateList, std::move(rates));
  ChooseValueOrFirst(kBaudRateList, settings_.baudRate);

  std::vector<ListEntry> timeouts;
  for (std::uint16_t timeout : kTimeouts)
    timeouts.push_back({TimeoutText(timeout), timeout, {}});
  SetList(kTimeoutList, std::move(timeouts));
  ChooseValueOrFirst(kTimeoutList, settings_.timeoutMs);

  std::vector<ListEntry> parities;
  for (std::size_t code = 0; code < kParityEntries.size(); ++code)
    parities.push_back({std::string(kParityEntries[code]), static_cast<std::uint32_t>(code), {}});
  SetList(kParityList, std::move(parities));
  settings_.parity = ShownParity(settings_.parity);
  view_.Choose(kParityList, settings_.parity);

  SetList(kRs485IdList, NumberedEntries());
  ChooseValueOrFirst(kRs485IdList, settings_.rs485Id);
}

bool ConfigWindow::IsConsole(std::string_view name) const {
  return std::any_of(consolePorts_.begin(), consolePorts_.end(),
                     [&](const std::string& console) { return console == name; });
}

// Select-or-first that never lands on the console by itself: a stored or prefix match on it is
// passed over for the first other port, and with no other port nothing is selected.
void ConfigWindow::SelectPortOrFirst(std::string_view name, bool consoleAllowed) {
  const std::vector<ListEntry>& ports = Entries(kPortList);
  const int match = name.empty() ? -1 : MatchingEntry(ports, name);
  if (match >= 0 && (consoleAllowed || !IsConsole(ports[static_cast<std::size_t>(match)].text))) {
    view_.Choose(kPortList, match);
    return;
  }
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (!IsConsole(ports[i].text) && ports[i].value != kAskForNetworkPort) {
      view_.Choose(kPortList, static_cast<int>(i));
      return;
    }
  }
  view_.Choose(kPortList, -1);
}

void ConfigWindow::KeepNetworkPort(const std::string& name) {
  if (std::none_of(networkPorts_.begin(), networkPorts_.end(),
                   [&](const std::string& kept) { return kept == name; }))
    networkPorts_.push_back(name);
}

// Every port list the window shows ends the same way: the network ports it keeps, then the
// entry that asks for another.
void ConfigWindow::SetPortList(std::vector<ListEntry> ports) {
  for (const std::string& name : networkPorts_) {
    if (MatchingEntryExactly(ports, name) < 0)
      ports.push_back({name, 0, std::string(Text(TextId::PortNoteNetwork, language_))});
  }
  ports.push_back({std::string(Text(TextId::PortEnterNetwork, language_)), kAskForNetworkPort, {}});
  SetList(kPortList, std::move(ports));
}

int ConfigWindow::MatchingEntryExactly(const std::vector<ListEntry>& entries,
                                       std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].value != kAskForNetworkPort && SameLetters(entries[i].text, name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string ConfigWindow::ChosenPort() const {
  const ListEntry* entry = ChosenEntry(kPortList);
  if (entry == nullptr)
    return {};
  return entry->value == kAskForNetworkPort ? portBeforeAsking_ : entry->text;
}

void ConfigWindow::OnPortChosen() {
  const OwnChange own(*this);
  const ListEntry* entry = ChosenEntry(kPortList);
  if (entry == nullptr)
    return;
  if (entry->value != kAskForNetworkPort) {
    portBeforeAsking_ = entry->text;
    return;
  }
  const std::string before = portBeforeAsking_;
  const auto restore = [&] {
    const int index = MatchingEntryExactly(Entries(kPortList), before);
    view_.Choose(kPortList, index);
  };
  if (state_ != WindowState::Idle) {
    restore();
    return;
  }
  const std::optional<std::string> typed =
      view_.AskNetworkPort(IsNetworkPortName(before) ? before : std::string());
  if (!typed || typed->empty()) {
    restore();
    return;
  }
  // The same rules as --port: the form of a network port, or the reason it is not one.
  std::string refusal = DescribePortNameFault(*typed, language_);
  if (refusal.empty() && !IsNetworkPortName(*typed)) {
    refusal = FormatText(Text(TextId::PortNameNotNetwork, language_),
                         {*typed, Text(TextId::PortNameUnknownScheme, language_)});
  }
  if (!refusal.empty()) {
    restore();
    view_.ShowMessageBox(refusal, MessageIcon::Information, {});
    return;
  }
  KeepNetworkPort(*typed);
  std::vector<ListEntry> ports = Entries(kPortList);
  ports.pop_back();  // the asking entry, which SetPortList puts back last
  SetPortList(std::move(ports));
  view_.Choose(kPortList, MatchingEntryExactly(Entries(kPortList), *typed));
  portBeforeAsking_ = *typed;
}

int ConfigWindow::AddAbsentPort(const std::string& name) {
  std::vector<ListEntry> ports = Entries(kPortList);
  if (!ports.empty() && ports.back().value == kAskForNetworkPort)
    ports.pop_back();
  if (IsNetworkPortName(name)) {
    KeepNetworkPort(name);
  } else {
    ports.push_back({name, 0, std::string(Text(TextId::PortNoteAbsent, language_)), true});
  }
  SetPortList(std::move(ports));
  return MatchingEntryExactly(Entries(kPortList), name);
}

void ConfigWindow::PortsChanged(const std::vector<PortEntry>& entries) {
  const OwnChange own(*this);
  const std::string chosen = ChosenPort();
  consolePorts_.clear();
  std::vector<ListEntry> ports;
  int chosenIndex = -1;
  for (const PortEntry& entry : entries) {
    if (IsNetworkPortName(entry.name)) {
      KeepNetworkPort(entry.name);  // listed by SetPortList, as a network port
      continue;
    }
    if (entry.console)
      consolePorts_.push_back(entry.name);
    std::string note = entry.note;
    if (entry.console)
      note = note.empty() ? std::string(Text(TextId::PortNoteConsole, language_))
                          : note + " - " + std::string(Text(TextId::PortNoteConsole, language_));
    if (chosenIndex < 0 && !chosen.empty() && SameLetters(entry.name, chosen))
      chosenIndex = static_cast<int>(ports.size());
    ports.push_back({entry.name, 0, std::move(note)});
  }
  // The network ports are not the hardware's: a refresh keeps every one of them.
  SetPortList(std::move(ports));
  if (chosenIndex < 0 && !chosen.empty())
    chosenIndex = AddAbsentPort(chosen);
  // The person's choice stands, the console included: it was chosen by hand or by name.
  if (chosenIndex >= 0)
    view_.Choose(kPortList, chosenIndex);
  else
    SelectPortOrFirst({}, false);
  portBeforeAsking_ = ChosenPort();
}

void ConfigWindow::ControlsToSettings() {
  selectedPortName_ = ChosenPort();
  for (int i = 0; i < 6; ++i)
    settings_.mac[static_cast<std::size_t>(i)] = MacByteFromText(view_.Text(kMacEdit1 + i));
  std::uint32_t* const targets[] = {&settings_.ipAddress, &settings_.subnetMask,
                                    &settings_.gatewayAddress, &settings_.serverIpAddress};
  // A blank control keeps what the window was last filled with (stored or reported); a partly
  // filled one counts its empty fields as 0. Not the running state: that follows every field
  // as it is typed, and a control cleared field by field would keep its last one.
  const std::uint32_t filled[] = {shown_.ipAddress, shown_.subnetMask, shown_.gatewayAddress,
                                  shown_.serverIpAddress};
  for (std::size_t i = 0; i < kAddressIds.size(); ++i) {
    *targets[i] =
        view_.FilledFields(kAddressIds[i]) != 0 ? view_.Address(kAddressIds[i]) : filled[i];
  }
  settings_.serverPort =
      ServerPortFromText(view_.Text(kServerPortEdit)).value_or(shown_.serverPort);
  // A list with nothing chosen gives 0 (no parity chosen means none, not code 255).
  settings_.mbtAduId = static_cast<std::uint8_t>(ChosenValue(kMbtAduIdList));
  settings_.baudRate = ChosenValue(kBaudRateList);
  settings_.timeoutMs = static_cast<std::uint16_t>(ChosenValue(kTimeoutList));
  settings_.parity = static_cast<std::uint8_t>(ChosenValue(kParityList));
  settings_.rs485Id = static_cast<std::uint8_t>(ChosenValue(kRs485IdList));
}

void ConfigWindow::ControlEdited() {
  if (ownChanges_ == 0 && state_ != WindowState::Closed)
    ControlsToSettings();
}

ConfigWindow::OwnChange::~OwnChange() {
  if (--window_.ownChanges_ == 0 && window_.state_ != WindowState::Closed)
    window_.ControlsToSettings();
}

bool ConfigWindow::ValidateAddressInputs() {
  static constexpr std::array<TextId, 4> kMessages{
      TextId::EnterIpAddress, TextId::EnterSubnetMask, TextId::EnterGateway, TextId::EnterServerIp};
  for (std::size_t i = 0; i < kAddressIds.size(); ++i) {
    if (view_.FilledFields(kAddressIds[i]) != 4) {
      view_.ShowMessageBox(Text(kMessages[i], language_), MessageIcon::Information, {});
      return false;
    }
  }
  // A port above 65535 is refused like a missing one: sent as it stands it would go out cut to
  // 16 bits, a port nobody asked for.
  if (!IsServerPortUsable(view_.Text(kServerPortEdit))) {
    // The message, then what the field takes: a port out of range reads as a missing one.
    view_.ShowMessageBox(std::string(Text(TextId::EnterServerPort, language_)) + "\n\n" +
                             std::string(Text(TextId::ServerPortRange, language_)),
                         MessageIcon::Information, {});
    return false;
  }
  return true;
}

std::optional<ExchangeJob> ConfigWindow::BeginRead() {
  if (state_ != WindowState::Idle)
    return std::nullopt;
  selectedPortName_ = ChosenPort();
  return Begin(false);
}

std::optional<ExchangeJob> ConfigWindow::BeginWrite() {
  if (state_ != WindowState::Idle)
    return std::nullopt;
  if (!ValidateAddressInputs())
    return std::nullopt;
  // The window opens with the stored or factory values: one key press must not write those over
  // a unit's own settings before anyone has seen them.
  if (!valuesFromGateway_ && !view_.AskYesNo(Text(TextId::WriteUnreadValues, language_)))
    return std::nullopt;
  ControlsToSettings();
  // Such an address leaves the unit unreachable on its network until someone finds it with a
  // serial cable again, so the person sees what is wrong before anything is sent.
  const std::vector<AddressFinding> findings = CheckAddresses(settings_);
  if (!findings.empty()) {
    std::string question;
    for (const AddressFinding& f : findings)
      question += "• " + DescribeAddressFinding(f, language_) + "\n";
    question += "\n";
    question += Text(TextId::WriteAnyway, language_);
    if (!view_.AskYesNo(question))
      return std::nullopt;
  }
  return Begin(true);
}

void ConfigWindow::BeginWork() {
  state_ = WindowState::Exchanging;
  view_.SetBusy(true);
}

bool ConfigWindow::EndWork() {
  view_.SetBusy(false);
  const bool closeNow = state_ == WindowState::CloseAfterExchange;
  state_ = WindowState::Idle;
  return closeNow;
}

std::optional<ExchangeJob> ConfigWindow::Begin(bool write) {
  BeginWork();
  return ExchangeJob{write, selectedPortName_, settings_, {}, record_, {}};
}

namespace {

// The course of the window's exchange as the worker sees it. A write is kept in the record of
// unfinished writes by the engine's rule: opened once the ":O" answer names the unit, before ":Y"
// is sent (a record that cannot be written stops the write there, with nothing of it sent), and
// closed as soon as the save is accepted, before the box that says so. A read asks the record
// about the unit that answered. The end goes to the window with what was learned on the way.
class JobCourse : public ExchangeView {
 public:
  JobCourse(WindowReports& reports, ExchangeJob& job)
      : reports_(reports), job_(job), record_(job.record, job.portName) {
    job_.course = {};
    job_.course.sent = job_.settings;
  }
  void ShowMac(const GatewaySettings& settings) override {
    mac_ = FormatMac(settings);
    reports_.ShowMac(settings);
  }
  void ShowNetwork(const GatewaySettings& settings) override { reports_.ShowNetwork(settings); }
  void ShowSerial(const GatewaySettings& settings) override { reports_.ShowSerial(settings); }
  bool Proceed(char letter) override {
    if (!job_.write || letter != 'Y')
      return true;
    if (!record_.Open(mac_))
      return false;
    if (job_.record != nullptr)
      job_.course.recordFallback = job_.record->LastFallback();
    return true;
  }
  void Accepted(char letter) override {
    if (!job_.write || (letter != 'Y' && letter != 'Z' && letter != 'S'))
      return;
    job_.course.accepted += letter;
    if (letter == 'S')
      record_.Close(ExchangeResult{});
  }
  void ShowResult(const ExchangeResult& result) override {
    job_.course.reported = job_.settings;
    if (!job_.write) {
      job_.course.unfinishedWrite = result.outcome == ExchangeOutcome::Done && !mac_.empty() &&
                                    record_.EarlierUnfinished(mac_);
      reports_.ShowEnd(result, job_.course);
      return;
    }
    if (result.outcome != ExchangeOutcome::Stopped) {
      record_.Close(result);
      reports_.ShowEnd(result, job_.course);
      return;
    }
    ExchangeResult stopped = result;
    stopped.stopReason = record_.Error();
    reports_.ShowEnd(stopped, job_.course);
  }

 private:
  WindowReports& reports_;
  ExchangeJob& job_;
  commissioning::WriteRecord record_;
  std::string mac_;
};

}  // namespace

void ConfigWindow::RunJob(ExchangeJob& job, Link& link, WindowReports& reports) {
  JobCourse course(reports, job);
  job.result = job.write ? RunWriteExchange(link, job.portName, job.settings, course)
                         : RunReadExchange(link, job.portName, job.settings, course);
}

bool ConfigWindow::FinishExchange(const ExchangeJob& job) {
  settings_ = job.settings;
  settings_.parity = ShownParity(settings_.parity);  // the window holds what its list shows
  shown_ = settings_;
  // And what its controls show, should anything have changed them meanwhile.
  if (ownChanges_ == 0)
    ControlsToSettings();
  if (job.result.outcome == ExchangeOutcome::Done)
    valuesFromGateway_ = true;
  return EndWork();
}

std::optional<std::vector<std::string>> ConfigWindow::BeginScan() {
  if (state_ != WindowState::Idle)
    return std::nullopt;
  std::vector<std::string> ports;
  for (const ListEntry& entry : Entries(kPortList)) {
    if (!IsConsole(entry.text) && entry.value != kAskForNetworkPort)
      ports.push_back(entry.text);
  }
  BeginWork();
  return ports;
}

bool ConfigWindow::FinishScan(const std::vector<ProbeResult>& results) {
  const OwnChange own(*this);
  if (EndWork())
    return true;
  for (const ProbeResult& result : results) {
    if (result.status != ProbeStatus::Gateway)
      continue;
    // The list may have been rebuilt meanwhile: select by name.
    const std::vector<ListEntry>& ports = Entries(kPortList);
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (ports[i].text == result.portName) {
        view_.Choose(kPortList, static_cast<int>(i));
        ShowMac(result.settings);
        return false;
      }
    }
  }
  view_.ShowMessageBox(Text(TextId::NoGatewayFound, language_), MessageIcon::Information, {});
  return false;
}

bool ConfigWindow::RequestClose() {
  switch (state_) {
    case WindowState::Idle:
      return true;
    case WindowState::Exchanging:
      state_ = WindowState::CloseAfterExchange;
      return false;
    case WindowState::CloseAfterExchange:
      return false;
    case WindowState::Closed:
      return true;
  }
  return true;
}

void ConfigWindow::OnDestroy() {
  if (state_ == WindowState::Closed)
    return;
  SaveSettings(store_, selectedPortName_, settings_);
  // A window torn down mid-exchange (the application ends) waits for the worker first: the link
  // is the worker's until then.
  StopExchanges();
  if (link_ != nullptr && link_->IsOpen())
    link_->Close();
  state_ = WindowState::Closed;
}

void ConfigWindow::RunExchangesOn(Link& link, PostToWindow post) {
  link_ = &link;
  runner_ = std::make_unique<ExchangeRunner>(std::move(post));
}

void ConfigWindow::EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink) {
  makeProbeLink_ = std::move(makeLink);
}

void ConfigWindow::StopExchanges() {
  runner_.reset();
  // Nothing finishes the exchange now: the window is going.
}

void ConfigWindow::Command(WindowCommand command) {
  switch (command) {
    case WindowCommand::Read:
    case WindowCommand::Write: {
      if (!runner_)
        return;
      auto job = command == WindowCommand::Read ? BeginRead() : BeginWrite();
      if (job)
        StartJob(std::move(*job));
      return;
    }
    case WindowCommand::FindGateway:
      StartScan();
      return;
    case WindowCommand::About:
      ShowAboutBox();
      return;
    case WindowCommand::Close:
      if (RequestClose())
        view_.CloseWindow();
      return;
  }
}

void ConfigWindow::StartJob(ExchangeJob job) {
  job_ = std::move(job);
  // The runner itself, not runner_: on the way out runner_ is emptied before the worker ends.
  ExchangeRunner* runner = runner_.get();
  runner->Start(
      [this, runner] {
        WindowThreadView reports(
            [runner](const std::function<void()>& task) { runner->OnWindowThread(task); }, *this);
        RunJob(job_, *link_, reports);
      },
      [this] {
        if (FinishExchange(job_))
          view_.CloseWindow();
      });
}

void ConfigWindow::StartScan() {
  if (!runner_ || !makeProbeLink_)
    return;
  auto ports = BeginScan();
  if (!ports)
    return;
  runner_->Start(
      [this, ports = std::move(*ports)] { scanResults_ = ProbeGateways(ports, makeProbeLink_); },
      [this] {
        if (FinishScan(scanResults_))
          view_.CloseWindow();
      });
}

void ConfigWindow::ShowAboutBox() {
  // Not over an exchange (its boxes must come first), not twice, not on the way out.
  if (state_ != WindowState::Idle || aboutOpen_)
    return;
  aboutOpen_ = true;
  view_.ShowAbout();
  aboutOpen_ = false;
}

bool ConfigWindow::OnKey(WindowKey key) {
  switch (key) {
    case WindowKey::Enter:
      return true;
    case WindowKey::EnterInOpenList:
      return false;
    case WindowKey::F1:
      Command(WindowCommand::About);
      return true;
    case WindowKey::Other:
      return false;
  }
  return false;
}

std::vector<WindowCommand> ConfigWindow::ContextMenu() const {
  if (state_ != WindowState::Idle)
    return {};
  std::vector<WindowCommand> items;
  if (makeProbeLink_ && runner_)
    items.push_back(WindowCommand::FindGateway);
  items.push_back(WindowCommand::About);
  return items;
}

std::string_view ConfigWindow::CommandText(WindowCommand command) const {
  switch (command) {
    case WindowCommand::FindGateway:
      return Text(TextId::FindGatewayItem, language_);
    case WindowCommand::About:
      return Text(TextId::AboutItem, language_);
    default:
      return {};  // the buttons carry their own texts
  }
}

void ConfigWindow::ShowMac(const GatewaySettings& settings) {
  const OwnChange own(*this);
  for (int i = 0; i < 6; ++i)
    view_.SetText(kMacEdit1 + i, MacText(settings.mac[static_cast<std::size_t>(i)]));
}

void ConfigWindow::ShowNetwork(const GatewaySettings& settings) {
  const OwnChange own(*this);
  shown_.ipAddress = settings.ipAddress;
  shown_.subnetMask = settings.subnetMask;
  shown_.gatewayAddress = settings.gatewayAddress;
  shown_.serverIpAddress = settings.serverIpAddress;
  shown_.serverPort = settings.serverPort;
  view_.SetAddress(kIpAddressCtrl, settings.ipAddress);
  view_.SetAddress(kSubnetMaskCtrl, settings.subnetMask);
  view_.SetAddress(kGatewayAddressCtrl, settings.gatewayAddress);
  view_.SetAddress(kServerIpAddressCtrl, settings.serverIpAddress);
  view_.SetText(kServerPortEdit, std::to_string(settings.serverPort));
}

void ConfigWindow::ShowSerial(const GatewaySettings& settings) {
  const OwnChange own(*this);
  ChooseValueOrAdd(kBaudRateList, settings.baudRate, BaudRateText(settings.baudRate));
  ChooseValueOrAdd(kTimeoutList, settings.timeoutMs, TimeoutText(settings.timeoutMs));
  // A code above 2 (the decoder keeps it) shows as odd, and what is shown is what is written.
  view_.Choose(kParityList, ShownParity(settings.parity));
  ChooseValueOrAdd(kRs485IdList, settings.rs485Id, std::to_string(settings.rs485Id));
  ChooseValueOrAdd(kMbtAduIdList, settings.mbtAduId, std::to_string(settings.mbtAduId));
}

void ConfigWindow::ShowResult(const ExchangeResult& result) {
  ShowEnd(result, {});
}

void ConfigWindow::ShowEnd(const ExchangeResult& result, const ExchangeCourse& course) {
  ResultWords words = DescribeResult(result, selectedPortName_, language_);
  const bool write = result.kind == ExchangeKind::Write;
  if (write && result.outcome == ExchangeOutcome::Done) {
    // The echo is what the unit holds now, and what the controls show: the box says where it
    // is not what was sent, setting by setting, instead of calling it a success.
    const std::vector<commissioning::FieldChange> differ =
        commissioning::DiffSettings(course.sent, course.reported);
    if (!differ.empty()) {
      words.message = Text(TextId::WindowEchoDiffers, language_);
      words.message += "\n";
      for (const commissioning::FieldChange& change : differ) {
        words.message +=
            "\n• " + FormatText(Text(TextId::WindowEchoDiffersLine, language_),
                                 {Text(FieldLabel(change.field), language_),
                                  ShownValue(change.field, course.sent),
                                  ShownValue(change.field, course.reported)});
      }
      words.icon = MessageIcon::Warning;
    }
  } else if (write && WriteMayHaveLanded(result)) {
    // Said first, where it cannot be missed: the network values may be live and unsaved.
    std::string accepted;
    for (const std::string& command : commissioning::AcceptedCommands(course.accepted))
      accepted += (accepted.empty() ? "" : ", ") + command;
    words.message = (course.accepted.empty()
                         ? std::string(Text(TextId::WindowWriteCutOffNothing, language_))
                         : FormatText(Text(TextId::WindowWriteCutOff, language_), {accepted})) +
                    "\n\n" + words.message;
    words.icon = MessageIcon::Warning;
  } else if (!write && result.outcome == ExchangeOutcome::Done && course.unfinishedWrite) {
    words.message += "\n\n";
    words.message += Text(TextId::WindowReadFoundUnfinished, language_);
    words.icon = MessageIcon::Warning;
  }
  std::string detail = words.hint.empty() ? words.detail : words.detail + "\n\n" + words.hint;
  if (write && course.recordFallback) {
    // Said with every write it concerns: another user's write of this unit would not see it.
    words.message += "\n\n";
    words.message += FormatText(Text(TextId::WindowRecordInUserFolder, language_),
                                {course.recordFallback->folder, course.recordFallback->why});
    if (words.icon == MessageIcon::Information)
      words.icon = MessageIcon::Warning;
  }
  // The box takes input while the exchange waits for it; the busy cursor would say otherwise.
  const bool busy = IsBusy();
  if (busy)
    view_.SetBusy(false);
  view_.ShowMessageBox(words.message, words.icon, detail);
  if (busy)
    view_.SetBusy(true);
}

}  // namespace velkorin
