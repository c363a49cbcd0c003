#include "win32/config_dialog_win32.h"

#include <commctrl.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32_text.h"
#include "protocol/frames.h"
#include "serial/serial_link.h"
#include "tests/support/address_typing_cases.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/scripted_link.h"
#include "tests/support/window_fakes.h"
#include "tests/win32/window_pump.h"
#include "text/result_words.h"
#include "win32/dialog_template_win32.h"
#include "win32/message_box_win32.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

using testing::LinkScript;
using testing::MemorySettingsStore;
using testing::OnePortAnswers;
using testing::ScriptedLink;

// How wide `text` is in `control`'s own font, in pixels.
LONG TextWidth(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return extent.cx;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

class Win32DialogTest : public ::testing::Test {
 protected:
  struct Box {
    std::wstring text, title;
    UINT flags;
    bool linkOpen;
    bool windowEnabled;
  };

  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&controls);
  }

  void SetUp() override {
    previous_ = Win32ConfigDialog::SetMessageBoxFunction(
        [this](HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) {
          boxes.push_back({text, title, flags, link.open.load(), IsWindowEnabled(owner) != FALSE});
          return (flags & MB_YESNO) == MB_YESNO ? questionAnswer : IDOK;
        });
  }
  void TearDown() override {
    dialog.reset();
    Win32ConfigDialog::SetMessageBoxFunction(std::move(previous_));
  }

  HWND Open(std::vector<std::string> ports = {"COM1", "COM3"}, std::string requested = {},
            Language language = Language::Korean) {
    dialog = std::make_unique<Win32ConfigDialog>(store, std::move(ports),
                                                 std::make_unique<ScriptedLink>(link),
                                                 std::move(requested), L"velkorin-test", language);
    window = dialog->Create(GetModuleHandleW(nullptr));
    EXPECT_NE(window, nullptr);
    return window;
  }
  HWND Item(int id) const { return GetDlgItem(window, id); }

  void Pump() { testing::PumpWindowMessages(dialog.get()); }
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      Pump();
    }
    return true;
  }
  void Click(int id) {
    SendMessageW(Item(id), BM_CLICK, 0, 0);
    ASSERT_TRUE(
        PumpUntil([&] { return dialog->Handle() == nullptr || !dialog->Rules().IsBusy(); }));
  }
  // An edit's text, or the text of a list's chosen entry, read from the control.
  std::string Text(int id) {
    const int chosen = static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
    if (Count(id) > 0)
      return chosen < 0 ? std::string() : String(id, chosen);
    return dialog->Text(id);
  }
  int Count(int id) {
    const LRESULT count = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
    return count == CB_ERR ? 0 : static_cast<int>(count);
  }
  std::string String(int id, int index) {
    const LRESULT length = SendMessageW(Item(id), CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0)
      return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(Item(id), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
  }

  MemorySettingsStore store;
  LinkScript link;
  std::unique_ptr<Win32ConfigDialog> dialog;
  HWND window = nullptr;
  std::vector<Box> boxes;
  int questionAnswer = IDNO;

 private:
  Win32ConfigDialog::MessageBoxFunction previous_;
};

TEST_F(Win32DialogTest, BuiltFromTheTableAndFilledFromTheStore) {
  store.values = {{"Port", std::string("COM3")}, {"Baud Rate", 57600u}, {"Parity", 7u}};
  Open({"COM1", "COM3", "COM4"}, "COM4");
  EXPECT_EQ(WindowText(window), Widen(velkorin::Text(ConfigDialogTemplate().caption, Language::Korean)));
  for (const DialogItem& item : ConfigDialogTemplate().items) {
    if (item.id == kNoItemId)
      continue;
    SCOPED_TRACE(item.id);
    HWND control = Item(item.id);
    ASSERT_NE(control, nullptr);
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    const std::wstring expected = item.kind == ItemKind::ComboBox    ? L"ComboBox"
                                  : item.kind == ItemKind::IpAddress ? WC_IPADDRESSW
                                  : item.kind == ItemKind::Edit      ? L"Edit"
                                                                     : L"Button";
    EXPECT_EQ(lstrcmpiW(name, expected.c_str()), 0) << Narrow(name);
    if (item.kind == ItemKind::PushButton) {
      EXPECT_EQ(WindowText(control), Widen(ItemText(item, Language::Korean)));
    }
  }
  EXPECT_EQ(Text(kPortList), "COM4");  // the requested port over the stored one
  EXPECT_EQ(Text(kBaudRateList), "57600 BPS");
  EXPECT_EQ(Text(kParityList), "Odd Parity");
  EXPECT_EQ(Text(kServerPortEdit), "502");
  EXPECT_EQ(Text(kMacEdit1), "");
  EXPECT_EQ(dialog->Address(kIpAddressCtrl), 0xC0A80064u);
  EXPECT_EQ(GetFocus(), Item(kWriteButton));

  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  const int last = GetMenuItemCount(menu) - 1;
  EXPECT_EQ(GetMenuItemID(menu, last), static_cast<UINT>(kAboutCommandId));
  wchar_t text[64] = {};
  GetMenuStringW(menu, static_cast<UINT>(last), text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), Widen(velkorin::Text(TextId::AboutItem, Language::Korean)));
}

