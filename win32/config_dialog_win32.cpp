#include "win32/config_dialog_win32.h"

#include <commctrl.h>
#include <dbt.h>

#include <future>
#include <utility>

#include "win32/address_fields_win32.h"
#include "win32/dialog_template_win32.h"
#include "window/dialog_templates.h"
#include "window/window_thread_view.h"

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

// One report of the exchange, run on the window's thread while the worker waits for it.
struct Report {
  std::function<void()> work;
  std::promise<void> done;
};

// Runs `work` on the window's thread: posted to the window, which runs it and says so.
void RunPosted(HWND window, const std::function<void()>& work) {
  Report report{work, {}};
  std::future<void> done = report.done.get_future();
  if (PostMessageW(window, kExchangeReportMessage, 0, reinterpret_cast<LPARAM>(&report)))
    done.wait();
}

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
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

bool IsComboBox(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, WC_COMBOBOXW) == 0;
}

}  // namespace

Win32ConfigDialog::MessageBoxFunction Win32ConfigDialog::SetMessageBoxFunction(
    MessageBoxFunction function) {
  std::swap(BoxFunction(), function);
  return function;
}

Win32ConfigDialog::Win32ConfigDialog(ProfileStore& store, std::vector<std::string> portNames,
                                     std::unique_ptr<Link> link, std::string requestedPort,
                                     std::wstring applicationName, Language language)
    : link_(std::move(link)),
      rules_(*this, store, std::move(portNames), std::move(requestedPort)),
      applicationName_(std::move(applicationName)) {
  rules_.SetLanguage(language);
}

Win32ConfigDialog::~Win32ConfigDialog() {
  if (worker_.joinable())
    worker_.join();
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
    // Enter never presses a button and never ends the window.
    if (IsKeyConsumed(message.wParam == VK_RETURN ? WindowKey::Enter : WindowKey::Other))
      return true;
    if (message.wParam == VK_F1) {
      ShowAbout();
      return true;
    }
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
  rules_.FillControls();
  StartFollowingPorts();
  SetFocus(Item(kWriteButton));
}

