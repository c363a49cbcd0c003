#include "window/config_window.h"

#include <algorithm>
#include <cstdio>

#include "text/result_words.h"
#include "settings/settings.h"
#include "window/control_values.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

constexpr std::size_t kBaudSuffixLength = 4;     // " BPS"
constexpr std::size_t kTimeoutSuffixLength = 5;  // " msec"
constexpr int kNumberedEntries = 255;            // "1" to "255" in the two station lists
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

void FillNumbers(WindowView& view, int id) {
  for (int n = 1; n <= kNumberedEntries; ++n)
    view.AddString(id, std::to_string(n));
}

// Filling from the stored settings: the matching entry, else the first one.
void SelectOrFirst(WindowView& view, int id, std::string_view text) {
  const int match = MatchingEntry(view, id, text);
  view.Select(id, match >= 0 ? match : (view.Count(id) > 0 ? 0 : -1));
}

// Showing what the gateway reported: the entry that is exactly the value; a value the list does
// not offer is added to it and selected, so that a write sends back what the gateway had.
void SelectOrAdd(WindowView& view, int id, const std::string& text) {
  for (int i = 0; i < view.Count(id); ++i) {
    if (SameLetters(view.String(id, i), text)) {
      view.Select(id, i);
      return;
    }
  }
  view.AddString(id, text);
  view.Select(id, view.Count(id) - 1);
}

// A list whose value is its entry's place: the place for the entries the window offers, the
// number written in an entry added for a value the gateway reported.
std::uint32_t IndexedValue(const WindowView& view, int id, int offered, int offset) {
  const int index = view.Selected(id);
  if (index >= offered)
    return static_cast<std::uint32_t>(LeadingNumber(view.Text(id)));
  return static_cast<std::uint32_t>(index + offset);
}

}  // namespace

bool IsKeyConsumed(WindowKey key) {
  return key == WindowKey::Enter;
}

bool MacCharacterPasses(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f') ||
         c == U'\b';
}

int MatchingEntry(const WindowView& view, int id, std::string_view text) {
  int prefix = -1;
  for (int i = 0; i < view.Count(id); ++i) {
    const std::string entry = view.String(id, i);
    if (SameLetters(entry, text))
      return i;
    if (prefix < 0 && entry.size() >= text.size() &&
        SameLetters(std::string_view(entry).substr(0, text.size()), text)) {
      prefix = i;
    }
  }
  return prefix;
}

ConfigWindow::ConfigWindow(WindowView& view, ProfileStore& store,
                           std::vector<std::string> portNames, std::string requestedPort)
    : view_(view),
      store_(store),
      portNames_(std::move(portNames)),
      requestedPort_(std::move(requestedPort)) {}

void ConfigWindow::FillControls() {
  LoadSettings(store_, selectedPortName_, settings_);
  if (!requestedPort_.empty())
    selectedPortName_ = requestedPort_;

  for (std::size_t i = 0; i < portNames_.size(); ++i) {
    view_.AddString(kPortList, portNames_[i]);
    if (IsConsole(portNames_[i]))
      view_.SetEntryNote(kPortList, static_cast<int>(i), Text(TextId::PortNoteConsole, language_));
  }
  // A port saved last time that is not here now (an adapter unplugged, a terminal gone) stays
  // the choice: listed as not connected, selected, saved again on the way out, and taken when
  // it appears. Only a port that was saved: the default name is no one's choice.
  const bool saved = !store_.GetText(kSettingsSection, "Port", "").empty();
  if (requestedPort_.empty() && saved && !selectedPortName_.empty() &&
      MatchingEntry(view_, kPortList, selectedPortName_) < 0) {
    view_.Select(kPortList, AddAbsentPort(selectedPortName_));
  } else {
    // A port given on the command line was named by a person; a stored one may be the default.
    SelectPortOrFirst(selectedPortName_,
                      !requestedPort_.empty() && SameLetters(requestedPort_, selectedPortName_));
  }

  // The stored MAC is not shown: only a gateway's own answer fills these.
  for (int i = 0; i < 6; ++i) {
    view_.SetReadOnly(kMacEdit1 + i, true);
    view_.LimitText(kMacEdit1 + i, 2);
    view_.SetText(kMacEdit1 + i, "");
  }

  view_.SetAddress(kIpAddressCtrl, settings_.ipAddress);
  view_.SetAddress(kSubnetMaskCtrl, settings_.subnetMask);
  view_.SetAddress(kGatewayAddressCtrl, settings_.gatewayAddress);
  view_.SetAddress(kServerIpAddressCtrl, settings_.serverIpAddress);

  view_.SetText(kServerPortEdit, std::to_string(settings_.serverPort));
  view_.SetReadOnly(kServerPortEdit, false);

  FillNumbers(view_, kMbtAduIdList);
  SelectOrFirst(view_, kMbtAduIdList, std::to_string(settings_.mbtAduId));

  for (std::uint32_t rate : kBaudRates)
    view_.AddString(kBaudRateList, BaudRateText(rate));
  SelectOrFirst(view_, kBaudRateList, BaudRateText(settings_.baudRate));

  for (std::uint16_t timeout : kTimeouts)
    view_.AddString(kTimeoutList, TimeoutText(timeout));
  SelectOrFirst(view_, kTimeoutList, TimeoutText(settings_.timeoutMs));

  for (std::string_view name : kParityEntries)
    view_.AddString(kParityList, name);
  if (settings_.parity >= kParityEntries.size())
    settings_.parity = kParityEntries.size() - 1;
  view_.Select(kParityList, settings_.parity);

  FillNumbers(view_, kRs485IdList);
  SelectOrFirst(view_, kRs485IdList, std::to_string(settings_.rs485Id));
}

