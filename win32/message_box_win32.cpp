#include "win32/message_box_win32.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "win32/dialog_template_win32.h"

namespace velkorin {
namespace {

MessageBoxShownHook& ShownHook() {
  static MessageBoxShownHook hook;
  return hook;
}

// The box being shown on this thread: found when it is created, dressed when it is activated.
struct PendingBox {
  Language language = Language::Korean;
  HWND box = nullptr;
  bool dressed = false;
  HFONT font = nullptr;  // the box's own text font, deleted once the box is gone
};
thread_local PendingBox* pending = nullptr;

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t found[32] = {};
  GetClassNameW(window, found, 32);
  return lstrcmpiW(found, name) == 0;
}

// The box's text: its static controls but the icon.
std::vector<HWND> TextControls(HWND box) {
  std::vector<HWND> texts;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (HasClass(child, L"Static") && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
      texts.push_back(child);
  }
  return texts;
}

// The font the box gave its text, with the Latin dialog font's face: the same size, so the box's
// layout still holds, in any character set, so the face decides.
HFONT LatinFontLike(HWND text) {
  LOGFONTW font{};
  const auto given = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
  if (given == nullptr || GetObjectW(given, sizeof font, &font) == 0) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      return nullptr;
    font = metrics.lfMessageFont;
  }
  const std::size_t length =
      std::min(kLatinDialogFont.size(), static_cast<std::size_t>(LF_FACESIZE - 1));
  kLatinDialogFont.copy(font.lfFaceName, length);
  font.lfFaceName[length] = L'\0';
  font.lfCharSet = DEFAULT_CHARSET;
  return CreateFontIndirectW(&font);
}

// Gives `text` the font `font` and the box the height its text then needs: the text control and
// the box grow, and what lies below the text (the buttons) moves down with it.
void UseFont(HWND box, HWND text, HFONT font) {
  RECT place{};
  GetWindowRect(text, &place);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
  const int length = GetWindowTextLengthW(text);
  std::wstring words(static_cast<std::size_t>(length) + 1, L'\0');
  words.resize(static_cast<std::size_t>(GetWindowTextW(text, words.data(), length + 1)));
  RECT needed{0, 0, place.right - place.left, 0};
  if (HDC dc = GetDC(text); dc != nullptr) {
    const HGDIOBJ previous = SelectObject(dc, font);
    DrawTextW(dc, words.c_str(), static_cast<int>(words.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(text, dc);
  }
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  const int grow = needed.bottom - (place.bottom - place.top);
  if (grow <= 0)
    return;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    if (child == text) {
      SetWindowPos(child, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (r.top >= place.bottom) {
      SetWindowPos(child, nullptr, r.left, r.top + grow, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  RECT outer{};
  GetWindowRect(box, &outer);
  SetWindowPos(box, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Dress(PendingBox& shown) {
  shown.dressed = true;
  if (shown.language == Language::English) {
    for (HWND text : TextControls(shown.box)) {
      if (shown.font == nullptr)
        shown.font = LatinFontLike(text);
      if (shown.font != nullptr)
        UseFont(shown.box, text, shown.font);
    }
  }
  if (ShownHook())
    ShownHook()(shown.box);
}

LRESULT CALLBACK BoxWatch(int code, WPARAM wParam, LPARAM lParam) {
  if (pending != nullptr && !pending->dressed) {
    const auto window = reinterpret_cast<HWND>(wParam);
    // The first dialog window made while the box is asked for is the box.
    if (code == HCBT_CREATEWND && pending->box == nullptr && HasClass(window, L"#32770"))
      pending->box = window;
    else if (code == HCBT_ACTIVATE && window == pending->box)
      Dress(*pending);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int ShowSystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                         UINT flags, Language language) {
  const WORD buttons =
      MAKELANGID(language == Language::Korean ? LANG_KOREAN : LANG_ENGLISH, SUBLANG_DEFAULT);
  PendingBox shown;
  shown.language = language;
  PendingBox* const outer = std::exchange(pending, &shown);
  HHOOK watch = SetWindowsHookExW(WH_CBT, BoxWatch, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxExW(owner, text.c_str(), title.c_str(), flags, buttons);
  if (watch != nullptr)
    UnhookWindowsHookEx(watch);
  pending = outer;
  if (shown.font != nullptr)
    DeleteObject(shown.font);
  return answer;
}

MessageBoxShownHook SetMessageBoxShownHook(MessageBoxShownHook shown) {
  std::swap(ShownHook(), shown);
  return shown;
}

}  // namespace velkorin
