// The Win32 window under the window's conformance suite: created in-process under Wine and
// driven with the messages the system would send it.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "tests/support/window_driver.h"
#include "tests/win32/window_pump.h"
#include "win32/config_dialog_win32.h"
#include "win32/dialog_template_win32.h"
#include "window/dialog_templates.h"

namespace velkorin::testing {
namespace {

// The window whose About box the timer below closes, and how many it has closed.
HWND watchedWindow = nullptr;
// A thread timer's callback receives no context of its own, so the window it watches and the count
// it keeps sit at namespace scope. WatchForAbout sets both before each watched action.
int aboutsClosed = 0;

// Runs on each tick of the 20 ms thread timer, from whichever message loop is dispatching at that
// moment. GetLastActivePopup returns the owner itself when it has no popup, which is why the owner
// is excluded. Posting IDOK, rather than destroying the box, lets the box's own modal loop end it
// normally.
void CALLBACK CloseAbout(HWND, UINT, UINT_PTR, DWORD) {
  HWND about = GetLastActivePopup(watchedWindow);
  if (about != nullptr && about != watchedWindow && IsWindowVisible(about)) {
    ++aboutsClosed;
    PostMessageW(about, WM_COMMAND, IDOK, 0);
  }
}

// Drives a real Win32ConfigDialog through the WindowDriver interface. Each action sends or posts
// the message Windows would send, then pumps the thread's queue so the dialog has reacted before
// the test checks anything.
class Win32WindowDriver final : public WindowDriver {
 public:
  Win32WindowDriver(SettingsStore& store, LinkScript& link) : store_(store), link_(link) {
    // The static local makes the common controls register once per process. ICC_INTERNET_CLASSES
    // provides the IP address control that SetAddress and ClearAddress talk to.
    static const bool initialised = [] {
      INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES};
      return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)initialised;
    // Swaps in a recorder for every message box the dialog asks for. It answers without showing
    // any UI: IDOK for plain boxes and answerYes for Yes/No questions. previous_ keeps the
    // replaced function so the destructor can restore it.
    previous_ = Win32ConfigDialog::SetMessageBoxFunction(
        [this](HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) {
          ShownBox shown;
          shown.body = Narrow(text);
          shown.question = (flags & MB_YESNO) == MB_YESNO;
          shown.noIsDefault = shown.question && (flags & MB_DEFBUTTON2) != 0;
          // Masking with MB_ICONMASK compares only the icon bits, so the button and default-button
          // flags never affect the error or warning checks.
          shown.error = (flags & MB_ICONMASK) == MB_ICONERROR;
          shown.warning = (flags & MB_ICONMASK) == MB_ICONWARNING;
          shown.linkOpen = link_.open.load();
          shown.titledWithTheApp = title == L"velkorin-test";
          // Reads the Read button's enabled state while the box is up, which shows whether the
          // window accepted input at that moment.
          shown.windowTakesInput = IsWindowEnabled(GetDlgItem(owner, kReadButton)) != FALSE;
          boxes.push_back(shown);
          if (!shown.question)
            return IDOK;
          return answerYes ? IDYES : IDNO;
        });
  }
  ~Win32WindowDriver() override {
    // The dialog is destroyed first, while the recorder that captures this driver is still
    // installed. Only then is the previous function put back.
    dialog_.reset();
    Win32ConfigDialog::SetMessageBoxFunction(std::move(previous_));
  }

  // setup.probeLinks and setup.record must be applied before Create. ASSERT_NE returns from Open
  // if creation fails, leaving window_ null.
  void Open(const WindowSetup& setup) override {
    dialog_ = std::make_unique<Win32ConfigDialog>(
        store_, setup.ports, std::make_unique<ScriptedLink>(link_), setup.requestedPort,
        L"velkorin-test", setup.language);
    if (setup.probeLinks)
      dialog_->EnableGatewaySearch(setup.probeLinks);
    if (setup.record != nullptr)
      dialog_->KeepUnfinishedWrites(*setup.record);
    window_ = dialog_->Create(GetModuleHandleW(nullptr));
    ASSERT_NE(window_, nullptr);
    // Runs the messages that creation queued, so the window's first state is in place.
    Pump();
  }
  bool IsOpen() override { return IsWindow(window_) != FALSE; }
  bool IsBusy() override { return dialog_->Rules().IsBusy(); }
  // Busy, the window keeps only its way out.
  bool TakesInput() override { return IsWindowEnabled(Item(kReadButton)) != FALSE; }

