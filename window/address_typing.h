#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkorin {

// What typing does in an IPv4 address control of four fields, written once so that every window
// that draws its own control types the same way (the Windows control already behaves so):
//
// - a digit replaces the selection or goes in at the caret; a field holds at most three digits,
//   and filling it moves on to the next field with its text selected, the number held at 255;
// - a dot ends a field that holds a number and moves on; right after a full field has moved on
//   by itself, the dot the person types next only confirms that move and is absorbed;
// - Backspace at a field's start, and Left and Right at its edges, cross into the next field;
// - Home goes to the first field's start and End to the last field's end;
// - a pasted whole address fills all four fields; any other pasted text is typed.
//
// The state is plain data: a window copies it out of its widgets, applies a key, and copies the
// result back.
struct AddressEditState {
  std::array<std::string, 4> fields;
  int field = 0;           // the field with the caret
  int cursor = 0;          // the caret's place in that field
  int selectionStart = 0;  // the selection in that field, when selectionLength > 0
  int selectionLength = 0;
  // The caret came into `field` because the field before it filled up; cleared by any key.
  bool movedOnByItself = false;
};

enum class AddressKey { Backspace, Delete, Left, Right, Home, End };

// A typed character: digits and dots take effect, everything else is dropped.
AddressEditState TypeAddressCharacter(AddressEditState state, char32_t character);
AddressEditState PressAddressKey(AddressEditState state, AddressKey key);
AddressEditState PasteIntoAddress(AddressEditState state, std::string_view text);

// The state of a control whose focus just arrived from the keyboard: the first field selected.
AddressEditState EnterAddressFromKeyboard(AddressEditState state);

// A field's number held at 255; empty stays empty.
std::string ClampAddressField(std::string_view field);

// The four fields of "a.b.c.d" (blanks around it ignored, each part 0 to 255 in at most three
// digits); false for anything else.
bool ParseDottedAddress(std::string_view text, std::array<std::string, 4>& fields);

}  // namespace velkorin
