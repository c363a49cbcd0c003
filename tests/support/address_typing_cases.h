#pragma once

// Typed key sequences for an IPv4 address control, and the address each must leave. Every window
// runs the same table through its own control with real key events, so the two windows can't
// drift apart on what typing an address gives.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace velkorin::testing {

enum class TypedKeyKind { Text, Backspace, Delete, Left, Right, Home, End, Paste };

struct TypedKey {
  TypedKeyKind kind;
  std::string_view text;  // the characters for Text (each typed in turn), the clipboard for Paste
};

inline constexpr TypedKey Keys(std::string_view text) {
  return {TypedKeyKind::Text, text};
}
inline constexpr TypedKey Press(TypedKeyKind kind) {
  return {kind, {}};
}
inline constexpr TypedKey Paste(std::string_view text) {
  return {TypedKeyKind::Paste, text};
}

struct AddressTypingCase {
  std::string_view name;
  std::vector<TypedKey> keys;  // typed after the focus arrives with Tab, the first field selected
  std::uint32_t address;       // what the control holds afterwards
};

// The control shows 192.168.0.100, the address a first run starts with, before each case.
inline constexpr std::uint32_t kTypingStartAddress = 0xC0A80064;

inline std::vector<AddressTypingCase> AddressTypingCases() {
  using K = TypedKeyKind;
  return {
      {"whole address over the shown one", {Keys("192.168.10.254")}, 0xC0A80AFE},
      {"short fields", {Keys("172.16.0.9")}, 0xAC100009},
      {"every field full", {Keys("255.255.255.0")}, 0xFFFFFF00},
      {"no dots at all", {Keys("10020025040")}, 0x64C8FA28},
      {"only the first dot after a full field is absorbed", {Keys("192..1")}, 0xC0A80164},
      {"above 255 is held at 255", {Keys("300.1.2.3")}, 0xFF010203},
      {"dot in an empty field does nothing", {Press(K::Backspace), Keys(".7")}, 0x07A80064},
      {"backspace at a field's start goes back",
       {Keys("12.34"), Press(K::Backspace), Press(K::Backspace), Press(K::Backspace), Keys("9")},
       0x81000064},
      {"home goes to the first field", {Keys("1.2.3.4"), Press(K::Home), Keys("9")}, 0x5B020304},
      {"end goes to the last field's end",
       {Keys("10"), Press(K::End), Press(K::Backspace), Keys("7")},
       0x0AA8006B},
      {"left crosses back into the previous field",
       {Keys("10.20"), Press(K::Left), Press(K::Left), Press(K::Left), Keys("5")},
       0x69140064},
      {"right crosses into the next field, delete empties it",
       {Keys("10"), Press(K::Right), Press(K::Delete), Press(K::Delete), Press(K::Delete),
        Keys("7")},
       0x0A070064},
      {"paste of a whole address", {Paste("10.1.2.3")}, 0x0A010203},
      {"paste of an address with blanks around it", {Paste(" 172.16.0.1\n")}, 0xAC100001},
      {"paste of digits types them", {Paste("12")}, 0x0CA80064},
  };
}

}  // namespace velkorin::testing