  // StartClick alone leaves an exchange running, for tests that act during it. Click also waits
  // for the exchange to end.
  void Click(int id) override {
    StartClick(id);
    WaitUntilIdle();
  }
  void StartClick(int id) override {
    // As the mouse does: a disabled window or control takes no click.
    if (IsWindowEnabled(window_) && IsWindowEnabled(Item(id)))
      SendMessageW(Item(id), BM_CLICK, 0, 0);
    Pump();
  }
  void WaitUntilIdle() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Each pass waits up to 10 ms for queue input and then pumps, so results the worker posts
    // reach the dialog. The loop ends when the window is gone or no longer busy. After 15 seconds
    // the test fails with "still busy".
    while (IsOpen() && dialog_->Rules().IsBusy()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "still busy";
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      Pump();
    }
    // Runs whatever the finished exchange posted last.
    Pump();
  }

  std::string Text(int id) override {
    if (IsList(id)) {
      // CB_GETCURSEL gives a negative value when nothing is chosen, and that case is read as empty
      // text.
      const int chosen = static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
      return chosen < 0 ? std::string() : Entry(id, chosen);
    }
    return dialog_->Text(id);
  }
  std::vector<std::string> Entries(int id) override {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      entries.push_back(Entry(id, i));
    return entries;
  }
  void SetText(int id, const std::string& text) override {
    SetWindowTextW(Item(id), Widen(text).c_str());
  }
  // As a person's choice does: the list tells its window.
  void Choose(int id, int index) override {
    SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no notification. The CBN_SELCHANGE a user's pick would produce is sent
    // here by hand, with the combo's handle as lParam.
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(id)));
  }
  std::uint32_t Address(int id) override { return dialog_->Address(id); }
  void SetAddress(int id, std::uint32_t address) override {
    SendMessageW(Item(id), IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
  }
  void ClearAddress(int id) override { SendMessageW(Item(id), IPM_CLEARADDRESS, 0, 0); }

  void Press(int id, Key key) override {
    SetFocus(Item(id));
    // Any key other than Enter or Escape is sent as F1.
    const WPARAM code = key == Key::Enter ? VK_RETURN : key == Key::Escape ? VK_ESCAPE : VK_F1;
    WatchForAbout([&] {
      // The key is posted rather than sent, so it passes through the pump's PreTranslate and
      // IsDialogMessageW like typed input. It goes to wherever focus actually landed.
      PostMessageW(GetFocus() != nullptr ? GetFocus() : Item(id), WM_KEYDOWN, code, 0);
      Pump();
    });
  }
  // The close box and Alt+F4 come to the system's close command, which a disabled window never
  // gets.
  void CloseBox() override {
    if (IsWindowEnabled(window_))
      SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
  }
  void CloseBy(Way way) override {
    switch (way) {
      case Way::ExitButton:
        StartClick(kIdCancel);
        return;
      case Way::Escape:
        Press(kIdCancel, Key::Escape);
        return;
      case Way::CloseBox:
        CloseBox();
        return;
      case Way::EveryWindowOfTheProgram: {
        // taskkill without /f: WM_CLOSE to every top-level window of the program, the lists'
        // popups included, in no promised order (the popups first here).
        std::vector<HWND> windows;
        // EnumThreadWindows yields only this thread's top-level windows. Of those, only the combo
        // drop-down lists (class ComboLBox) and the dialog receive WM_CLOSE.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM found) {
              reinterpret_cast<std::vector<HWND>*>(found)->push_back(w);
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
        std::vector<HWND> ours;
        for (HWND w : windows) {
          wchar_t name[32] = {};
          GetClassNameW(w, name, 32);
          if (lstrcmpiW(name, L"ComboLBox") == 0)
            ours.push_back(w);
        }
        ours.push_back(window_);
        for (HWND w : ours)
          PostMessageW(w, WM_CLOSE, 0, 0);
        Pump();
        return;
      }
      case Way::SessionEnd:
        // WM_ENDSESSION follows only when WM_QUERYENDSESSION returns nonzero, the same order the
        // system uses at logoff.
        if (SendMessageW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != FALSE)
          SendMessageW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        Pump();
        return;
    }
  }
  int ListPopups() override {
    int popups = 0;
    for (int id : {kPortList, kMbtAduIdList, kBaudRateList, kParityList, kTimeoutList,
                   kRs485IdList}) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      // A combo's drop-down list is counted when GetComboBoxInfo reports a list window that still
      // exists.
      if (GetComboBoxInfo(Item(id), &info) && IsWindow(info.hwndList))
        ++popups;
    }
    return popups;
  }
  std::vector<std::string> ContextMenu() override {
    std::vector<std::string> items;
    // Builds the same menu the dialog would show, reads each item's text by position, and destroys
    // it. A null menu gives an empty list.
    HMENU menu = dialog_->MakeContextMenu();
    if (menu == nullptr)
      return items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      items.push_back(Narrow(text));
    }
    DestroyMenu(menu);
    return items;
  }
  void ChooseFromContextMenu(std::size_t index) override {
    HMENU menu = dialog_->MakeContextMenu();
    ASSERT_NE(menu, nullptr);
    // Only the command id is needed, so the menu is destroyed before the WM_COMMAND arrives the
    // way a tracked menu's choice would.
    const UINT id = GetMenuItemID(menu, static_cast<int>(index));
    DestroyMenu(menu);
    // What the menu does with the chosen item.
    WatchForAbout([&] { SendMessageW(window_, WM_COMMAND, id, 0); });
    WaitUntilIdle();
  }
  int AboutBoxesShown() override { return abouts_; }
  bool EnterInOpenList(int id) override {
    SetFocus(Item(id));
    // Opens the list, then posts Down and Enter to the focused window, pumping after each key. The
    // result is whether Enter closed the list. The list is closed anyway afterwards so the next
    // step starts from a closed list.
    SendMessageW(Item(id), CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    for (const WPARAM key : {static_cast<WPARAM>(VK_DOWN), static_cast<WPARAM>(VK_RETURN)}) {
      PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
      Pump();
    }
    const bool closed = SendMessageW(Item(id), CB_GETDROPPEDSTATE, 0, 0) == FALSE;
    SendMessageW(Item(id), CB_SHOWDROPDOWN, FALSE, 0);
    Pump();
    return closed;
  }

 private:
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  bool IsList(int id) const {
    wchar_t name[16] = {};
    // The 16-character buffer holds the class name; the comparison ignores case.
    GetClassNameW(Item(id), name, 16);
    return lstrcmpiW(name, L"ComboBox") == 0;
  }
  std::string Entry(int id, int index) {
    // CB_GETLBTEXTLEN gives CB_ERR for a bad index, which yields empty text. Otherwise the buffer
    // gets one extra character for the terminator and is trimmed back after the copy.
    const LRESULT length = SendMessageW(Item(id), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
      return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
  }
  void Pump() { PumpWindowMessages(dialog_.get()); }
  // Closes an About box that `act` opens, once its own loop runs, and counts it.
  void WatchForAbout(const std::function<void()>& act) {
    watchedWindow = window_;
    aboutsClosed = 0;
    // With no window, the timer's WM_TIMER is dispatched by any loop on this thread, including the
    // About box's modal loop. That lets CloseAbout fire while act is still inside it. The returned
    // id is what KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, CloseAbout);
    act();
    KillTimer(nullptr, timer);
    // abouts_ accumulates across every watched action for the driver's whole life.
    abouts_ += aboutsClosed;
  }

  SettingsStore& store_;
  LinkScript& link_;
  std::unique_ptr<Win32ConfigDialog> dialog_;
  HWND window_ = nullptr;
  Win32ConfigDialog::MessageBoxFunction previous_;
  int abouts_ = 0;
};

}  // namespace

// The conformance suite gets this driver only through the WindowDriver interface.
std::unique_ptr<WindowDriver> MakeWindowDriver(SettingsStore& store, LinkScript& link) {
  return std::make_unique<Win32WindowDriver>(store, link);
}

}  // namespace velkorin::testing
