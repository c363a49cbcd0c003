#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/address_checks.h"
#include "protocol/exchange.h"
#include "gateway/gateway_settings.h"
#include "gateway/values.h"
#include "protocol/link.h"
#include "protocol/probe.h"
#include "text/result_words.h"
#include "text/text_catalog.h"
#include "settings/profile_store.h"
#include "settings/unfinished_writes.h"
#include "window/port_list_rules.h"
#include "window/window_view.h"

namespace velkorin {

// The parity list's entries, in code order; the speeds and time-outs are the gateway's own
// (gateway/values.h).
inline constexpr std::array<std::string_view, 3> kParityEntries{"None Parity", "Even Parity",
                                                                "Odd Parity"};

// Where the window stands. Closing is one state: asked for during an exchange it waits for the
// exchange's end; the settings are saved once, on the way to Closed.
enum class WindowState { Idle, Exchanging, CloseAfterExchange, Closed };

// One exchange as the worker runs it: its own copy of the record, taken back when it ends.
struct ExchangeJob {
  bool write = false;
  std::string portName;
  GatewaySettings settings;
  ExchangeResult result;
  // A write is recorded here, by the MAC its ":O" answers with, before ":Y" goes, and cleared
  // once ":S" is accepted; null keeps no record.
  UnfinishedWrites* record = nullptr;
};

// The configuration window's decisions, without a toolkit: what its controls show, what they
// mean, when an exchange may start and what it shows, and saving on the way out. It talks to the
// window only through `WindowView`, on the window's own thread.
class ConfigWindow : public ExchangeView {
 public:
  // `requestedPort`, when not empty, is chosen over the stored port (given on the command line).
  // `store` and `view` must outlive this object.
  ConfigWindow(WindowView& view, ProfileStore& store, std::vector<std::string> portNames,
               std::string requestedPort = {});

  // Loads the settings and fills every control.
  void FillControls();

  // The record of unfinished writes the command line keeps too: a write cut off before its save
  // is then finished by the next write of that unit, from either. Must outlive the window.
  void KeepUnfinishedWrites(UnfinishedWrites& record) { record_ = &record; }

  // The ports the kernel console writes to. Set before FillControls: such a port is selected
  // only when it was asked for by name on the command line or is chosen by hand.
  void SetConsolePorts(std::vector<std::string> names) { consolePorts_ = std::move(names); }
  // Discovery found `entries`: the list is rebuilt from them. The chosen port stays chosen; when
  // it is gone it stays in the list, marked absent, so the choice never changes under a person's
  // hand. With nothing chosen, the first port that is not the console is.
  void PortsChanged(const std::vector<PortEntry>& entries);
  // Copies the controls into the record and the port list's text into the chosen port name.
  void ControlsToSettings();
  // True when the four addresses are complete and the server port is usable; otherwise shows
  // the message of the first input that is not.
  bool ValidateAddressInputs();

  // The buttons: the job for the worker, or nothing when no exchange may start (one runs
  // already, the window is closing, or an input was refused and its message shown). Before a
  // write, values the gateway would take but that cannot work on a network (see CheckAddresses)
  // are named in a question, and only Yes goes on. The window
  // is busy from here until FinishExchange.
  std::optional<ExchangeJob> BeginRead();
  std::optional<ExchangeJob> BeginWrite();
  // On the worker: runs the job over `link`, reporting through `reports`, which must bring each
  // report to the window's thread and wait until it has been shown.
  static void RunJob(ExchangeJob& job, Link& link, ExchangeView& reports);
  // Back on the window's thread. True when a close was asked for meanwhile and should go ahead.
  bool FinishExchange(const ExchangeJob& job);

  // Finding the gateway: the ports to probe (the listed ones that are not the console), or
  // nothing when no scan may start; the window is busy from here until FinishScan, which selects
  // the first port where a gateway answered and shows its MAC, or says that none did. True when a
  // close was asked for meanwhile and should go ahead.
  std::optional<std::vector<std::string>> BeginScan();
  bool FinishScan(const std::vector<ProbeResult>& results);

  // A way out (Escape, the exit button, the close box, a termination signal): true when the
  // window may close now; during an exchange false, and the close waits for its end.
  bool RequestClose();
  // The window is going: copy the controls, save, close the link if still open. Only once.
  void OnDestroy(Link& link);

  WindowState State() const { return state_; }
  bool IsBusy() const {
    return state_ == WindowState::Exchanging || state_ == WindowState::CloseAfterExchange;
  }
  const GatewaySettings& Settings() const { return settings_; }
  const std::string& SelectedPortName() const { return selectedPortName_; }
  // The window opens again (Qt may show a closed dialog a second time).
  void Reopen() { state_ = WindowState::Idle; }

  // ExchangeView, on the window's thread.
  void ShowMac(const GatewaySettings& settings) override;
  void ShowNetwork(const GatewaySettings& settings) override;
  void ShowSerial(const GatewaySettings& settings) override;
  void ShowResult(const ExchangeResult& result) override;

  // The language of every text the window shows from here on; Korean until set.
  void SetLanguage(Language language) { language_ = language; }
  Language TextLanguage() const { return language_; }


 private:
  std::optional<ExchangeJob> Begin(bool write);
  bool IsConsole(std::string_view name) const;
  void SelectPortOrFirst(std::string_view name, bool consoleAllowed);
  // Lists `name`, which is not plugged in, marked so; returns its index.
  int AddAbsentPort(const std::string& name);

  WindowView& view_;
  ProfileStore& store_;
  UnfinishedWrites* record_ = nullptr;
  std::vector<std::string> portNames_;
  std::string requestedPort_;
  GatewaySettings settings_;
  std::string selectedPortName_;
  WindowState state_ = WindowState::Idle;
  std::vector<std::string> consolePorts_;
  Language language_ = Language::Korean;
  // A read (or a write) has come back from a gateway in this run: the controls hold its values.
  bool valuesFromGateway_ = false;
};

// The rules of the keyboard, for every window, in the window's terms: each toolkit says which
// key it has, the rules say what becomes of it.
enum class WindowKey { Enter, Other };
// Enter never presses a button and never ends the window.
bool IsKeyConsumed(WindowKey key);
// A character typed into a MAC edit reaches it only when it is a hexadecimal digit or Backspace.
bool MacCharacterPasses(char32_t character);

// The list entry for `text`: the one that is exactly it (letter case ignored), else the first that
// begins with it, else -1. Preferring the exact match keeps a stored COM1 from picking COM10 when
// COM10 comes first.
int MatchingEntry(const WindowView& view, int id, std::string_view text);

// One finding of the address checks as a sentence in `language`, the addresses written out
// (the subnet as network/prefix, the IP's own subnet as IP/prefix).
std::string DescribeAddressFinding(const AddressFinding& finding, const GatewaySettings& settings,
                                   Language language);

}  // namespace velkorin