// A real port that is not there: the box shows Windows' own words for it whole, in whatever
// language and code page the system has (the Korean-locale run checks them in CP949).
TEST_F(Win32DialogTest, AFailedOpenShowsTheSystemsWordsWhole) {
  dialog = std::make_unique<Win32ConfigDialog>(store, std::vector<std::string>{"COM199"},
                                               std::make_unique<SerialLink>(), std::string(),
                                               L"velkorin-test", Language::Korean);
  window = dialog->Create(GetModuleHandleW(nullptr));
  ASSERT_NE(window, nullptr);
  Click(kReadButton);
  ASSERT_EQ(boxes.size(), 1u);
  wchar_t* system = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&system), 0, nullptr);
  ASSERT_NE(system, nullptr);
  std::wstring words = system;
  LocalFree(system);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  EXPECT_EQ(boxes[0].text.find(L'\xFFFD'), std::wstring::npos) << Narrow(boxes[0].text);
  // The message, then the detail with the system's words whole, then what to do.
  const std::wstring message = Widen(velkorin::Text(TextId::OpenFailed, Language::Korean));
  EXPECT_EQ(boxes[0].text.substr(0, message.size() + 2), message + L"\n\n");
  EXPECT_NE(boxes[0].text.find(L"(\\\\.\\COM199: " + words), std::wstring::npos)
      << Narrow(boxes[0].text);
  EXPECT_NE(boxes[0].text.find(Widen(FaultHint(LinkFault::NotFound, Language::Korean))),
            std::wstring::npos);
}

TEST_F(Win32DialogTest, EnglishWindowTakesItsTextsFromTheCatalog) {
  Open({"COM1"}, {}, Language::English);
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  EXPECT_EQ(std::wstring(text), L"RS485 to MODBUS-RTU TCP/IP Client Setup V1.2");
  GetDlgItemTextW(window, kReadButton, text, 128);
  EXPECT_EQ(std::wstring(text), L"Read");
}

// Each static's and button's text, in the control's own font, fits its client rectangle (a
// button's less its frame).
void ExpectTextsFit(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    const std::wstring kind = className;
    if (kind != L"Static" && kind != L"Button")
      continue;
    if (kind == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      continue;
    wchar_t buffer[256] = {};
    GetWindowTextW(child, buffer, 256);
    std::wstring text = buffer;
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    if (text.empty())
      continue;
    const LONG width = TextWidth(child, text);
    RECT client{};
    GetClientRect(child, &client);
    const int frame = kind == L"Button" ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
    EXPECT_LE(width, client.right - client.left - frame) << Narrow(text);
  }
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Whether the font `window` draws in has Hangul.
bool FontHasHangul(HWND window) {
  HDC dc = GetDC(window);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  WORD glyph = 0;
  GetGlyphIndicesW(dc, L"\uAC00", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return glyph != 0xFFFF;
}

// No text of either language is cut off, in the window or in the About box.
//
// The Korean texts are the ones the template was drawn for, in its own font; the test machine has
// a stand-in for that font whose glyphs are a pixel or two wider at 200 %, so Korean is held to
// the scale the template was drawn at, and English to every scale. A machine without a Korean font
// shows the English window in whatever font stands in, and no Korean at all.
TEST_F(Win32DialogTest, TextsFitTheirControls) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Run for another screen, the test first makes sure it got it.
  if (const char* expected = std::getenv("VELKORIN_EXPECT_DPI")) {
    ASSERT_EQ(dpi, std::atoi(expected));
  }
  std::vector<Language> languages{Language::English};
  const bool korean = FontHasHangul(Open({"COM1"}, {}, Language::Korean));
  // The test run registers a Korean font and says so: there the Korean pass must run.
  if (const char* required = std::getenv("VELKORIN_REQUIRE_KOREAN_FONT"); required && *required) {
    ASSERT_TRUE(korean) << "no Korean font: the Korean texts cannot be measured";
  }
  if (dpi == USER_DEFAULT_SCREEN_DPI && korean)
    languages.push_back(Language::Korean);
  for (const Language language : languages) {
    SCOPED_TRACE((language == Language::Korean ? "Korean at " : "English at ") +
                 std::to_string(dpi) + " dpi");
    Open({"COM1"}, {}, language);
    ExpectTextsFit(window);
    const std::vector<WORD> aboutTemplate =
        BuildDialogTemplate(AboutDialogTemplate(), false, 128, language);
    HWND about = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                            reinterpret_cast<LPCDLGTEMPLATEW>(aboutTemplate.data()),
                                            window, PlainDialogProc, 0);
    ASSERT_NE(about, nullptr);
    ExpectTextsFit(about);
    DestroyWindow(about);
  }
}

