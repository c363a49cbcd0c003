/*
 * Gives the four edit children of a system IP address control one shared typing behaviour. Each
 * field is subclassed with the same heap-allocated AddressFields record. On a modelled key, a
 * digit or dot, or a paste, StateOf reads all four texts and the caret or selection of the field
 * that got the message. The shared address_typing functions then compute the new state, and Show
 * writes it back. The record counts its subclassed fields and is freed when the last one is
 * destroyed.
 */
#include "win32/address_fields_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "win32/dialog_template_win32.h"
#include "window/address_typing.h"

namespace velkorin {
namespace {

constexpr UINT_PTR kSubclassId = 0x5654;  // any number that is ours

struct AddressFields {
  std::array<HWND, 4> fields{};
  // movedInto says which field that move went into.
  bool movedOnByItself = false;  // a full field moved the caret on into field movedInto
  int movedInto = 0;
  int attached = 0;  // fields still subclassed; the last one to go frees this
};

std::wstring FieldText(HWND field) {
  // Copies at most 7 characters plus the terminator; longer text is cut, which is enough for an
  // address field of up to three digits.
  wchar_t text[8] = {};
  GetWindowTextW(field, text, 8);
  return text;
}

// Returns -1 for a window that is not one of the four; FieldProc then leaves the message to the
// edit's own handling.
int IndexOf(const AddressFields& a, HWND field) {
  const auto it = std::find(a.fields.begin(), a.fields.end(), field);
  return it == a.fields.end() ? -1 : static_cast<int>(it - a.fields.begin());
}

AddressEditState StateOf(const AddressFields& a, int index) {
  AddressEditState state;
  for (std::size_t i = 0; i < a.fields.size(); ++i)
    state.fields[i] = Narrow(FieldText(a.fields[i]));
  DWORD start = 0, end = 0;
  SendMessageW(a.fields[static_cast<std::size_t>(index)], EM_GETSEL,
               reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  state.field = index;
  // The caret is taken as the selection's end; a selection is recorded only when it is non-empty.
  state.cursor = static_cast<int>(end);
  if (end > start) {
    state.selectionStart = static_cast<int>(start);
    state.selectionLength = static_cast<int>(end - start);
  }
  // The automatic move counts only for the field it went into, so state from another field is not
  // carried over.
  state.movedOnByItself = a.movedOnByItself && a.movedInto == index;
  return state;
}

void Show(AddressFields& a, const AddressEditState& state) {
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    const std::wstring text = Widen(state.fields[i]);
    // Only fields whose text differs are rewritten, so a matching field keeps its text untouched.
    if (FieldText(a.fields[i]) != text)
      SetWindowTextW(a.fields[i], text.c_str());
  }
  HWND field = a.fields[static_cast<std::size_t>(state.field)];
  if (GetFocus() != field)
    SetFocus(field);
  if (state.selectionLength > 0) {
    SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(state.selectionStart),
                 static_cast<LPARAM>(state.selectionStart + state.selectionLength));
  } else {
    SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(state.cursor),
                 static_cast<LPARAM>(state.cursor));
  }
  a.movedOnByItself = state.movedOnByItself;
  a.movedInto = state.field;
}

// Returns an empty string when the clipboard cannot be opened or holds no Unicode text.
std::string ClipboardText(HWND owner) {
  std::string text;
  if (!OpenClipboard(owner))
    return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)); wide != nullptr) {
      text = Narrow(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

std::optional<AddressKey> ModelledKey(WPARAM key) {
  // A negative GetKeyState means the key is down; with any modifier held, the edit handles the key
  // itself.
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0)
    return std::nullopt;  // selecting with Shift, shortcuts: the edit's own handling
  switch (key) {
    case VK_BACK:
      return AddressKey::Backspace;
    case VK_DELETE:
      return AddressKey::Delete;
    case VK_LEFT:
      return AddressKey::Left;
    case VK_RIGHT:
      return AddressKey::Right;
    case VK_HOME:
      return AddressKey::Home;
    case VK_END:
      return AddressKey::End;
    default:
      return std::nullopt;
  }
}

LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR data) {
  auto& a = *reinterpret_cast<AddressFields*>(data);
  const int index = IndexOf(a, field);
  switch (message) {
    case WM_KEYDOWN:
      // A modelled key is consumed by returning 0, so the edit does not also act on it.
      if (const auto key = ModelledKey(wParam); key && index >= 0) {
        Show(a, PressAddressKey(StateOf(a, index), *key));
        return 0;
      }
      break;
    case WM_CHAR:
      if (index < 0)
        break;
      if (wParam == L'\b')
        return 0;            // done when the key went down
      if (wParam == 0x16) {  // Ctrl+V
        Show(a, PasteIntoAddress(StateOf(a, index), ClipboardText(field)));
        return 0;
      }
      if ((wParam >= L'0' && wParam <= L'9') || wParam == L'.') {
        Show(a, TypeAddressCharacter(StateOf(a, index), static_cast<char32_t>(wParam)));
        return 0;
      }
      // Characters below 0x20 other than those handled above, such as other control codes, still
      // reach the edit.
      if (wParam >= 0x20)
        return 0;  // no other character belongs in an address
      break;
    case WM_PASTE:
      if (index >= 0) {
        Show(a, PasteIntoAddress(StateOf(a, index), ClipboardText(field)));
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      a.movedOnByItself = false;  // the person put the caret somewhere: no move to confirm
      break;
    case WM_NCDESTROY:
      // The subclass is removed before the count drops; after the record is deleted, only `field`
      // is used.
      RemoveWindowSubclass(field, FieldProc, kSubclassId);
      if (--a.attached == 0)
        delete &a;
      break;
    default:
      break;
  }
  return DefSubclassProc(field, message, wParam, lParam);
}

}  // namespace

void UseSharedTypingRules(HWND addressControl) {
  // The fields are the control's edit children, left to right.
  std::array<HWND, 4> fields{};
  std::size_t count = 0;
  for (HWND child = GetWindow(addressControl, GW_CHILD); child != nullptr && count < 4;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (lstrcmpiW(name, WC_EDITW) == 0)
      fields[count++] = child;
  }
  if (count != 4)
    return;  // not the control we know: leave it as it is
  // Child window order need not match screen order, so the fields are sorted by their left edges.
  std::sort(fields.begin(), fields.end(), [](HWND x, HWND y) {
    RECT a, b;
    GetWindowRect(x, &a);
    GetWindowRect(y, &b);
    return a.left < b.left;
  });
  // In order, the initial values are the four fields, no automatic move, field 0, and no field
  // attached yet.
  auto* shared = new AddressFields{fields, false, 0, 0};
  for (HWND field : fields) {
    if (SetWindowSubclass(field, FieldProc, kSubclassId, reinterpret_cast<DWORD_PTR>(shared)))
      ++shared->attached;
  }
  // If no subclass could be set, nothing refers to the record and it is freed here.
  if (shared->attached == 0)
    delete shared;
}

}  // namespace velkorin
