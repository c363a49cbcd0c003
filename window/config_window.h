#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/address_checks.h"
#include "gateway/gateway_settings.h"
#include "gateway/values.h"
#include "protocol/exchange.h"
#include "protocol/link.h"
#include "protocol/probe.h"
#include "settings/settings_store.h"
#include "settings/unfinished_writes.h"
#include "text/result_words.h"
#include "text/text_catalog.h"
#include "window/exchange_runner.h"
#include "window/port_entries.h"
#include "window/window_view.h"

namespace velkorin {

// The parity list's entries, in code order; the speeds and time-outs are the gateway's own
// (gateway/values.h).
inline constexpr std::array<std::string_view, 3> kParityEntries{"None Parity", "Even Parity",
                                                                "Odd Parity"};

// The value of the port list's last entry, which asks for a port behind a device server (the
// ports' own entries have 0).
inline constexpr std::uint32_t kAskForNetworkPort = 1;

// What a person can ask of the window: its buttons, its menus' items and its ways out.
enum class WindowCommand { Read, Write, FindGateway, About, Close };

// The keys the window's rules decide about, in the window's terms: each toolkit says which key
// it has, the rules say what becomes of it.
// Enter in a drop-down list that is open is the list's own: it closes the list with its choice.
enum class WindowKey { Enter, EnterInOpenList, F1, Other };

// Where the window stands. Closing is one state: asked for during an exchange it waits for the
// exchange's end; the settings are saved once, on the way to Closed.
enum class WindowState { Idle, Exchanging, CloseAfterExchange, Closed };

// What the window learns of an exchange besides its result: what a write sent, which write
// commands the gateway took, and whether the unit that answered has a write cut off before its
// save. The worker fills it in; the window reads it at the exchange's end.
struct ExchangeCourse {
  GatewaySettings sent;
  GatewaySettings reported;      // the record as the exchange left it: a write's echo
  std::string accepted;          // the letters of the write commands the gateway took: "YZS"
  bool unfinishedWrite = false;  // the record names the unit that answered
  // The write's record had to go to the user's own place: where, and why.
  std::optional<UnfinishedWrites::Fallback> recordFallback;
};

// One exchange as the worker runs it: its own copy of the record, taken back when it ends.
struct ExchangeJob {
  bool write = false;
  std::string portName;
  GatewaySettings settings;
  ExchangeResult result;
  // A write is recorded here, by the MAC its ":O" answers with, before ":Y" goes, and cleared
  // once ":S" is accepted; a read asks it about the unit that answered. Null keeps no record.
  UnfinishedWrites* record = nullptr;
  ExchangeCourse course;
};

// Where a window's exchange reports: the blocks as they come, and the end with its course.
class WindowReports : public ExchangeView {
 public:
  virtual void ShowEnd(const ExchangeResult& result, const ExchangeCourse& course) = 0;
};

// The configuration window's decisions, without a toolkit: what its controls show, what they
// mean, when an exchange may start and what it shows, and saving on the way out. It talks to the
// window only through `WindowView`, on the window's own thread.
class ConfigWindow : public WindowReports {
 public:
  // `requestedPort`, when not empty, is chosen over the stored port (given on the command line).
  // `store` and `view` must outlive this object.
  ConfigWindow(WindowView& view, SettingsStore& store, std::vector<std::string> portNames,
               std::string requestedPort = {});

  ~ConfigWindow() override;

  // Loads the settings and fills every control.
  void FillControls();

  // Exchanges run on a worker over `link`, their reports brought to the window's thread with
  // `post`. Set before the window opens; `link` must outlive this object. Without it the buttons
  // start nothing.
  void RunExchangesOn(Link& link, PostToWindow post);
  // Puts "find the gateway" in the context menu: every listed port but the console gets one MAC
  // query, each over its own link from `makeLink`.
  void EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink);

  // What the window does for a button, a menu item or a way out (Escape, the exit button, the
  // close box, a termination signal). An exchange or a search runs on the worker and the window
  // is busy until it ends; About opens only while nothing runs; a close asked for meanwhile
  // happens when it ends.
  void Command(WindowCommand command);
  // A key pressed in the window: true when the rules took it. Enter never presses a button and
  // never ends the window; F1 opens About.
  bool OnKey(WindowKey key);
  // The context menu as it stands: nothing while busy, else "find the gateway" where it is
  // enabled, then About.
  std::vector<WindowCommand> ContextMenu() const;
  // A menu item's text, in the window's language.
  std::string_view CommandText(WindowCommand command) const;
  // The window is going: its worker is waited for and reports it has not shown are dropped.
  // Called before the controls go.
  void StopExchanges();

  // The entries the window has given a list, as the list holds them.
  const std::vector<ListEntry>& Entries(int id) const;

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
  // The port list's choice changed by the person's hand. The list's last entry asks for a port
  // behind a serial device server: the name typed is checked as --port is, added to the list
  // (which keeps it, across refreshes and, once saved, across runs) and chosen; a refusal or a
  // cancel gives the choice back.
  void OnPortChosen();
  // Copies the controls into the record and the port list's text into the chosen port name.
  void ControlsToSettings();
  // A person changed a control: the window's state takes it in. Each toolkit calls it on its
  // controls' change notifications; the rules take their own changes in once they are done. The
  // state, not the controls, is what a close saves: controls being torn down (a list whose popup
  // a session's end closed first) would save values nobody chose.
  void ControlEdited();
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
  static void RunJob(ExchangeJob& job, Link& link, WindowReports& reports);
  // Back on the window's thread. True when a close was asked for meanwhile and should go ahead.
  bool FinishExchange(const ExchangeJob& job);

