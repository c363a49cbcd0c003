/*
 * Checks the keyboard model of an address control. A table of key sequences replayed from one
 * starting address must give each case's address; dotted text must parse only when it is a whole
 * address; caret and selection values out of range must be held inside the fields. Every keystroke
 * function returns a new AddressEditState, so each test threads the state through its calls.
 */
#include "window/address_typing.h"

#include <gtest/gtest.h>

#include "tests/support/address_typing_cases.h"

namespace velkorin {
namespace {

// Folds the four fields high byte first, treating an empty field as 0. For example, "10", "0", "",
// "1" gives 0x0A000001.
std::uint32_t AddressOf(const AddressEditState& state) {
  std::uint32_t address = 0;
  for (const std::string& field : state.fields)
    address = (address << 8) | (field.empty() ? 0u : static_cast<std::uint32_t>(std::stoi(field)));
  return address;
}

// The inverse of AddressOf: 0x01020304 shows as "1", "2", "3", "4".
AddressEditState Showing(std::uint32_t address) {
  AddressEditState state;
  for (int i = 0; i < 4; ++i)
    state.fields[static_cast<std::size_t>(i)] = std::to_string((address >> (8 * (3 - i))) & 0xFF);
  return state;
}

TEST(AddressTypingTest, TypedKeysGiveTheTypedAddress) {
  using testing::TypedKeyKind;
  for (const testing::AddressTypingCase& c : testing::AddressTypingCases()) {
    SCOPED_TRACE(std::string(c.name));
    // Every case starts from the same address, put into the state keyboard entry begins from.
    AddressEditState state = EnterAddressFromKeyboard(Showing(testing::kTypingStartAddress));
    for (const testing::TypedKey& key : c.keys) {
      switch (key.kind) {
        case TypedKeyKind::Text:
          for (char ch : key.text)
            state = TypeAddressCharacter(state, static_cast<unsigned char>(ch));
          break;
        case TypedKeyKind::Paste:
          state = PasteIntoAddress(state, key.text);
          break;
        case TypedKeyKind::Backspace:
          state = PressAddressKey(state, AddressKey::Backspace);
          break;
        case TypedKeyKind::Delete:
          state = PressAddressKey(state, AddressKey::Delete);
          break;
        case TypedKeyKind::Left:
          state = PressAddressKey(state, AddressKey::Left);
          break;
        case TypedKeyKind::Right:
          state = PressAddressKey(state, AddressKey::Right);
          break;
        case TypedKeyKind::Home:
          state = PressAddressKey(state, AddressKey::Home);
          break;
        case TypedKeyKind::End:
          state = PressAddressKey(state, AddressKey::End);
          break;
      }
    }
    EXPECT_EQ(AddressOf(state), c.address) << std::hex << AddressOf(state);
  }
}

TEST(AddressTypingTest, OnlyWholeDottedAddressesParse) {
  struct Case {
    const char* text;
    bool parses;
    std::array<std::string, 4> fields;
  };
  const Case cases[] = {
      {"10.0.0.1", true, {"10", "0", "0", "1"}},
      {"\t010.255.0.7 ", true, {"10", "255", "0", "7"}},
      {"10.0.0", false, {}},
      {"10.0.0.1.5", false, {}},
      {"10..0.1", false, {}},
      {"256.0.0.1", false, {}},
      {"1000.0.0.1", false, {}},
      {"10.0.0.x", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The marker values show that a successful parse overwrites all four fields.
    std::array<std::string, 4> fields{"a", "b", "c", "d"};
    EXPECT_EQ(ParseDottedAddress(c.text, fields), c.parses);
    if (c.parses) {
      EXPECT_EQ(fields, c.fields);
    }
  }
}

TEST(AddressTypingTest, StatesFromAWidgetOutOfRangeAreHeldInside) {
  // A window hands over what its widget says; a caret or selection past the text must not reach
  // past the end of a field.
  AddressEditState state = Showing(0x01020304);
  // Field 7 and caret 40 lie past the four fields and their text. Backspace must act on the last
  // field, whose "4" it removes.
  state.field = 7;
  state.cursor = 40;
  state.selectionStart = 2;
  state.selectionLength = 9;
  state = PressAddressKey(state, AddressKey::Backspace);
  EXPECT_EQ(state.field, 3);
  EXPECT_EQ(state.fields[3], "");
  // A character that is not a digit leaves the field empty.
  state = TypeAddressCharacter(state, U'ㄱ');
  EXPECT_EQ(state.fields[3], "");
}

}  // namespace
}  // namespace velkorin