// Each language in its own font: the template's Korean one, and for English the system's Latin
// dialog font, in which a backslash of "\\.\COM5" is not drawn as the Won sign.
TEST_F(Win32DialogTest, EachLanguageHasItsFont) {
  const struct {
    Language language;
    std::wstring face;
  } cases[] = {{Language::Korean, Widen(ConfigDialogTemplate().fontFamily)},
               {Language::English, std::wstring(kLatinDialogFont)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.face));
    Open({"COM1"}, {}, c.language);
    for (HWND w : {window, Item(kPortList)}) {
      LOGFONTW font{};
      ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof font,
                           &font),
                0);
      EXPECT_EQ(std::wstring(font.lfFaceName), c.face);
    }
  }
  EXPECT_NE(Widen(ConfigDialogTemplate().fontFamily), std::wstring(kLatinDialogFont));
}

// The face `font` is drawn with: the one the system chose for the face it was asked for.
std::wstring DrawnFace(HFONT font) {
  HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return face;
}

// What a message box's text is drawn with, as the box reports it while it is up.
struct BoxText {
  bool seen = false;
  std::wstring text, face, drawnFace;
  LONG height = 0, heightNeeded = 0;
};

// The system's message font is a Korean one for the test's length, as on a Korean system.
class KoreanMessageFont {
 public:
  KoreanMessageFont() {
    system_.cbSize = sizeof system_;
    ok_ = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system_, &system_, 0) != FALSE;
    NONCLIENTMETRICSW korean = system_;
    const std::wstring face = Widen(ConfigDialogTemplate().fontFamily);
    face.copy(korean.lfMessageFont.lfFaceName, LF_FACESIZE - 1);
    korean.lfMessageFont.lfFaceName[std::min<std::size_t>(face.size(), LF_FACESIZE - 1)] = L'\0';
    korean.lfMessageFont.lfCharSet = HANGUL_CHARSET;
    ok_ = ok_ && SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof korean, &korean, 0) != FALSE;
  }
  ~KoreanMessageFont() {
    SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof system_, &system_, 0);
  }
  KoreanMessageFont(const KoreanMessageFont&) = delete;
  KoreanMessageFont& operator=(const KoreanMessageFont&) = delete;
  bool Ok() const { return ok_; }

 private:
  NONCLIENTMETRICSW system_{};
  bool ok_ = false;
};

// A box left up by a fault in the test is closed rather than left to hang the run.
void CALLBACK CloseLeftBoxes(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (lstrcmpW(name, L"#32770") == 0 && WindowText(window) == L"velkorin-test")
          PostMessageW(window, WM_COMMAND, IDOK, 0);
        return TRUE;
      },
      0);
}