bool ConfigWindow::IsConsole(std::string_view name) const {
  return std::any_of(consolePorts_.begin(), consolePorts_.end(),
                     [&](const std::string& console) { return console == name; });
}

// Select-or-first that never lands on the console by itself: a stored or prefix match on it is
// passed over for the first other port, and with no other port nothing is selected.
void ConfigWindow::SelectPortOrFirst(std::string_view name, bool consoleAllowed) {
  const int match = name.empty() ? -1 : MatchingEntry(view_, kPortList, name);
  if (match >= 0 && (consoleAllowed || !IsConsole(view_.String(kPortList, match)))) {
    view_.Select(kPortList, match);
    return;
  }
  for (int i = 0; i < view_.Count(kPortList); ++i) {
    if (!IsConsole(view_.String(kPortList, i))) {
      view_.Select(kPortList, i);
      return;
    }
  }
  view_.Select(kPortList, -1);
}

int ConfigWindow::AddAbsentPort(const std::string& name) {
  const int index = view_.Count(kPortList);
  view_.AddString(kPortList, name);
  view_.SetEntryNote(kPortList, index, Text(TextId::PortNoteAbsent, language_));
  return index;
}

void ConfigWindow::PortsChanged(const std::vector<PortEntry>& entries) {
  std::string chosen = view_.Text(kPortList);
  consolePorts_.clear();
  for (const PortEntry& entry : entries) {
    if (entry.console)
      consolePorts_.push_back(entry.name);
  }
  view_.ClearList(kPortList);
  int chosenIndex = -1;
  for (const PortEntry& entry : entries) {
    const int index = view_.Count(kPortList);
    view_.AddString(kPortList, entry.name);
    std::string note = entry.note;
    if (entry.console)
      note = note.empty() ? std::string(Text(TextId::PortNoteConsole, language_))
                          : note + " - " + std::string(Text(TextId::PortNoteConsole, language_));
    if (!note.empty())
      view_.SetEntryNote(kPortList, index, note);
    if (chosenIndex < 0 && !chosen.empty() && SameLetters(entry.name, chosen))
      chosenIndex = index;
  }
  if (chosenIndex < 0 && !chosen.empty())
    chosenIndex = AddAbsentPort(chosen);
  // The person's choice stands, the console included: it was chosen by hand or by name.
  if (chosenIndex >= 0)
    view_.Select(kPortList, chosenIndex);
  else
    SelectPortOrFirst({}, false);
}

void ConfigWindow::ControlsToSettings() {
  selectedPortName_ = view_.Text(kPortList);
  for (int i = 0; i < 6; ++i)
    settings_.mac[static_cast<std::size_t>(i)] = MacByteFromText(view_.Text(kMacEdit1 + i));
  std::uint32_t* const targets[] = {&settings_.ipAddress, &settings_.subnetMask,
                                    &settings_.gatewayAddress, &settings_.serverIpAddress};
  for (std::size_t i = 0; i < kAddressIds.size(); ++i) {
    // A blank control keeps what the record holds; a partly filled one counts its empty fields
    // as 0.
    if (view_.FilledFields(kAddressIds[i]) != 0)
      *targets[i] = view_.Address(kAddressIds[i]);
  }
  if (const auto port = ServerPortFromText(view_.Text(kServerPortEdit)))
    settings_.serverPort = *port;
  settings_.mbtAduId =
      static_cast<std::uint8_t>(IndexedValue(view_, kMbtAduIdList, kNumberedEntries, 1));
  settings_.baudRate = NumberBeforeSuffix(view_.Text(kBaudRateList), kBaudSuffixLength);
  settings_.timeoutMs = static_cast<std::uint16_t>(
      NumberBeforeSuffix(view_.Text(kTimeoutList), kTimeoutSuffixLength));
  // No parity chosen means none, not code 255.
  settings_.parity = static_cast<std::uint8_t>(std::max(view_.Selected(kParityList), 0));
  settings_.rs485Id =
      static_cast<std::uint8_t>(IndexedValue(view_, kRs485IdList, kNumberedEntries, 1));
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
  selectedPortName_ = view_.Text(kPortList);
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
      question += DescribeAddressFinding(f, settings_, language_) + "\n";
    question += "\n";
    question += Text(TextId::WriteAnyway, language_);
    if (!view_.AskYesNo(question))
      return std::nullopt;
  }
  return Begin(true);
}

