#include "win32/config_dialog_win32.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <utility>

#include "platform/win32_text.h"
#include "win32/address_fields_win32.h"
#include "win32/dialog_template_win32.h"
#include "win32/message_box_win32.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

constexpr int kIconId = 128;
constexpr UINT kPortsSettleMs = 300;
// GUID_DEVINTERFACE_COMPORT, spelled out so no translation unit needs initguid.h.
constexpr GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

Win32ConfigDialog::MessageBoxFunction& BoxFunction() {
  static Win32ConfigDialog::MessageBoxFunction function;
  return function;
}

// The window whose keyboard rules run inside the modal loop of DialogBoxIndirectParamW, which
// offers every message to the thread's message filter before the dialog manager sees it.
thread_local Win32ConfigDialog* modalDialog = nullptr;

LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && modalDialog != nullptr &&
      modalDialog->PreTranslate(*reinterpret_cast<const MSG*>(lParam))) {
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Hands `task` to the window's thread: the window runs it when it takes the message.
bool PostTask(HWND window, std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (PostMessageW(window, kWindowTaskMessage, 0, reinterpret_cast<LPARAM>(posted)))
    return true;
  delete posted;
  return false;
}

// The tasks still queued when the window goes are dropped, and their memory with them.
void DropQueuedTasks(HWND window) {
  MSG message;
  while (PeekMessageW(&message, window, kWindowTaskMessage, kWindowTaskMessage, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
}

// What a command is called in the menus.
UINT MenuId(WindowCommand command) {
  return static_cast<UINT>(command == WindowCommand::FindGateway ? kFindGatewayCommandId
                                                                 : kAboutCommandId);
}

// A list's popup takes no WM_CLOSE: a program that asks every window of this one to close
// (taskkill without /f, a session's end) would otherwise destroy it under its list, and the list
// would lose its entries before the window has closed.
LRESULT CALLBACK ListPopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT_PTR id, DWORD_PTR) {
  if (message == WM_CLOSE)
    return 0;
  if (message == WM_NCDESTROY)
    RemoveWindowSubclass(window, ListPopupProc, id);
  return DefSubclassProc(window, message, wParam, lParam);
}

// Whether a control takes input while an exchange runs: only the exit button does, so that a
// close can be asked for (it happens when the exchange ends). Labels and frames stay as drawn.
bool StaysEnabledWhenBusy(HWND control) {
  if (GetDlgCtrlID(control) == IDCANCEL)
    return true;
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  if (lstrcmpiW(name, L"Static") == 0)
    return true;
  return lstrcmpiW(name, L"Button") == 0 &&
         (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam: the language.
      SetDlgItemTextW(
          window, kAboutProgramVersion,
          Widen(AboutProgramVersionText(static_cast<Language>(lParam))).c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// The network port box: the name in and out through the dialog's parameter.
INT_PTR CALLBACK NetworkPortProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      const auto* name = reinterpret_cast<const std::wstring*>(lParam);
      HWND edit = GetDlgItem(window, kNetworkPortEdit);
      SetWindowTextW(edit, name->c_str());
      SendMessageW(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* name = reinterpret_cast<std::wstring*>(GetWindowLongPtrW(window, DWLP_USER));
        HWND edit = GetDlgItem(window, kNetworkPortEdit);
        name->assign(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        name->resize(static_cast<std::size_t>(
            GetWindowTextW(edit, name->data(), static_cast<int>(name->size()))));
        EndDialog(window, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

Win32ConfigDialog::MessageBoxFunction Win32ConfigDialog::SetMessageBoxFunction(
    MessageBoxFunction function) {
  std::swap(BoxFunction(), function);
  return function;
}

Win32ConfigDialog::Win32ConfigDialog(SettingsStore& store, std::vector<std::string> portNames,
                                     std::unique_ptr<Link> link, std::string requestedPort,
                                     std::wstring applicationName, Language language)
    : link_(std::move(link)),
      rules_(*this, store, std::move(portNames), std::move(requestedPort)),
      applicationName_(std::move(applicationName)) {
  rules_.SetLanguage(language);
  // What the system says of a failure (a port that would not open, a file that could not be
  // written) is asked for in the window's language where the system has it: English for the
  // English window, the system's own choice for the Korean one.
  SetSystemErrorLanguage(language == Language::English
                             ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                             : MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

Win32ConfigDialog::~Win32ConfigDialog() {
  rules_.StopExchanges();
  if (deviceNotification_ != nullptr)
    UnregisterDeviceNotification(deviceNotification_);
  if (window_ != nullptr)
    DestroyWindow(window_);
  if (bigIcon_ != nullptr)
    DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr)
    DestroyIcon(smallIcon_);
}

void Win32ConfigDialog::RunModal(HINSTANCE instance) {
  instance_ = instance;
  modal_ = true;
  const std::vector<WORD> dialogTemplate =
      BuildDialogTemplate(ConfigDialogTemplate(), true, kIconId, rules_.TextLanguage());
  HHOOK filter = SetWindowsHookExW(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId());
  modalDialog = this;
  DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                          nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  modalDialog = nullptr;
  if (filter != nullptr)
    UnhookWindowsHookEx(filter);
}

HWND Win32ConfigDialog::Create(HINSTANCE instance) {
  instance_ = instance;
  modal_ = false;
  const std::vector<WORD> dialogTemplate =
      BuildDialogTemplate(ConfigDialogTemplate(), true, kIconId, rules_.TextLanguage());
  return CreateDialogIndirectParamW(instance,
                                    reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                    nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
}

bool Win32ConfigDialog::IsOwnWindow(HWND window) const {
  return window_ != nullptr && (window == window_ || IsChild(window_, window));
}

bool Win32ConfigDialog::PreTranslate(const MSG& message) {
  if (!IsOwnWindow(message.hwnd))
    return false;
  if (message.message == WM_KEYDOWN) {
    if (message.wParam == VK_RETURN) {
      // The focus is on the list (or its edit) while its popup is open.
      HWND list = message.hwnd;
      if (GetParent(list) != window_)
        list = GetParent(list);
      const bool open = SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
      return rules_.OnKey(open ? WindowKey::EnterInOpenList : WindowKey::Enter);
    }
    if (message.wParam == VK_F1)
      return rules_.OnKey(WindowKey::F1);
  }
  if (message.message == WM_CHAR && GetParent(message.hwnd) == window_) {
    const int id = GetDlgCtrlID(message.hwnd);
    if (id >= kMacEdit1 && id < kMacEdit1 + 6)
      return !MacCharacterPasses(static_cast<char32_t>(message.wParam));
  }
  return false;
}

INT_PTR CALLBACK Win32ConfigDialog::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Win32ConfigDialog*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window_ = window;
    self->OnInitDialog();
    return FALSE;  // the focus is set: on the write button
  }
  auto* self = reinterpret_cast<Win32ConfigDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr)
    return FALSE;
  const INT_PTR result = self->OnMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY)
    self->window_ = nullptr;
  return result;
}

void Win32ConfigDialog::OnInitDialog() {
  // The About item after all of the system's own items.
  if (HMENU menu = GetSystemMenu(window_, FALSE); menu != nullptr) {
    const std::wstring text = Widen(velkorin::Text(TextId::AboutItem, rules_.TextLanguage()));
    if (!text.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, kAboutCommandId, text.c_str());
    }
  }
  bigIcon_ =
      static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  if (bigIcon_ != nullptr)
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_ != nullptr)
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  for (int id : {kIpAddressCtrl, kSubnetMaskCtrl, kGatewayAddressCtrl, kServerIpAddressCtrl})
    UseSharedTypingRules(Item(id));
  for (const DialogItem& item : ConfigDialogTemplate().items) {
    if (item.maxLength > 0)
      SendDlgItemMessageW(window_, item.id, EM_LIMITTEXT, static_cast<WPARAM>(item.maxLength), 0);
  }
  for (const DialogItem& item : ConfigDialogTemplate().items) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (item.kind == ItemKind::ComboBox && GetComboBoxInfo(Item(item.id), &info) &&
        info.hwndList != nullptr)
      SetWindowSubclass(info.hwndList, ListPopupProc, 1, 0);
  }
  rules_.RunExchangesOn(*link_, [window = window_](std::function<void()> task) {
    return PostTask(window, std::move(task));
  });
  rules_.FillControls();
  StartFollowingPorts();
  SetFocus(Item(kWriteButton));
}

INT_PTR Win32ConfigDialog::OnCommand(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case kReadButton:
      if (HIWORD(wParam) == BN_CLICKED)
        rules_.Command(WindowCommand::Read);
      return TRUE;
    case kWriteButton:
      if (HIWORD(wParam) == BN_CLICKED)
        rules_.Command(WindowCommand::Write);
      return TRUE;
    case IDCANCEL:  // "종료", Escape, the close box, Alt+F4, Close on the system menu
      rules_.Command(WindowCommand::Close);
      return TRUE;
    case IDOK:  // there is no OK button: Enter ends nothing
      return TRUE;
    case kPortList:  // a choice by the person's hand: the last entry asks for a network port
      if (HIWORD(wParam) == CBN_SELCHANGE)
        rules_.OnPortChosen();
      return TRUE;
    case kFindGatewayCommandId:  // the context menu's items
      rules_.Command(WindowCommand::FindGateway);
      return TRUE;
    case kAboutCommandId:
      rules_.Command(WindowCommand::About);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR Win32ConfigDialog::OnPortTip(NMHDR* header) {
  if (header->hwndFrom != portTip_ || header->code != TTN_GETDISPINFOW)
    return FALSE;
  const int index = Chosen(kPortList);
  const std::vector<ListEntry>& ports = rules_.Entries(kPortList);
  shownNote_ = index >= 0 && static_cast<std::size_t>(index) < ports.size()
                   ? Widen(EntryTip(ports[static_cast<std::size_t>(index)]))
                   : std::wstring();
  reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = shownNote_.data();
  return TRUE;
}

INT_PTR Win32ConfigDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // What a person changes is the window's state from then on; a close saves that.
      if (lParam != 0 && (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == CBN_SELCHANGE))
        rules_.ControlEdited();
      return OnCommand(wParam);
    case WM_ENDSESSION:
      // The session ends (log-off, shut-down): the process may be ended as soon as this returns,
      // so the state is saved now, once.
      if (wParam != FALSE)
        rules_.OnDestroy();
      return TRUE;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are the system's own; 16 to 31 are all ours.
      if ((wParam & 0xFFF0) == static_cast<WPARAM>(kAboutCommandId)) {
        rules_.Command(WindowCommand::About);
        return TRUE;
      }
      return FALSE;
    case WM_SETCURSOR:
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case kWindowTaskMessage: {
      const std::unique_ptr<std::function<void()>> task(
          reinterpret_cast<std::function<void()>*>(lParam));
      (*task)();
      return TRUE;
    }
    case WM_CONTEXTMENU:
      ShowContextMenu(lParam);
      return TRUE;
    case WM_DEVICECHANGE:
      // Arrivals and removals of the COM-port interface we registered for, and the broadcast
      // every top-level window gets when the device tree changes.
      if (discoverPorts_ && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE ||
                             wParam == DBT_DEVNODES_CHANGED)) {
        SetTimer(window_, kPortsChangedTimer, kPortsSettleMs, nullptr);
      }
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_TIMER:
      if (wParam != kPortsChangedTimer)
        return FALSE;
      KillTimer(window_, kPortsChangedTimer);
      RebuildPortList();
      return TRUE;
    case WM_NOTIFY:
      return OnPortTip(reinterpret_cast<NMHDR*>(lParam));
    case WM_DESTROY:
      rules_.OnDestroy();
      DropQueuedTasks(window_);
      return FALSE;
    default:
      return FALSE;
  }
}

void Win32ConfigDialog::StartFollowingPorts() {
  portTip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                             instance_, nullptr);
  if (portTip_ != nullptr) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(kPortList));
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(portTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Notes hold a by-id link on a second line.
    SendMessageW(portTip_, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  if (!discoverPorts_)
    return;
  RebuildPortList();
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kComPortInterface;
  deviceNotification_ = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void Win32ConfigDialog::RebuildPortList() {
  if (discoverPorts_)
    rules_.PortsChanged(discoverPorts_());
}

HMENU Win32ConfigDialog::MakeContextMenu() const {
  const std::vector<WindowCommand> items = rules_.ContextMenu();
  if (items.empty())
    return nullptr;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr)
    return nullptr;
  for (WindowCommand item : items)
    AppendMenuW(menu, MF_STRING, MenuId(item), Widen(rules_.CommandText(item)).c_str());
  return menu;
}

void Win32ConfigDialog::ShowContextMenu(LPARAM where) {
  HMENU menu = MakeContextMenu();
  if (menu == nullptr)
    return;
  POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (where == static_cast<LPARAM>(-1)) {  // from the keyboard: at the window's corner
    RECT rect{};
    GetWindowRect(window_, &rect);
    point = {rect.left + 16, rect.top + 16};
  }
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (command != 0)
    OnCommand(command);
}

void Win32ConfigDialog::CloseWindow() {
  if (modal_) {
    EndDialog(window_, IDCANCEL);
  } else {
    DestroyWindow(window_);
  }
}

void Win32ConfigDialog::ShowAbout() {
  const std::vector<WORD> aboutTemplate =
      BuildDialogTemplate(AboutDialogTemplate(), false, kIconId, rules_.TextLanguage());
  DialogBoxIndirectParamW(instance_, reinterpret_cast<LPCDLGTEMPLATEW>(aboutTemplate.data()),
                          window_, AboutProc, static_cast<LPARAM>(rules_.TextLanguage()));
}

std::optional<std::string> Win32ConfigDialog::AskNetworkPort(std::string_view initial) {
  const std::vector<WORD> boxTemplate =
      BuildDialogTemplate(NetworkPortDialogTemplate(), false, kIconId, rules_.TextLanguage());
  std::wstring name = Widen(initial);
  if (DialogBoxIndirectParamW(instance_, reinterpret_cast<LPCDLGTEMPLATEW>(boxTemplate.data()),
                              window_, NetworkPortProc, reinterpret_cast<LPARAM>(&name)) != IDOK)
    return std::nullopt;
  std::string typed = Narrow(name);
  const auto first = typed.find_first_not_of(" \t");
  const auto last = typed.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : typed.substr(first, last - first + 1);
}

std::string Win32ConfigDialog::Text(int id) const {
  HWND control = Item(id);
  if (control == nullptr)
    return {};
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Narrow(text);
}

void Win32ConfigDialog::SetText(int id, std::string_view text) {
  SetDlgItemTextW(window_, id, Widen(text).c_str());
}

// The opened list is as wide as its widest entry with the first line of its note beside it.
void Win32ConfigDialog::SetEntries(int id, const std::vector<ListEntry>& entries) {
  SendDlgItemMessageW(window_, id, CB_RESETCONTENT, 0, 0);
  HWND list = Item(id);
  HDC dc = list != nullptr ? GetDC(list) : nullptr;
  const HGDIOBJ old =
      dc != nullptr
          ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)))
          : nullptr;
  LONG widest = 0;
  for (const ListEntry& entry : entries) {
    const std::wstring text = Widen(EntryShown(entry));
    SendDlgItemMessageW(window_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const std::wstring line = Widen(EntryLine(entry));
    SIZE size{};
    if (dc != nullptr &&
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size))
      widest = std::max(widest, size.cx);
  }
  if (dc != nullptr) {
    SelectObject(dc, old);
    ReleaseDC(list, dc);
  }
  SendDlgItemMessageW(window_, id, CB_SETDROPPEDWIDTH,
                      static_cast<WPARAM>(widest + kEntryLineMargin), 0);
}