// The English window's boxes draw their text in its Latin dialog font, in which "\\.\COM5" keeps
// its backslashes, and still show all of it; the Korean window's boxes keep the system's message
// font (a Korean system's, where a Korean reader expects the Won sign). Each box is asked, through
// its own hook while it is up, which font its text has.
TEST_F(Win32DialogTest, EnglishBoxesDrawABackslashAsABackslash) {
  const KoreanMessageFont koreanSystem;
  ASSERT_TRUE(koreanSystem.Ok());
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  // The system may keep the face it stands in for the one set (Wine does).
  const std::wstring systemFace = metrics.lfMessageFont.lfFaceName;
  HFONT koreanFont = CreateFontIndirectW(&metrics.lfMessageFont);
  const std::wstring koreanDrawn = DrawnFace(koreanFont);
  DeleteObject(koreanFont);

  BoxText shown;
  const MessageBoxShownHook previousHook = SetMessageBoxShownHook([&shown](HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[16] = {};
      GetClassNameW(child, name, 16);
      if (lstrcmpiW(name, L"Static") != 0 ||
          (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        continue;
      const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
      LOGFONTW face{};
      if (font == nullptr || GetObjectW(font, sizeof face, &face) == 0)
        continue;
      shown.seen = true;
      shown.text = WindowText(child);
      shown.face = face.lfFaceName;
      shown.drawnFace = DrawnFace(font);
      RECT place{};
      GetClientRect(child, &place);
      shown.height = place.bottom;
      HDC dc = GetDC(child);
      const HGDIOBJ previous = SelectObject(dc, font);
      RECT needed{0, 0, place.right, 0};
      DrawTextW(dc, shown.text.c_str(), -1, &needed,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
      SelectObject(dc, previous);
      ReleaseDC(child, dc);
      shown.heightNeeded = needed.bottom;
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  // The real box, not the fixture's stand-in.
  auto answering = Win32ConfigDialog::SetMessageBoxFunction({});
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, CloseLeftBoxes);

  const std::string path = "\\\\.\\COM5";
  const struct {
    Language language;
    std::wstring face;
  } cases[] = {{Language::Korean, systemFace}, {Language::English, std::wstring(kLatinDialogFont)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.face));
    Open({"COM1"}, {}, c.language);
    shown = {};
    // A long first line, so that the box wraps it in whatever font it draws with.
    dialog->ShowMessageBox(
        std::string(velkorin::Text(TextId::OpenFailed, c.language)) + " " + path,
        MessageIcon::Error,
        "open " + path +
            ": The system cannot find the file specified, "
            "the port named is not on this computer or is held by another program");
    ASSERT_TRUE(shown.seen) << "the box did not report its text";
    EXPECT_NE(shown.text.find(Widen(path)), std::wstring::npos);
    EXPECT_EQ(shown.face, c.face);
    EXPECT_LE(shown.heightNeeded, shown.height) << "the text is cut off";
    if (c.language == Language::English) {
      HFONT latin = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                0, 0, std::wstring(kLatinDialogFont).c_str());
      EXPECT_EQ(shown.drawnFace, DrawnFace(latin));
      DeleteObject(latin);
      // Where a Korean font is (the test run has one), the English box does not draw with it.
      EXPECT_NE(shown.drawnFace, koreanDrawn);
    }
  }
  KillTimer(nullptr, guard);
  Win32ConfigDialog::SetMessageBoxFunction(std::move(answering));
  SetMessageBoxShownHook(previousHook);
}

// The English window asks the system for its error texts in English first; the Korean one leaves
// the choice to the system, as before.
TEST_F(Win32DialogTest, TheSystemsErrorTextsAreAskedInTheWindowsLanguage) {
  static std::vector<unsigned short> asked;
  const SystemMessageLookup previous =
      SetSystemMessageLookup([](unsigned long, unsigned short langId) {
        asked.push_back(langId);
        return SystemMessage{L"words", 0};
      });
  const struct {
    Language language;
    std::vector<unsigned short> asked;
  } cases[] = {{Language::Korean, {0}},
               {Language::English, {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}}};
  for (const auto& c : cases) {
    Open({"COM1"}, {}, c.language);
    asked.clear();
    EXPECT_EQ(SystemErrorText(ERROR_ACCESS_DENIED), "words");
    EXPECT_EQ(asked, c.asked);
  }
  SetSystemMessageLookup(previous);
}

TEST_F(Win32DialogTest, EnterPressesNothingAndTheMacFilterDropsWhatIsNotHex) {
  Open();
  PostMessageW(Item(kReadButton), WM_KEYDOWN, VK_RETURN, 0);
  SetFocus(Item(kReadButton));
  PostMessageW(Item(kReadButton), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(link.opens, 0);
  EXPECT_TRUE(IsWindow(window));
  struct Case {
    wchar_t character;
    bool passes;
  };
  const Case cases[] = {{L'a', true},  {L'7', true},  {L'F', true},  {L'\b', true}, {L'g', false},
                        {L'-', false}, {L' ', false}, {0x03, false}, {0xB0, false}, {L'가', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.character));
    const MSG message{Item(kMacEdit1 + 2), WM_CHAR, c.character, 0, 0, {}};
    EXPECT_EQ(dialog->PreTranslate(message), !c.passes);
  }
}

// One state for closing: a close during an exchange waits for its end, then saves once.
TEST_F(Win32DialogTest, EveryWayOutSavesAndACloseDuringAnExchangeWaits) {
  Open();
  SetDlgItemTextW(window, kServerPortEdit, L"8080");
  SendMessageW(window, WM_COMMAND, IDCANCEL, 0);  // Escape, "종료" and the close box
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(store.Int("Server Port"), 8080u);
  EXPECT_EQ(store.commits, 1);

  store.commits = 0;
  link.holdFirstRead = true;
  Open();
  SendMessageW(Item(kReadButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(dialog->Rules().IsBusy());
  // No input while the exchange runs, but the way out: a close waits for the end.
  EXPECT_FALSE(IsWindowEnabled(Item(kReadButton)));
  EXPECT_TRUE(IsWindowEnabled(Item(kIdCancel)));
  SendMessageW(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(window));
  link.Release();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(store.commits, 1);
  EXPECT_FALSE(link.open);
}

TEST_F(Win32DialogTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
  Open();
  for (WPARAM command : {WPARAM{16}, WPARAM{31}}) {
    SCOPED_TRACE(command);
    // Answer the About box once it runs, and note that it did: its own loop serves this timer.
    static HWND owner;
    static bool opened;
    owner = window;
    opened = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      HWND about = GetLastActivePopup(owner);
      if (about != nullptr && about != owner) {
        opened = true;
        PostMessageW(about, WM_COMMAND, IDOK, 0);
      }
    });
    SendMessageW(window, WM_SYSCOMMAND, command, 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(opened);  // the box came up
    EXPECT_FALSE(dialog->AboutOpen());
  }
  EXPECT_TRUE(IsWindow(window));
}

// The port list's last entry opens the network port box (built from its table); what is typed
// there is listed and chosen.
TEST_F(Win32DialogTest, TheLastPortEntryAsksForANetworkPort) {
  Open();
  static HWND owner;
  static bool opened;
  owner = window;
  opened = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND box = GetLastActivePopup(owner);
    if (box != nullptr && box != owner && !opened) {
      opened = true;
      SetDlgItemTextW(box, kNetworkPortEdit, L"socket://127.0.0.1:4002");
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  });
  const int last = Count(kPortList) - 1;
  ASSERT_GE(last, 0);
  EXPECT_EQ(String(kPortList, last), velkorin::Text(TextId::PortEnterNetwork, Language::Korean));
  SendMessageW(Item(kPortList), CB_SETCURSEL, static_cast<WPARAM>(last), 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kPortList, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(kPortList)));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Text(kPortList), "socket://127.0.0.1:4002");
  EXPECT_EQ(String(kPortList, Count(kPortList) - 1),
            velkorin::Text(TextId::PortEnterNetwork, Language::Korean));
}