namespace {

// Only called for contiguous masks: the checks leave the subnet tests out for the others.
int PrefixLength(std::uint32_t mask) {
  int bits = 0;
  while (bits < 32 && (mask & (0x80000000u >> bits)) != 0)
    ++bits;
  return bits;
}

}  // namespace

std::string DescribeAddressFinding(const AddressFinding& finding, const GatewaySettings& settings,
                                   Language language) {
  const std::string address = FormatDottedQuad(finding.address);
  // Appended rather than "/" + ...: GCC 12 warns falsely about that operator+ at -O3.
  std::string prefix(1, '/');
  prefix += std::to_string(PrefixLength(finding.mask));
  switch (finding.kind) {
    case AddressFindingKind::NonContiguousMask:
      return FormatText(Text(TextId::FindingNonContiguousMask, language),
                        {FormatDottedQuad(finding.mask)});
    case AddressFindingKind::IpIsNetworkAddress:
      return FormatText(Text(TextId::FindingIpIsNetwork, language),
                        {address, FormatDottedQuad(finding.address & finding.mask) + prefix});
    case AddressFindingKind::IpIsBroadcastAddress:
      return FormatText(Text(TextId::FindingIpIsBroadcast, language),
                        {address, FormatDottedQuad(finding.address & finding.mask) + prefix});
    case AddressFindingKind::GatewayOutsideSubnet:
      return FormatText(Text(TextId::FindingGatewayOutside, language),
                        {address, FormatDottedQuad(settings.ipAddress) + prefix});
    case AddressFindingKind::ServerAtOwnIp:
      return FormatText(Text(TextId::FindingServerAtOwnIp, language), {address});
    case AddressFindingKind::IpNotUsable:
      return FormatText(Text(TextId::FindingIpNotUsable, language), {address});
    case AddressFindingKind::MaskZero:
      return std::string(Text(TextId::FindingMaskZero, language));
    case AddressFindingKind::ServerNotUsable:
      return FormatText(Text(TextId::FindingServerUnusable, language), {address});
    case AddressFindingKind::GatewayIsOwnIp:
      return FormatText(Text(TextId::FindingGatewayIsOwnIp, language), {address});
  }
  return {};
}

std::optional<ExchangeJob> ConfigWindow::Begin(bool write) {
  state_ = WindowState::Exchanging;
  view_.SetBusy(true);
  return ExchangeJob{write, selectedPortName_, settings_, {}, write ? record_ : nullptr};
}

namespace {

// Records the write by the MAC that its ":O" answers with, after that answer and before ":Y" is
// sent. A record that cannot be written stops the write there: ":Y" is refused as not sent.
class RecordingWrite : public ExchangeView, public Link {
 public:
  RecordingWrite(ExchangeView& reports, Link& link, UnfinishedWrites& record, std::string port)
      : reports_(reports), link_(link), record_(record), port_(std::move(port)) {}

  void ShowMac(const GatewaySettings& settings) override {
    mac_ = FormatMac(settings);
    before_ = record_.IsUnfinished(mac_);
    refused_ = !record_.Begin(mac_, port_);
    reports_.ShowMac(settings);
  }
  void ShowNetwork(const GatewaySettings& settings) override { reports_.ShowNetwork(settings); }
  void ShowSerial(const GatewaySettings& settings) override { reports_.ShowSerial(settings); }
  void ShowResult(const ExchangeResult& result) override { reports_.ShowResult(result); }

  bool Open(const std::string& portName, std::uint32_t speed) override {
    return link_.Open(portName, speed);
  }
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) override {
    if (refused_)
      return false;
    return link_.Write(data, length, drainLimitMs);
  }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) override {
    return link_.Read(buffer, count, firstByteLimitMs);
  }
  void Close() override { link_.Close(); }
  bool IsOpen() const override { return link_.IsOpen(); }
  LinkError LastError() const override {
    if (refused_)
      return {0, "the record of unfinished writes could not be written: " + record_.LastError(),
              LinkFault::Other};
    return link_.LastError();
  }

  // After the exchange: cleared once saved, and when nothing can have landed (unless an earlier
  // write of the unit is still unfinished).
  void Settle(const ExchangeResult& result) {
    if (mac_.empty() || refused_)
      return;
    if (result.outcome == ExchangeOutcome::Done || (!WriteMayHaveLanded(result) && !before_))
      record_.Finish(mac_);
  }

 private:
  ExchangeView& reports_;
  Link& link_;
  UnfinishedWrites& record_;
  std::string port_;
  std::string mac_;
  bool before_ = false;
  bool refused_ = false;
};

}  // namespace

