#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/result_words.h"

namespace velkorin {

// What the window's rules ask of a window, control by control, with the item ids of the dialog
// table. Each toolkit's window implements it by moving text and selections in and out of its
// controls; the tests implement it in memory.
class WindowView {
 public:
  virtual ~WindowView() = default;

  // Edits: their text. Lists: the text of the selected entry, empty when none is selected.
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, std::string_view text) = 0;
  virtual void SetReadOnly(int id, bool readOnly) = 0;
  virtual void LimitText(int id, int characters) = 0;

  // Drop-down lists, never sorted: entries keep the order they were added in.
  virtual void AddString(int id, std::string_view text) = 0;
  virtual int Count(int id) const = 0;
  virtual std::string String(int id, int index) const = 0;
  virtual int Selected(int id) const = 0;      // -1 when nothing is selected
  virtual void Select(int id, int index) = 0;  // -1 selects nothing
  // Empties a list (its selection with it).
  virtual void ClearList(int id) = 0;
  // What the entry is, shown beside it or as its tooltip; the entry's text stays its name.
  virtual void SetEntryNote(int id, int index, std::string_view note) = 0;

  // Address controls: the address with empty fields as 0, and how many of the four fields hold a
  // number (0 blank, 4 complete).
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
};

}  // namespace velkorin