// The same typed sequences the Qt window is tested with, through the real address control.
TEST_F(Win32DialogTest, TypedKeysGiveTheTypedAddress) {
  using testing::TypedKeyKind;
  Open();
  for (const testing::AddressTypingCase& c : testing::AddressTypingCases()) {
    SCOPED_TRACE(std::string(c.name));
    SendDlgItemMessageW(window, kIpAddressCtrl, IPM_SETADDRESS, 0, testing::kTypingStartAddress);
    SetFocus(Item(kReadButton));
    // Entered as with Tab: the first field, its text selected.
    SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kIpAddressCtrl)), TRUE);
    Pump();
    // As the keyboard sends them: keys go down (the dialog manager makes their characters),
    // characters are typed.
    const auto post = [&](UINT message, WPARAM key) {
      PostMessageW(GetFocus(), message, key, 0);
      Pump();
    };
    for (const testing::TypedKey& key : c.keys) {
      switch (key.kind) {
        case TypedKeyKind::Text:
          for (char ch : key.text)
            post(WM_CHAR, static_cast<WPARAM>(ch));
          break;
        case TypedKeyKind::Paste:
          ASSERT_TRUE(OpenClipboard(window));
          {
            EmptyClipboard();
            const std::wstring text = Widen(key.text);
            const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
            std::memcpy(GlobalLock(memory), text.c_str(), bytes);
            GlobalUnlock(memory);
            SetClipboardData(CF_UNICODETEXT, memory);
            CloseClipboard();
          }
          post(WM_CHAR, 0x16);  // Ctrl+V
          break;
        case TypedKeyKind::Backspace:
          post(WM_KEYDOWN, VK_BACK);
          break;
        case TypedKeyKind::Delete:
          post(WM_KEYDOWN, VK_DELETE);
          break;
        case TypedKeyKind::Left:
          post(WM_KEYDOWN, VK_LEFT);
          break;
        case TypedKeyKind::Right:
          post(WM_KEYDOWN, VK_RIGHT);
          break;
        case TypedKeyKind::Home:
          post(WM_KEYDOWN, VK_HOME);
          break;
        case TypedKeyKind::End:
          post(WM_KEYDOWN, VK_END);
          break;
      }
    }
    EXPECT_EQ(dialog->Address(kIpAddressCtrl), c.address)
        << std::hex << dialog->Address(kIpAddressCtrl);
  }
}

