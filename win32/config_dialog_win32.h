#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/link.h"
#include "settings/settings_store.h"
#include "window/config_window.h"
#include "window/window_view.h"

namespace velkorin {

// The configuration window as a native Win32 dialog, built from the dialog table. What it
// decides lives in `ConfigWindow`; this class moves text, choices and clicks across, and hands
// the rules a way to run a task on the window's thread (a message of the WM_APP range). While an
// exchange runs the window is disabled for input, keeps painting and shows the wait cursor.
class Win32ConfigDialog final : public WindowView {
 public:
  // `requestedPort`, when not empty, is selected over the stored port. `store` must outlive the
  // window. Every text is shown in `language`.
  Win32ConfigDialog(SettingsStore& store, std::vector<std::string> portNames,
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
  bool AboutOpen() const { return rules_.AboutOpen(); }
  // Before the window opens: the port list is rebuilt with `discover` when it opens and whenever
  // a COM port arrives or goes (WM_DEVICECHANGE for the COM-port device interface).
  void FollowPorts(std::function<std::vector<PortEntry>()> discover) {
    discoverPorts_ = std::move(discover);
  }
  // Before the window opens: the context menu gets "find the gateway", which sends one MAC query
  // to every listed port but the console, each over its own link from `makeLink`, on a worker.
  void EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink) {
    rules_.EnableGatewaySearch(std::move(makeLink));
  }
  // The context menu as the rules have it now, each item with its command id (WM_COMMAND);
  // null when it offers nothing. The caller destroys it.
  HMENU MakeContextMenu() const;
  // Writes are recorded until their save is accepted (see ConfigWindow::KeepUnfinishedWrites).
  void KeepUnfinishedWrites(UnfinishedWrites& record) { rules_.KeepUnfinishedWrites(record); }

  // WindowView.
  std::string Text(int id) const override;
  void SetText(int id, std::string_view text) override;
  void SetEntries(int id, const std::vector<ListEntry>& entries) override;
  int Chosen(int id) const override;
  void Choose(int id, int index) override;
  std::uint32_t Address(int id) const override;
  int FilledFields(int id) const override;
  void SetAddress(int id, std::uint32_t address) override;
  void SetBusy(bool busy) override;
  void ShowMessageBox(std::string_view text, MessageIcon icon, std::string_view detail) override;
  bool AskYesNo(std::string_view text) override;
  void ShowAbout() override;
  std::optional<std::string> AskNetworkPort(std::string_view initial) override;
  void CloseWindow() override;

  // Every message box goes through here: ShowSystemMessageBox unless a test answers in its place.
  using MessageBoxFunction =
      std::function<int(HWND, const std::wstring& text, const std::wstring& title, UINT flags)>;
  static MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnCommand(WPARAM wParam);
  // The port list's tooltip asks for its text: the chosen port's whole name and note.
  INT_PTR OnPortTip(NMHDR* header);
  void OnInitDialog();
  bool IsOwnWindow(HWND window) const;
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  void StartFollowingPorts();
  void RebuildPortList();
  void ShowContextMenu(LPARAM where);

  std::unique_ptr<Link> link_;
  ConfigWindow rules_;
  std::wstring applicationName_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  bool modal_ = false;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND focusBeforeBusy_ = nullptr;
  bool busy_ = false;
  std::vector<HWND> disabledWhileBusy_;
  std::function<std::vector<PortEntry>()> discoverPorts_;
  HDEVNOTIFY deviceNotification_ = nullptr;
  HWND portTip_ = nullptr;                       // the port list's tooltip
  std::wstring shownNote_;                       // what the tooltip points at while it shows
};

// A task for the window's thread (lParam: a std::function<void()> the window runs and deletes).
inline constexpr UINT kWindowTaskMessage = WM_APP + 1;
// Devices come and go in bursts (a hub, a driver binding); the list is rebuilt once they settle.
inline constexpr UINT_PTR kPortsChangedTimer = 1;

}  // namespace velkorin