int Win32ConfigDialog::Chosen(int id) const {
  const LRESULT index = SendDlgItemMessageW(window_, id, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void Win32ConfigDialog::Choose(int id, int index) {
  SendDlgItemMessageW(window_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::uint32_t Win32ConfigDialog::Address(int id) const {
  DWORD address = 0;
  SendDlgItemMessageW(window_, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return address;
}

int Win32ConfigDialog::FilledFields(int id) const {
  DWORD address = 0;
  return static_cast<int>(
      SendDlgItemMessageW(window_, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
}

void Win32ConfigDialog::SetAddress(int id, std::uint32_t address) {
  SendDlgItemMessageW(window_, id, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void Win32ConfigDialog::SetBusy(bool busy) {
  if (busy == busy_)
    return;
  busy_ = busy;
  if (busy) {
    // The controls take no input but paint; the window itself stays enabled, so that its close
    // box, Alt+F4, Escape and the exit button can ask for a close, which waits for the end. The
    // focus comes back when it's over.
    focusBeforeBusy_ = GetFocus();
    for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (!StaysEnabledWhenBusy(child) && IsWindowEnabled(child)) {
        EnableWindow(child, FALSE);
        disabledWhileBusy_.push_back(child);
      }
    }
    SetFocus(Item(IDCANCEL));
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    for (HWND child : disabledWhileBusy_)
      EnableWindow(child, TRUE);
    disabledWhileBusy_.clear();
    if (focusBeforeBusy_ != nullptr && IsOwnWindow(focusBeforeBusy_))
      SetFocus(focusBeforeBusy_);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
}

bool Win32ConfigDialog::AskYesNo(std::string_view text) {
  const std::wstring body = Widen(text);
  // No is the default, so Enter does not write. A Yes/No box has neither a close box nor an
  // answer to Escape: only its two buttons answer.
  const UINT flags = MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING;
  if (BoxFunction())
    return BoxFunction()(window_, body, applicationName_, flags) == IDYES;
  return ShowSystemMessageBox(window_, body, applicationName_, flags, rules_.TextLanguage()) ==
         IDYES;
}

void Win32ConfigDialog::ShowMessageBox(std::string_view text, MessageIcon icon,
                                       std::string_view detail) {
  std::wstring body = Widen(text);
  // A message box has no room for details of its own: what the system said follows the message.
  if (!detail.empty())
    body += L"\n\n" + Widen(detail);
  const UINT flags = MB_OK | (icon == MessageIcon::Error     ? MB_ICONERROR
                              : icon == MessageIcon::Warning ? MB_ICONWARNING
                                                             : MB_ICONINFORMATION);
  if (BoxFunction()) {
    BoxFunction()(window_, body, applicationName_, flags);
    return;
  }
  ShowSystemMessageBox(window_, body, applicationName_, flags, rules_.TextLanguage());
}

}  // namespace velkorin
