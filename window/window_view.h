#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result_words.h"

namespace velkorin {

// One entry of a drop-down list: what it shows, the value it stands for, and what it is (the
// port list's note: the device's name, its by-id link), shown beside it or as its tooltip.
struct ListEntry {
  std::string text;
  std::uint32_t value = 0;
  std::string note;
  // A port that is not plugged in: its entry says so itself, not only its tooltip.
  bool absent = false;
  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

// What the list shows for an entry: its text, and for an absent port the note after it
// ("COM7 (연결되지 않음)"). The text alone is what is stored and opened.
std::string EntryShown(const ListEntry& entry);

// A port entry as the opened list shows it: the name, then the first line of its note.
std::string EntryLine(const ListEntry& entry);
// As its tooltip shows it: the whole name (a by-id path does not fit the closed list), and under
// it the whole note.
std::string EntryTip(const ListEntry& entry);
// What the opened list adds to its widest line, in pixels: its frame, margins and scroll bar.
inline constexpr int kEntryLineMargin = 32;

// What the window's rules ask of a window, in the window's own terms and the item ids of the
// dialog table: the text of an edit, the entries of a list and which is chosen, an address, a
// message, a question. Each toolkit's window implements it over its controls; the tests
// implement it in memory. Everything here runs on the window's thread.
class WindowView {
 public:
  virtual ~WindowView() = default;

  // An edit's text.
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, std::string_view text) = 0;

  // A drop-down list's entries, in the order given (never sorted). Setting them chooses none.
  virtual void SetEntries(int id, const std::vector<ListEntry>& entries) = 0;
  // The chosen entry's place, -1 when none is chosen; `Choose` with -1 chooses none.
  virtual int Chosen(int id) const = 0;
  virtual void Choose(int id, int index) = 0;

  // An address control: the address with empty fields as 0, and how many of the four fields
  // hold a number (0 blank, 4 complete).
  virtual std::uint32_t Address(int id) const = 0;
  virtual int FilledFields(int id) const = 0;
  virtual void SetAddress(int id, std::uint32_t address) = 0;

  // While busy the window paints and shows the wait cursor, but takes no input.
  virtual void SetBusy(bool busy) = 0;
  // A message box titled with the application name, with one OK button; returns when it has been
  // dismissed. `detail` is what the system said about a failure, empty when there is nothing.
  virtual void ShowMessageBox(std::string_view text, MessageIcon icon, std::string_view detail) = 0;
  // A question box titled with the application name, with Yes and No, No the default: true only
  // when Yes was chosen (No answers no, and so do Escape and the close box where the box has
  // them).
  virtual bool AskYesNo(std::string_view text) = 0;
  // The About box, modal; returns when it has been closed.
  virtual void ShowAbout() = 0;
  // Asks for the name of a port behind a serial device server, `initial` filled in; nothing when
  // the person cancelled. Modal.
  virtual std::optional<std::string> AskNetworkPort(std::string_view /*initial*/) {
    return std::nullopt;
  }
  // Ends the window, as its close box would once nothing runs (the rules ask only then).
  virtual void CloseWindow() = 0;
};

}  // namespace velkorin