  // Finding the gateway: the ports to probe (the listed ones that are not the console), or
  // nothing when no scan may start; the window is busy from here until FinishScan, which selects
  // the first port where a gateway answered and shows its MAC, or says that none did. True when a
  // close was asked for meanwhile and should go ahead.
  std::optional<std::vector<std::string>> BeginScan();
  bool FinishScan(const std::vector<ProbeResult>& results);

  // A way out: true when the window may close now; during an exchange false, and the close
  // waits for its end.
  bool RequestClose();
  // The window is going: save the state it holds, close the link if still open. Only once.
  void OnDestroy();

  WindowState State() const { return state_; }
  bool AboutOpen() const { return aboutOpen_; }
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
  // The end's box: the result's words, or what the course adds to them (an echo that differs
  // from what was sent, a write cut off after the gateway took a write command, a unit read with
  // a write left unfinished).
  void ShowEnd(const ExchangeResult& result, const ExchangeCourse& course) override;

  // The language of every text the window shows from here on; Korean until set.
  void SetLanguage(Language language) { language_ = language; }
  Language TextLanguage() const { return language_; }


 private:
  // The rules change controls themselves within one of these; the state takes the controls in
  // once the outermost ends.
  class OwnChange {
   public:
    explicit OwnChange(ConfigWindow& window) : window_(window) { ++window_.ownChanges_; }
    ~OwnChange();
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

   private:
    ConfigWindow& window_;
  };

  // Work on the worker (an exchange or a search) begins: the window is busy until EndWork, which
  // says whether a close was asked for meanwhile.
  void BeginWork();
  bool EndWork();
  std::optional<ExchangeJob> Begin(bool write);
  void StartJob(ExchangeJob job);
  void StartScan();
  void ShowAboutBox();
  bool IsConsole(std::string_view name) const;
  void SelectPortOrFirst(std::string_view name, bool consoleAllowed);
  // Lists `name`, which is not plugged in, marked so; returns its index.
  int AddAbsentPort(const std::string& name);
  void KeepNetworkPort(const std::string& name);
  void SetPortList(std::vector<ListEntry> ports);
  static int MatchingEntryExactly(const std::vector<ListEntry>& entries, std::string_view name);
  // The chosen port's name; while the asking entry is chosen, the port chosen before it.
  std::string ChosenPort() const;
  // The list's entries, given to the window too.
  void SetList(int id, std::vector<ListEntry> entries);
  // The chosen entry, or none; its text and value, empty and 0 with none chosen.
  const ListEntry* ChosenEntry(int id) const;
  std::string ChosenText(int id) const;
  std::uint32_t ChosenValue(int id) const;
  // The index of the entry holding `value`, or -1.
  int EntryOfValue(int id, std::uint32_t value) const;
  // Filling from the stored settings: the entry of `value`, else the first one.
  void ChooseValueOrFirst(int id, std::uint32_t value);
  // Showing what the gateway reported: the entry of `value`; a value the list does not offer is
  // added to it as `text` and chosen, so that a write sends back what the gateway had.
  void ChooseValueOrAdd(int id, std::uint32_t value, std::string text);

  WindowView& view_;
  SettingsStore& store_;
  std::map<int, std::vector<ListEntry>> lists_;
  Link* link_ = nullptr;
  std::unique_ptr<ExchangeRunner> runner_;
  std::function<std::unique_ptr<Link>()> makeProbeLink_;
  ExchangeJob job_;                       // the worker's while it runs
  std::vector<ProbeResult> scanResults_;  // likewise
  bool aboutOpen_ = false;
  UnfinishedWrites* record_ = nullptr;
  std::vector<std::string> portNames_;
  std::string requestedPort_;
  // The ports behind device servers the list keeps (named, saved or typed), and the port chosen
  // before the asking entry was.
  std::vector<std::string> networkPorts_;
  std::string portBeforeAsking_;
  GatewaySettings settings_;
  // The record the controls were last filled from: the stored settings, then what a gateway
  // reported. A blank address or an unusable server port falls back on it.
  GatewaySettings shown_;
  std::string selectedPortName_;
  WindowState state_ = WindowState::Idle;
  std::vector<std::string> consolePorts_;
  Language language_ = Language::Korean;
  // A read (or a write) has come back from a gateway in this run: the controls hold its values.
  bool valuesFromGateway_ = false;
  int ownChanges_ = 0;
};

// A character typed into a MAC edit reaches it only when it is a hexadecimal digit or Backspace.
bool MacCharacterPasses(char32_t character);

// The list entry for `text`: the one that is exactly it (letter case ignored), else the first that
// begins with it, else -1. Preferring the exact match keeps a stored COM1 from picking COM10 when
// COM10 comes first.
int MatchingEntry(const std::vector<ListEntry>& entries, std::string_view text);

}  // namespace velkorin
