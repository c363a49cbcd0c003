/*
 * Models typing into a four-field IPv4 address box as pure functions on AddressEditState. Each
 * call takes a state and returns the next one, first bringing field, cursor and selection back
 * into range. Digits fill the current field up to three. A full field or a dot moves on to the
 * next field with its text selected, and every move out of a field caps its number at 255. Pasting
 * takes a whole dotted address at once, or else types its characters one by one.
 */
#include "window/address_typing.h"

#include <algorithm>

namespace velkorin {
namespace {

constexpr int kFieldDigits = 3;
constexpr int kLastField = 3;

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Precondition: state.field lies in 0..3, which the public functions ensure through Normalised or
// by setting it themselves.
std::string& Current(AddressEditState& state) {
  return state.fields[static_cast<std::size_t>(state.field)];
}

int Length(const std::string& text) {
  return static_cast<int>(text.size());
}

void ClearSelection(AddressEditState& state) {
  state.selectionStart = 0;
  state.selectionLength = 0;
}

// The selection is clamped to the text first, so a stale selection cannot erase past its end; the
// cursor lands where the selection began.
void DeleteSelection(AddressEditState& state) {
  std::string& text = Current(state);
  const int start = std::clamp(state.selectionStart, 0, Length(text));
  const int length = std::clamp(state.selectionLength, 0, Length(text) - start);
  text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  state.cursor = start;
  ClearSelection(state);
}

// Leaving a field holds its number at 255, as the control does when the focus moves on.
void MoveTo(AddressEditState& state, int field, bool selectAll, bool atEnd) {
  Current(state) = ClampAddressField(Current(state));
  state.field = field;
  const int length = Length(Current(state));
  ClearSelection(state);
  if (selectAll) {
    state.selectionStart = 0;
    state.selectionLength = length;
    state.cursor = length;
  } else {
    state.cursor = atEnd ? length : 0;
  }
}

// A selection that is empty or starts outside the text is dropped, and one running past the end is
// cut back: start 1, length 5 in "12" keeps length 1.
AddressEditState Normalised(AddressEditState state) {
  state.field = std::clamp(state.field, 0, kLastField);
  const int length = Length(Current(state));
  state.cursor = std::clamp(state.cursor, 0, length);
  if (state.selectionLength <= 0 || state.selectionStart < 0 || state.selectionStart >= length) {
    ClearSelection(state);
  } else {
    state.selectionLength = std::min(state.selectionLength, length - state.selectionStart);
  }
  return state;
}

}  // namespace

// Reads leading digits up to the first other character. The running value stops at 1000 so long
// input cannot overflow, and the result is capped at 255: "300" gives "255", "007" gives "7",
// empty stays empty, and a non-digit first gives "0".
std::string ClampAddressField(std::string_view field) {
  if (field.empty())
    return {};
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9')
      break;
    value = std::min(value * 10 + (c - '0'), 1000);
  }
  return std::to_string(std::min(value, 255));
}

// Accepts only four non-empty fields of at most three digits, joined by single dots, with blanks
// allowed only around the whole text; "1..2.3" and "1.2.3." fail. A fourth dot fails before parts
// is indexed past its end.
bool ParseDottedAddress(std::string_view text, std::array<std::string, 4>& fields) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  std::array<std::string, 4> parts;
  std::size_t part = 0;
  for (char c : text) {
    if (c == '.') {
      if (parts[part].empty() || ++part > 3)
        return false;
    } else if (c >= '0' && c <= '9') {
      if (parts[part].size() == kFieldDigits)
        return false;
      parts[part] += c;
    } else {
      return false;
    }
  }
  if (part != 3 || parts[3].empty())
    return false;
  for (std::string& p : parts) {
    if (std::stoi(p) > 255)
      return false;
    p = std::to_string(std::stoi(p));  // "010" shows as 10, as the control would show it
  }
  fields = parts;
  return true;
}

// Focus arriving from the keyboard starts in the first field with all of its text selected, so
// typing replaces it.
AddressEditState EnterAddressFromKeyboard(AddressEditState state) {
  state.field = 0;
  state.movedOnByItself = false;
  ClearSelection(state);
  state.selectionLength = Length(state.fields[0]);
  state.cursor = state.selectionLength;
  return Normalised(state);
}