void ConfigWindow::RunJob(ExchangeJob& job, Link& link, ExchangeView& reports) {
  if (!job.write) {
    job.result = RunReadExchange(link, job.portName, job.settings, reports);
    return;
  }
  if (job.record == nullptr) {
    job.result = RunWriteExchange(link, job.portName, job.settings, reports);
    return;
  }
  RecordingWrite recording(reports, link, *job.record, job.portName);
  job.result = RunWriteExchange(recording, job.portName, job.settings, recording);
  recording.Settle(job.result);
}

bool ConfigWindow::FinishExchange(const ExchangeJob& job) {
  settings_ = job.settings;
  if (job.result.outcome == ExchangeOutcome::Done)
    valuesFromGateway_ = true;
  view_.SetBusy(false);
  const bool closeNow = state_ == WindowState::CloseAfterExchange;
  state_ = WindowState::Idle;
  return closeNow;
}

std::optional<std::vector<std::string>> ConfigWindow::BeginScan() {
  if (state_ != WindowState::Idle)
    return std::nullopt;
  std::vector<std::string> ports;
  for (int i = 0; i < view_.Count(kPortList); ++i) {
    std::string name = view_.String(kPortList, i);
    if (!IsConsole(name))
      ports.push_back(std::move(name));
  }
  state_ = WindowState::Exchanging;
  view_.SetBusy(true);
  return ports;
}

bool ConfigWindow::FinishScan(const std::vector<ProbeResult>& results) {
  view_.SetBusy(false);
  const bool closeNow = state_ == WindowState::CloseAfterExchange;
  state_ = WindowState::Idle;
  if (closeNow)
    return true;
  for (const ProbeResult& result : results) {
    if (result.status != ProbeStatus::Gateway)
      continue;
    // The list may have been rebuilt meanwhile: select by name.
    for (int i = 0; i < view_.Count(kPortList); ++i) {
      if (view_.String(kPortList, i) == result.portName) {
        view_.Select(kPortList, i);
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

void ConfigWindow::OnDestroy(Link& link) {
  if (state_ == WindowState::Closed)
    return;
  ControlsToSettings();
  SaveSettings(store_, selectedPortName_, settings_);
  if (link.IsOpen())
    link.Close();
  state_ = WindowState::Closed;
}

void ConfigWindow::ShowMac(const GatewaySettings& settings) {
  for (int i = 0; i < 6; ++i)
    view_.SetText(kMacEdit1 + i, MacText(settings.mac[static_cast<std::size_t>(i)]));
}

void ConfigWindow::ShowNetwork(const GatewaySettings& settings) {
  view_.SetAddress(kIpAddressCtrl, settings.ipAddress);
  view_.SetAddress(kSubnetMaskCtrl, settings.subnetMask);
  view_.SetAddress(kGatewayAddressCtrl, settings.gatewayAddress);
  view_.SetAddress(kServerIpAddressCtrl, settings.serverIpAddress);
  view_.SetText(kServerPortEdit, std::to_string(settings.serverPort));
}

void ConfigWindow::ShowSerial(const GatewaySettings& settings) {
  SelectOrAdd(view_, kBaudRateList, BaudRateText(settings.baudRate));
  SelectOrAdd(view_, kTimeoutList, TimeoutText(settings.timeoutMs));
  // The decoder already holds a parity above 2 at 2 (odd).
  if (settings.parity < kParityEntries.size())
    view_.Select(kParityList, settings.parity);
  SelectOrAdd(view_, kRs485IdList, std::to_string(settings.rs485Id));
  SelectOrAdd(view_, kMbtAduIdList, std::to_string(settings.mbtAduId));
}

void ConfigWindow::ShowResult(const ExchangeResult& result) {
  const ResultWords words = DescribeResult(result, selectedPortName_, language_);
  const std::string detail =
      words.hint.empty() ? words.detail : words.detail + "\n\n" + words.hint;
  // The box takes input while the exchange waits for it; the busy cursor would say otherwise.
  const bool busy = IsBusy();
  if (busy)
    view_.SetBusy(false);
  view_.ShowMessageBox(words.message, words.icon, detail);
  if (busy)
    view_.SetBusy(true);
}

}  // namespace velkorin
