#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/link.h"
#include "protocol/probe.h"
#include "settings/profile_store.h"
#include "window/config_window.h"
#include "window/window_view.h"

namespace velkorin {

// The configuration window as a native Win32 dialog, built from the dialog table. What it
// decides lives in `ConfigWindow`; this class moves text, selections and clicks across.
//
// An exchange runs on a worker thread. Its reports are posted to the window (a message of the
// WM_APP range) and the worker waits until the window has shown each, so the message order of
// the exchanges holds; meanwhile the window is disabled for input, keeps painting and shows the
// wait cursor. The window's own thread never touches the link during an exchange.
class Win32ConfigDialog final : public WindowView {
 public:
  // `requestedPort`, when not empty, is selected over the stored port. `store` must outlive the
  // window. Every text is shown in `language`.
  Win32ConfigDialog(ProfileStore& store, std::vector<std::string> portNames,
                    std::unique_ptr<Link> link, std::string requestedPort,
                    std::wstring applicationName, Language language = Language::Korean);
  ~Win32ConfigDialog() override;
  Win32ConfigDialog(const Win32ConfigDialog&) = delete;
  Win32ConfigDialog& operator=(const Win32ConfigDialog&) = delete;

  // Runs the window modally until it closes (start-up).
  void RunModal(HINSTANCE instance);
  // Creates the window without running it, for a caller that runs its own message loop (the
  // tests): each message goes through PreTranslate, then IsDialogMessageW.
  HWND Create(HINSTANCE instance);
  // The window's keyboard rules, ahead of the dialog manager: true when `message` is consumed.
  bool PreTranslate(const MSG& message);

  HWND Handle() const { return window_; }
  const ConfigWindow& Rules() const { return rules_; }
  bool AboutOpen() const { return aboutOpen_; }
  // Before the window opens: the port list is rebuilt with `discover` when it opens and whenever
  // a COM port arrives or goes (WM_DEVICECHANGE for the COM-port device interface).
  void FollowPorts(std::function<std::vector<PortEntry>()> discover) {
    discoverPorts_ = std::move(discover);
  }
  // Before the window opens: the context menu gets "find the gateway", which sends one MAC query
  // to every listed port but the console, each over its own link from `makeLink`, on a worker.
  void EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink) {
    makeProbeLink_ = std::move(makeLink);
  }
  // Writes are recorded until their save is accepted (see ConfigWindow::KeepUnfinishedWrites).
  void KeepUnfinishedWrites(UnfinishedWrites& record) { rules_.KeepUnfinishedWrites(record); }

  // WindowView.
  std::string Text(int id) const override;
  void SetText(int id, std::string_view text) override;
  void SetReadOnly(int id, bool readOnly) override;
  void LimitText(int id, int characters) override;
  void AddString(int id, std::string_view text) override;
  int Count(int id) const override;
  std::string String(int id, int index) const override;
  int Selected(int id) const override;
  void Select(int id, int index) override;
  void ClearList(int id) override;
  void SetEntryNote(int id, int index, std::string_view note) override;
  std::uint32_t Address(int id) const override;
  int FilledFields(int id) const override;
  void SetAddress(int id, std::uint32_t address) override;
  void SetBusy(bool busy) override;
  void ShowMessageBox(std::string_view text, MessageIcon icon, std::string_view detail) override;
  bool AskYesNo(std::string_view text) override;

  // Every message box goes through here: MessageBoxW unless a test answers in its place.
  using MessageBoxFunction =
      std::function<int(HWND, const std::wstring& text, const std::wstring& title, UINT flags)>;
  static MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

 private:
  void WidenPortList(const std::wstring& shown);
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnCommand(WPARAM wParam);
  // The port list's tooltip asks for its text: the chosen port's whole name and note.
  INT_PTR OnPortTip(NMHDR* header);
  void OnInitDialog();
  void StartExchange(ExchangeJob job);
  void OnExchangeDone();
  void Close();
  void ShowAbout();
  WORD BoxLanguage() const;
  bool IsOwnWindow(HWND window) const;
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  void StartFollowingPorts();
  void RebuildPortList();
  void ShowContextMenu(LPARAM where);
  void StartScan();
  void OnScanDone();

  std::unique_ptr<Link> link_;
  ConfigWindow rules_;
  std::wstring applicationName_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  bool modal_ = false;
  bool aboutOpen_ = false;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND focusBeforeBusy_ = nullptr;
  bool busy_ = false;
  std::thread worker_;
  ExchangeJob job_;
  std::function<std::vector<PortEntry>()> discoverPorts_;
  std::function<std::unique_ptr<Link>()> makeProbeLink_;
  std::vector<ProbeResult> scanResults_;
  HDEVNOTIFY deviceNotification_ = nullptr;
  HWND portTip_ = nullptr;               // the port list's tooltip: the chosen entry's note
  std::vector<std::wstring> portNotes_;  // by entry
  std::wstring shownNote_;               // what the tooltip points at while it shows
};

// The messages the worker posts to the window.
inline constexpr UINT kExchangeReportMessage = WM_APP + 1;  // lParam: the report to run
inline constexpr UINT kExchangeDoneMessage = WM_APP + 2;
inline constexpr UINT kScanDoneMessage = WM_APP + 3;
// Devices come and go in bursts (a hub, a driver binding); the list is rebuilt once they settle.
inline constexpr UINT_PTR kPortsChangedTimer = 1;

}  // namespace velkorin