TEST_F(Win32DialogTest, FindTheGatewaySelectsThePortThatAnswersAndTheListFollowsDevices) {
  store.values = {{"Port", std::string("COM1")}};
  std::vector<PortEntry> present = {{"COM1", "", false}, {"COM3", "", false}};
  dialog = std::make_unique<Win32ConfigDialog>(store, std::vector<std::string>{"COM1", "COM3"},
                                               std::make_unique<ScriptedLink>(link), std::string(),
                                               L"velkorin-test");
  dialog->FollowPorts([&] { return present; });
  dialog->EnableGatewaySearch([] { return std::make_unique<OnePortAnswers>("COM3"); });
  window = dialog->Create(GetModuleHandleW(nullptr));
  ASSERT_NE(window, nullptr);

  SendMessageW(window, WM_COMMAND, kFindGatewayCommandId, 0);
  ASSERT_TRUE(PumpUntil([&] { return !dialog->Rules().IsBusy(); }));
  EXPECT_EQ(Text(kPortList), "COM3");
  EXPECT_EQ(Text(kMacEdit1), "00");
  EXPECT_TRUE(boxes.empty());

  // COM3 goes and COM8 comes: the list is rebuilt once the burst settles, COM3 kept and chosen.
  present = {{"COM1", "", false}, {"COM8", "", false}};
  SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  // (and the last entry, which asks for a network port)
  ASSERT_TRUE(PumpUntil([&] { return Count(kPortList) == 4; }));
  EXPECT_EQ(String(kPortList, 1), "COM8");
  // COM3 says in its entry that it is not plugged in.
  EXPECT_EQ(String(kPortList, 2), "COM3 (연결되지 않음)");
  EXPECT_EQ(Text(kPortList), "COM3 (연결되지 않음)");
  EXPECT_EQ(dialog->Rules().Entries(kPortList)[2].text, "COM3");

  // The chosen port's whole name and note are the list's tooltip, asked of the window as the
  // tooltip asks it, and the drop-down is wide enough for the name with its note.
  HWND tip = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM found) {
        wchar_t name[64] = L"";
        GetClassNameW(candidate, name, 64);
        if (std::wstring(name) == TOOLTIPS_CLASSW) {
          *reinterpret_cast<HWND*>(found) = candidate;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip, nullptr);
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tip;
  info.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_EQ(std::wstring(info.lpszText), L"COM3\n" + Widen(velkorin::Text(TextId::PortNoteAbsent, Language::Korean)));
  HWND list = GetDlgItem(window, kPortList);
  EXPECT_GE(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0),
            TextWidth(list, L"COM3    " + Widen(velkorin::Text(TextId::PortNoteAbsent, Language::Korean))));

  // A long name without a note: the drop-down is as wide as it.
  const std::wstring longName = L"\\\\?\\FTDIBUS#VID_0403+PID_6001+A50285BIA#0000#{86e0d1e0-8089}";
  present = {{Narrow(longName), "", false}};
  SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  ASSERT_TRUE(PumpUntil([&] { return String(kPortList, 0) == Narrow(longName); }));
  EXPECT_GE(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0), TextWidth(list, longName));
}

}  // namespace
}  // namespace velkorin
