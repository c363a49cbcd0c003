#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gateway/gateway_settings.h"

namespace velkorin {

// Frames are runs of ASCII bytes: ':' , command letter, fixed-width hex fields, two checksum
// digits, CR. Held in std::string as raw bytes.
inline constexpr char kFrameStart = ':';
inline constexpr char kFrameEnd = '\r';

// The values a block carries, each once.
enum class FieldId {
  Mac0,
  Mac1,
  Mac2,
  Mac3,
  Mac4,
  Mac5,
  IpAddress,
  SubnetMask,
  GatewayAddress,
  ServerIpAddress,
  ServerPort,
  BaudRate,
  TimeoutMs,
  Parity,
  Rs485Id,
  MbtAduId,
};

// Where a value sits in its block: the block's query letter ('O' for the MAC block, 'P' for the
// network block that ":Y" also carries, 'Q' for the serial block that ":Z" also carries), its
// offset from the ':' and its width in hex digits. The builders, the decoders and the simulated
// gateway all read the layout from here.
struct FrameField {
  FieldId id;
  char block;
  std::size_t offset;
  std::size_t width;
};

// In frame order, which for the serial block is not the window's: speed, timeout, parity,
// station, unit id.
inline constexpr FrameField kFrameFields[] = {
    {FieldId::Mac0, 'O', 2, 2},
    {FieldId::Mac1, 'O', 4, 2},
    {FieldId::Mac2, 'O', 6, 2},
    {FieldId::Mac3, 'O', 8, 2},
    {FieldId::Mac4, 'O', 10, 2},
    {FieldId::Mac5, 'O', 12, 2},
    {FieldId::IpAddress, 'P', 2, 8},
    {FieldId::SubnetMask, 'P', 10, 8},
    {FieldId::GatewayAddress, 'P', 18, 8},
    {FieldId::ServerIpAddress, 'P', 26, 8},
    {FieldId::ServerPort, 'P', 34, 4},
    {FieldId::BaudRate, 'Q', 2, 8},
    {FieldId::TimeoutMs, 'Q', 10, 4},
    {FieldId::Parity, 'Q', 14, 2},
    {FieldId::Rs485Id, 'Q', 16, 2},
    {FieldId::MbtAduId, 'Q', 18, 2},
};

constexpr const FrameField& FrameFieldOf(FieldId id) {
  for (const FrameField& f : kFrameFields) {
    if (f.id == id)
      return f;
  }
  return kFrameFields[0];  // unreachable: every id is in the table
}

// The length of a block of `block`: ':', the letter, its fields, two checksum digits, CR.
constexpr std::size_t BlockLength(char block) {
  std::size_t end = 2;
  for (const FrameField& f : kFrameFields) {
    if (f.block == block && f.offset + f.width > end)
      end = f.offset + f.width;
  }
  return end + 3;
}

inline constexpr std::size_t kQueryLength = 5;                    // ":O", ":P", ":Q", ":S" as sent
inline constexpr std::size_t kMacBlockLength = BlockLength('O');  // 17, reply to ":O"
inline constexpr std::size_t kNetworkBlockLength = BlockLength('P');  // 41, ":P" reply, ":Y"
inline constexpr std::size_t kSerialBlockLength = BlockLength('Q');   // 23, ":Q" reply, ":Z"
inline constexpr std::size_t kAckLength = 5;                          // reply to ":S"
inline constexpr std::size_t kLongestFrame = kNetworkBlockLength;

// The six commands the gateway knows, each once: its letter, the block its frame carries (':Y'
// the network block, ':Z' the serial block; none for a query), the block its reply carries (none
// for the acknowledgement of ':S'), how long the command and its reply are, and how long the
// exchanges wait for the command to leave and for the reply's first byte.
struct CommandInfo {
  char letter;
  char carries;  // the block of the command's own fields, or 0
  char replies;  // the block of the reply, or 0
  std::size_t length;
  std::size_t replyLength;
  std::uint32_t drainLimitMs;
  std::uint32_t firstByteLimitMs;
};
inline constexpr CommandInfo kCommands[] = {
    {'O', 0, 'O', kQueryLength, kMacBlockLength, 200, 1000},
    {'P', 0, 'P', kQueryLength, kNetworkBlockLength, 200, 1000},
    {'Q', 0, 'Q', kQueryLength, kSerialBlockLength, 200, 1000},
    {'Y', 'P', 'P', kNetworkBlockLength, kNetworkBlockLength, 500, 1000},
    {'Z', 'Q', 'Q', kSerialBlockLength, kSerialBlockLength, 500, 2000},
    {'S', 0, 0, kQueryLength, kAckLength, 200, 200},
};
// The command of `letter`; null for a letter the gateway does not know.
constexpr const CommandInfo* CommandOf(char letter) {
  for (const CommandInfo& c : kCommands) {
    if (c.letter == letter)
      return &c;
  }
  return nullptr;
}
constexpr const CommandInfo& Command(char letter) {
  return *CommandOf(letter);  // for the letters of the table only
}

// A hex digit of a frame: upper case, as this program sends them, or lower case.
constexpr char HexDigit(unsigned value, bool lowerCase = false) {
  return (lowerCase ? "0123456789abcdef" : "0123456789ABCDEF")[value & 0xF];
}

// Sum of the character codes after the first character, modulo 256.
std::uint8_t FrameChecksum(std::string_view text);

// text + checksum as two upper-case hex digits + CR.
std::string BuildFrame(std::string_view text);
// text + `sum` as two hex digits of the given case + CR: a frame whose checksum is given, as the
// simulated gateway sends a wrong one on purpose.
std::string BuildFrameWithSum(std::string_view text, std::uint8_t sum, bool lowerCase = false);

std::string BuildMacQuery();                                       // ":O4F\r"
std::string BuildNetworkQuery();                                   // ":P50\r"
std::string BuildSerialQuery();                                    // ":Q51\r"
std::string BuildSaveCommand();                                    // ":S53\r"
std::string BuildNetworkCommand(const GatewaySettings& settings);  // ":Y..." 41 bytes
std::string BuildSerialCommand(const GatewaySettings& settings);   // ":Z..." 23 bytes

// The network and serial blocks as the gateway sends them, with the given letter ('P'/'Y',
// 'Q'/'Z'). Used by the simulated gateway; the command builders above are these with 'Y'/'Z'.
std::string BuildMacBlock(const GatewaySettings& settings);
std::string BuildNetworkBlock(char letter, const GatewaySettings& settings);
std::string BuildSerialBlock(char letter, const GatewaySettings& settings);

enum class ReplyStatus { Accepted, Malformed, BadChecksum };

// Tests a reply of which all `expectedLength` bytes were read: ':' first, the expected letter
// (exactly; a lower-case letter does not match), CR last, then the checksum (digits of either
// case). The acknowledgement (letter 'S') is only tested for its shape. A reply of another length
// is Malformed.
ReplyStatus CheckReply(std::string_view reply, std::size_t expectedLength, char letter);

// Decoders for accepted replies. Each field takes its leading hex digits (either case) and stops
// at the first other character; no range test: a parity code of 3 or more is kept as sent (what
// shows it by name reads it as odd, see ShownParity). A reply shorter than its block leaves the
// settings untouched and gives false.
bool DecodeMacBlock(std::string_view reply, GatewaySettings& settings);
bool DecodeNetworkBlock(std::string_view reply, GatewaySettings& settings);
bool DecodeSerialBlock(std::string_view reply, GatewaySettings& settings);

// Leading hex digits of `field` as an unsigned number (no digit gives 0). Fields are never wider
// than 8 digits, so the value fits 32 bits.
std::uint32_t ParseHexField(std::string_view field);

}  // namespace velkorin
