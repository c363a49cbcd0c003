/*
 * Turns the dialog table into the word stream of an extended dialog template. TemplateWriter
 * appends 16-bit words. BuildDialogTemplate writes the header and font, then one record per item,
 * taking its style from WindowStyleOf and its class from WriteClass. Each item record must start
 * on a DWORD boundary, so it is aligned before it is written.
 */
#include "win32/dialog_template_win32.h"

#include <commctrl.h>

namespace velkorin {
namespace {

// Predefined window classes of a dialog template, by atom.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kComboBoxClass = 0x0085;

// Builds the template in 16-bit words, the unit of every field in it; a DWORD goes in low word
// first, the little-endian layout Windows reads.
class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void DWord(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  // Strings are null-terminated UTF-16, one word per wchar_t, so an empty string still takes one
  // word.
  void String(std::wstring_view text) {
    for (wchar_t c : text)
      Word(static_cast<WORD>(c));
    Word(0);
  }
  // Alignment is counted from the start of the buffer: with an odd count one zero word brings the
  // next record to a 4-byte offset, e.g. 37 words become 38.
  void AlignToDWord() {
    if (words_.size() % 2 != 0)
      Word(0);
  }
  std::vector<WORD> Take() { return std::move(words_); }
  std::size_t Size() const { return words_.size(); }
  void Patch(std::size_t at, WORD value) { words_[at] = value; }

 private:
  std::vector<WORD> words_;
};

// Every item is a visible child, and the table's common flags map onto window styles; the edit
// flags only take effect for Edit items, so kReadOnly on a label adds nothing.
DWORD WindowStyleOf(const DialogItem& item) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (item.styles & kTabStop)
    style |= WS_TABSTOP;
  if (item.styles & kGroup)
    style |= WS_GROUP;
  if (item.styles & kVScroll)
    style |= WS_VSCROLL;
  switch (item.kind) {
    case ItemKind::PushButton:
      style |= BS_PUSHBUTTON;
      break;
    case ItemKind::DefaultPushButton:
      style |= BS_DEFPUSHBUTTON;
      break;
    case ItemKind::ComboBox:
      style |= CBS_DROPDOWNLIST;
      break;
    case ItemKind::IpAddress:
      break;
    case ItemKind::Edit:
      if (item.styles & kBorder)
        style |= WS_BORDER;
      if (item.styles & kReadOnly)
        style |= ES_READONLY;
      if (item.styles & kDigitsOnly)
        style |= ES_NUMBER;
      if (item.styles & kUpperCase)
        style |= ES_UPPERCASE;
      if (item.styles & kAutoHScroll)
        style |= ES_AUTOHSCROLL;
      break;
    case ItemKind::Label:
      style |= SS_LEFT | SS_CENTERIMAGE;
      break;
    case ItemKind::Note:
      style |= SS_LEFT;
      if (item.styles & kNoPrefix)
        style |= SS_NOPREFIX;
      break;
    case ItemKind::GroupBox:
      style |= BS_GROUPBOX | BS_CENTER;
      break;
    case ItemKind::Icon:
      style |= SS_ICON;
      break;
  }
  return style;
}

// A predefined class is written as 0xFFFF followed by its atom; the IP address control has no atom
// here and is named by its class string instead.
void WriteClass(TemplateWriter& out, ItemKind kind) {
  switch (kind) {
    case ItemKind::PushButton:
    case ItemKind::DefaultPushButton:
    case ItemKind::GroupBox:
      out.Word(0xFFFF);
      out.Word(kButtonClass);
      return;
    case ItemKind::ComboBox:
      out.Word(0xFFFF);
      out.Word(kComboBoxClass);
      return;
    case ItemKind::Edit:
      out.Word(0xFFFF);
      out.Word(kEditClass);
      return;
    case ItemKind::IpAddress:
      out.String(WC_IPADDRESSW);
      return;
    case ItemKind::Label:
    case ItemKind::Note:
    case ItemKind::Icon:
      out.Word(0xFFFF);
      out.Word(kStaticClass);
      return;
  }
}

}  // namespace

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t, bool mainWindow, int iconId,
                                      Language language) {
  TemplateWriter out;
  // Only the main window is created visible and gets a taskbar button (WS_EX_APPWINDOW);
  // DS_SETFONT makes Windows read the font fields that end the header.
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  if (mainWindow)
    style |= WS_VISIBLE;
  out.Word(1);       // dlgVer
  out.Word(0xFFFF);  // signature: the extended form
  out.DWord(0);      // helpID
  out.DWord(mainWindow ? WS_EX_APPWINDOW : 0);
  out.DWord(style);
  // This count must equal the number of item records written below.
  out.Word(static_cast<WORD>(t.items.size()));
  out.Word(0);  // x, y: centred by DS_CENTER
  out.Word(0);
  out.Word(static_cast<WORD>(t.width));
  out.Word(static_cast<WORD>(t.height));
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.String(Widen(Text(t.caption, language)));
  out.Word(static_cast<WORD>(t.fontPointSize));
  out.Word(FW_NORMAL);
  // Italic and character set are single bytes in the template, packed into one word with italic in
  // the low byte.
  out.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, character set
  // The template's Korean font for Korean; for English the system's Latin dialog font, in which
  // a backslash is a backslash (a Korean font draws it as the Won sign, so "\\.\COM5" would
  // read "₩₩.₩COM5").
  out.String(language == Language::Korean ? Widen(t.fontFamily) : std::wstring(kLatinDialogFont));

  for (const DialogItem& item : t.items) {
    out.AlignToDWord();
    out.DWord(0);  // helpID
    out.DWord(0);  // exStyle
    out.DWord(WindowStyleOf(item));
    out.Word(static_cast<WORD>(item.x));
    out.Word(static_cast<WORD>(item.y));
    out.Word(static_cast<WORD>(item.width));
    out.Word(static_cast<WORD>(item.height));
    // Items with kNoItemId get -1 as their control id.
    out.DWord(item.id == kNoItemId ? static_cast<DWORD>(-1) : static_cast<DWORD>(item.id));
    WriteClass(out, item.kind);
    // The icon control's title is a resource ordinal (0xFFFF, then the id), so the static shows
    // icon iconId; every other item carries its text.
    if (item.kind == ItemKind::Icon) {
      out.Word(0xFFFF);
      out.Word(static_cast<WORD>(iconId));
    } else {
      out.String(Widen(ItemText(item, language)));
    }
    // The size of the creation data, zero here, closes the item record.
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace velkorin