INT_PTR Win32ConfigDialog::OnCommand(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case kReadButton:
      if (HIWORD(wParam) == BN_CLICKED) {
        if (auto job = rules_.BeginRead())
          StartExchange(std::move(*job));
      }
      return TRUE;
    case kWriteButton:
      if (HIWORD(wParam) == BN_CLICKED) {
        if (auto job = rules_.BeginWrite())
          StartExchange(std::move(*job));
      }
      return TRUE;
    case IDCANCEL:  // "종료", Escape, the close box, Alt+F4, Close on the system menu
      Close();
      return TRUE;
    case IDOK:  // there is no OK button: Enter ends nothing
      return TRUE;
    case kFindGatewayCommandId:
      StartScan();
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR Win32ConfigDialog::OnPortTip(NMHDR* header) {
  if (header->hwndFrom != portTip_ || header->code != TTN_GETDISPINFOW)
    return FALSE;
  // The chosen port's whole name (a by-id path does not fit the closed list) and its note.
  const int index = Selected(kPortList);
  const std::wstring note = index >= 0 && static_cast<std::size_t>(index) < portNotes_.size()
                                ? portNotes_[static_cast<std::size_t>(index)]
                                : std::wstring();
  shownNote_ = index >= 0 ? Widen(String(kPortList, index)) : std::wstring();
  if (!note.empty())
    shownNote_ += (shownNote_.empty() ? L"" : L"\n") + note;
  reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = shownNote_.data();
  return TRUE;
}

INT_PTR Win32ConfigDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      return OnCommand(wParam);
    case WM_SYSCOMMAND:
      // The low four bits of a system command are the system's own; 16 to 31 are all ours.
      if ((wParam & 0xFFF0) == static_cast<WPARAM>(kAboutCommandId)) {
        ShowAbout();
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
    case kExchangeReportMessage: {
      auto* report = reinterpret_cast<Report*>(lParam);
      report->work();
      report->done.set_value();
      return TRUE;
    }
    case kExchangeDoneMessage:
      OnExchangeDone();
      return TRUE;
    case kScanDoneMessage:
      OnScanDone();
      return TRUE;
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
      // The controls still exist here: what they show is what gets saved.
      rules_.OnDestroy(*link_);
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

void Win32ConfigDialog::StartExchange(ExchangeJob job) {
  job_ = std::move(job);
  worker_ = std::thread([this] {
    WindowThreadView view(
        [this](const std::function<void()>& work) { RunPosted(window_, work); }, rules_);
    ConfigWindow::RunJob(job_, *link_, view);
    PostMessageW(window_, kExchangeDoneMessage, 0, 0);
  });
}

void Win32ConfigDialog::OnExchangeDone() {
  if (worker_.joinable())
    worker_.join();
  if (rules_.FinishExchange(job_))
    Close();
}

void Win32ConfigDialog::ShowContextMenu(LPARAM where) {
  if (busy_)
    return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr)
    return;
  if (makeProbeLink_)
    AppendMenuW(menu, MF_STRING, kFindGatewayCommandId,
                Widen(velkorin::Text(TextId::FindGatewayItem, rules_.TextLanguage())).c_str());
  AppendMenuW(menu, MF_STRING, kAboutCommandId,
              Widen(velkorin::Text(TextId::AboutItem, rules_.TextLanguage())).c_str());
  POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (where == static_cast<LPARAM>(-1)) {  // from the keyboard: at the window's corner
    RECT rect{};
    GetWindowRect(window_, &rect);
    point = {rect.left + 16, rect.top + 16};
  }
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (command == static_cast<UINT>(kFindGatewayCommandId))
    StartScan();
  else if (command == static_cast<UINT>(kAboutCommandId))
    ShowAbout();
}

void Win32ConfigDialog::StartScan() {
  if (!makeProbeLink_ || worker_.joinable())
    return;
  auto ports = rules_.BeginScan();
  if (!ports)
    return;
  worker_ = std::thread([this, ports = std::move(*ports)] {
    scanResults_ = ProbeGateways(ports, makeProbeLink_);
    PostMessageW(window_, kScanDoneMessage, 0, 0);
  });
}

void Win32ConfigDialog::OnScanDone() {
  if (worker_.joinable())
    worker_.join();
  if (rules_.FinishScan(scanResults_))
    Close();
}

void Win32ConfigDialog::Close() {
  if (!rules_.RequestClose())
    return;
  if (modal_) {
    EndDialog(window_, IDCANCEL);
  } else {
    DestroyWindow(window_);
  }
}

void Win32ConfigDialog::ShowAbout() {
  if (rules_.IsBusy() || aboutOpen_)
    return;
  aboutOpen_ = true;
  const std::vector<WORD> aboutTemplate =
      BuildDialogTemplate(AboutDialogTemplate(), false, kIconId, rules_.TextLanguage());
  DialogBoxIndirectParamW(instance_, reinterpret_cast<LPCDLGTEMPLATEW>(aboutTemplate.data()),
                          window_, AboutProc, 0);
  aboutOpen_ = false;
}

std::string Win32ConfigDialog::Text(int id) const {
  HWND control = Item(id);
  if (control == nullptr)
    return {};
  if (IsComboBox(control)) {
    const int index = Selected(id);
    return index < 0 ? std::string() : String(id, index);
  }
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Narrow(text);
}

void Win32ConfigDialog::SetText(int id, std::string_view text) {
  SetDlgItemTextW(window_, id, Widen(text).c_str());
}

void Win32ConfigDialog::SetReadOnly(int id, bool readOnly) {
  SendDlgItemMessageW(window_, id, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

void Win32ConfigDialog::LimitText(int id, int characters) {
  SendDlgItemMessageW(window_, id, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void Win32ConfigDialog::AddString(int id, std::string_view text) {
  const std::wstring wide = Widen(text);
  const LRESULT index =
      SendDlgItemMessageW(window_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  if (id == kPortList && index >= 0)
    WidenPortList(wide);
}

// The drop-down grows to show the longest entry whole (a by-id path included).
void Win32ConfigDialog::WidenPortList(const std::wstring& shown) {
  HWND list = Item(kPortList);
  HDC dc = GetDC(list);
  if (dc == nullptr)
    return;
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  const LRESULT width = SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0);
  if (width != CB_ERR && size.cx + 24 > width)
    SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(size.cx + 24), 0);
}

int Win32ConfigDialog::Count(int id) const {
  const LRESULT count = SendDlgItemMessageW(window_, id, CB_GETCOUNT, 0, 0);
  return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::string Win32ConfigDialog::String(int id, int index) const {
  const LRESULT length = SendDlgItemMessageW(window_, id, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR || length < 0)
    return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied =
      SendDlgItemMessageW(window_, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
  return Narrow(text);
}

int Win32ConfigDialog::Selected(int id) const {
  const LRESULT index = SendDlgItemMessageW(window_, id, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void Win32ConfigDialog::Select(int id, int index) {
  SendDlgItemMessageW(window_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32ConfigDialog::ClearList(int id) {
  SendDlgItemMessageW(window_, id, CB_RESETCONTENT, 0, 0);
  if (id == kPortList)
    portNotes_.clear();
}

void Win32ConfigDialog::SetEntryNote(int id, int index, std::string_view note) {
  if (id != kPortList || index < 0)
    return;
  if (portNotes_.size() <= static_cast<std::size_t>(index))
    portNotes_.resize(static_cast<std::size_t>(index) + 1);
  const std::wstring wide = Widen(note);
  portNotes_[static_cast<std::size_t>(index)] = wide;
  // The drop-down grows to show the longest name with the first line of its note.
  WidenPortList(Widen(String(id, index)) + L"    " + wide.substr(0, wide.find(L'\n')));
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
    // Disabled, the window takes no input but paints; the focus comes back when it's over.
    focusBeforeBusy_ = GetFocus();
    EnableWindow(window_, FALSE);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    EnableWindow(window_, TRUE);
    if (focusBeforeBusy_ != nullptr && IsOwnWindow(focusBeforeBusy_))
      SetFocus(focusBeforeBusy_);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
}

// The language asked of the system for a box's own buttons; Windows honours it where that
// language's resources are installed, and otherwise shows its own.
WORD Win32ConfigDialog::BoxLanguage() const {
  return MAKELANGID(rules_.TextLanguage() == Language::Korean ? LANG_KOREAN : LANG_ENGLISH,
                    SUBLANG_DEFAULT);
}

bool Win32ConfigDialog::AskYesNo(std::string_view text) {
  const std::wstring body = Widen(text);
  // No is the default, so Enter does not write. A Yes/No box has neither a close box nor an
  // answer to Escape: only its two buttons answer.
  const UINT flags = MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING;
  if (BoxFunction())
    return BoxFunction()(window_, body, applicationName_, flags) == IDYES;
  return MessageBoxExW(window_, body.c_str(), applicationName_.c_str(), flags, BoxLanguage()) ==
         IDYES;
}

void Win32ConfigDialog::ShowMessageBox(std::string_view text, MessageIcon icon,
                                       std::string_view detail) {
  std::wstring body = Widen(text);
  // A message box has no room for details of its own: what the system said follows the message.
  if (!detail.empty())
    body += L"\n\n" + Widen(detail);
  const UINT flags = MB_OK | (icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
  if (BoxFunction()) {
    BoxFunction()(window_, body, applicationName_, flags);
    return;
  }
  MessageBoxExW(window_, body.c_str(), applicationName_.c_str(), flags, BoxLanguage());
}

}  // namespace velkorin