AddressEditState TypeAddressCharacter(AddressEditState state, char32_t character) {
  state = Normalised(state);
  // The flag lives for one keystroke: it is cleared whatever the character, so only a dot typed
  // right after the automatic move is swallowed.
  const bool movedOnByItself = state.movedOnByItself;
  state.movedOnByItself = false;
  if (character == U'.') {
    // The field already ended when it filled up: this dot is the one the person meant for it.
    if (movedOnByItself)
      return state;
    // A dot in an empty field, or in the last field, does nothing.
    if (!Current(state).empty() && state.field < kLastField)
      MoveTo(state, state.field + 1, true, false);
    return state;
  }
  if (!IsDigit(character))
    return state;
  if (state.selectionLength > 0)
    DeleteSelection(state);
  std::string& text = Current(state);
  // A full field takes no more digits unless a selection was just deleted from it.
  if (Length(text) >= kFieldDigits)
    return state;
  text.insert(static_cast<std::size_t>(state.cursor), 1, static_cast<char>(character));
  ++state.cursor;
  // Moves on only when the third digit lands at the end: typing 1, 9, 2 goes to field 1 with its
  // text selected, while typing 3 at the front of "12" gives "312" with the cursor at 1 and stays.
  if (Length(text) == kFieldDigits && state.cursor == kFieldDigits) {
    text = ClampAddressField(text);
    if (state.field < kLastField) {
      MoveTo(state, state.field + 1, true, false);
      state.movedOnByItself = true;
    } else {
      // The clamped text may be shorter than what was typed ("007" becomes "7"), so the cursor
      // follows its real end.
      state.cursor = Length(text);
    }
  }
  return state;
}

AddressEditState PressAddressKey(AddressEditState state, AddressKey key) {
  state = Normalised(state);
  state.movedOnByItself = false;
  const bool selection = state.selectionLength > 0;
  const int length = Length(Current(state));
  switch (key) {
    // Backspace at the start of a field deletes nothing but moves to the end of the previous
    // field; Delete never crosses into the next field.
    case AddressKey::Backspace:
      if (selection) {
        DeleteSelection(state);
      } else if (state.cursor > 0) {
        Current(state).erase(static_cast<std::size_t>(--state.cursor), 1);
      } else if (state.field > 0) {
        MoveTo(state, state.field - 1, false, true);
      }
      break;
    case AddressKey::Delete:
      if (selection) {
        DeleteSelection(state);
      } else if (state.cursor < length) {
        Current(state).erase(static_cast<std::size_t>(state.cursor), 1);
      }
      break;
    case AddressKey::Left:
      // With a selection, Left and Right collapse it to its start or end edge and move no further.
      if (selection) {
        state.cursor = state.selectionStart;
        ClearSelection(state);
      } else if (state.cursor > 0) {
        --state.cursor;
      } else if (state.field > 0) {
        MoveTo(state, state.field - 1, false, true);
      }
      break;
    case AddressKey::Right:
      if (selection) {
        state.cursor = state.selectionStart + state.selectionLength;
        ClearSelection(state);
      } else if (state.cursor < length) {
        ++state.cursor;
      } else if (state.field < kLastField) {
        MoveTo(state, state.field + 1, false, false);
      }
      break;
    // Home and End jump to the first or last field, and MoveTo caps the field being left.
    case AddressKey::Home:
      MoveTo(state, 0, false, false);
      break;
    case AddressKey::End:
      MoveTo(state, kLastField, false, true);
      break;
  }
  return state;
}

AddressEditState PasteIntoAddress(AddressEditState state, std::string_view text) {
  state = Normalised(state);
  std::array<std::string, 4> fields;
  // A whole dotted address replaces all four fields and leaves the cursor at the end of the last
  // one.
  if (ParseDottedAddress(text, fields)) {
    state.fields = fields;
    state.movedOnByItself = false;
    ClearSelection(state);
    state.field = kLastField;
    state.cursor = Length(state.fields[kLastField]);
    return state;
  }
  // Otherwise each non-blank character is typed in turn, so dots move between fields and letters
  // are dropped; the unsigned char cast keeps bytes above 0x7F positive, so they count as
  // non-digits.
  for (char c : text) {
    if (!IsBlank(c))
      state = TypeAddressCharacter(state, static_cast<unsigned char>(c));
  }
  return state;
}

}  // namespace velkorin
