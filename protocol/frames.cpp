/*
 * Builds and checks the gateway's ASCII frames from one layout table, kFrameFields, which the
 * compile-time checks here hold to contiguous offsets and to the lengths the command table
 * expects. BuildBlock walks the table for one block, turns each settings field into fixed-width
 * hex through FieldValue and AppendHex, and closes the frame with BuildFrame's checksum and CR. On
 * the way back, CheckReply tests a reply's shape and checksum, and DecodeBlock then cuts each
 * field out at its table offset and stores it through SetFieldValue.
 */
#include "protocol/frames.h"

namespace velkorin {
namespace {

// Writes the most significant digit first, four bits per digit, zero-padded to `digits`: 500 with
// 4 digits gives shifts 12, 8, 4 and 0, and so "01F4". HexDigit keeps only the low four bits of
// each shifted value.
void AppendHex(std::string& out, std::uint32_t value, int digits, bool lowerCase = false) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(HexDigit(value >> shift, lowerCase));
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Fields follow each other with no gap, and each fits the 32 bits a value is read into.
constexpr bool FieldsAreContiguous() {
  // Each block's next expected offset starts at 2, just past ':' and the letter. The table must
  // list a block's fields in offset order, and any block other than 'O' or 'P' uses the third
  // slot.
  std::size_t next[3] = {2, 2, 2};
  for (const FrameField& f : kFrameFields) {
    std::size_t& n = next[f.block == 'O' ? 0 : f.block == 'P' ? 1 : 2];
    if (f.offset != n || f.width == 0 || f.width > 8)
      return false;
    n += f.width;
  }
  return true;
}
static_assert(FieldsAreContiguous());
// Pins the derived lengths: MAC 2 + 6×2 + 3 = 17, network 2 + 4×8 + 4 + 3 = 41, serial 2 + 8 + 4 +
// 3×2 + 3 = 23. A table change that alters a frame's size fails to compile.
static_assert(kMacBlockLength == 17 && kNetworkBlockLength == 41 && kSerialBlockLength == 23);
// A command that carries a block is as long as that block; its reply is the block it names.
constexpr bool CommandsMatchTheirBlocks() {
  for (const CommandInfo& c : kCommands) {
    if (c.carries != 0 && c.length != BlockLength(c.carries))
      return false;
    if (c.replies != 0 && c.replyLength != BlockLength(c.replies))
      return false;
  }
  return true;
}
static_assert(CommandsMatchTheirBlocks());

std::uint32_t FieldValue(const GatewaySettings& s, FieldId id) {
  switch (id) {
    case FieldId::Mac0:
    case FieldId::Mac1:
    case FieldId::Mac2:
    case FieldId::Mac3:
    case FieldId::Mac4:
    case FieldId::Mac5:
      // The MAC enumerators are declared consecutively, so the distance from Mac0 is the byte
      // index: Mac3 reads s.mac[3].
      return s.mac[static_cast<std::size_t>(id) - static_cast<std::size_t>(FieldId::Mac0)];
    case FieldId::IpAddress:
      return s.ipAddress;
    case FieldId::SubnetMask:
      return s.subnetMask;
    case FieldId::GatewayAddress:
      return s.gatewayAddress;
    case FieldId::ServerIpAddress:
      return s.serverIpAddress;
    case FieldId::ServerPort:
      return s.serverPort;
    case FieldId::BaudRate:
      return s.baudRate;
    case FieldId::TimeoutMs:
      return s.timeoutMs;
    case FieldId::Parity:
      return s.parity;
    case FieldId::Rs485Id:
      return s.rs485Id;
    case FieldId::MbtAduId:
      return s.mbtAduId;
  }
  return 0;
}

// Stores a value read from a field of its width; the narrower record fields keep its low bits.
void SetFieldValue(GatewaySettings& s, FieldId id, std::uint32_t v) {
  switch (id) {
    case FieldId::Mac0:
    case FieldId::Mac1:
    case FieldId::Mac2:
    case FieldId::Mac3:
    case FieldId::Mac4:
    case FieldId::Mac5:
      s.mac[static_cast<std::size_t>(id) - static_cast<std::size_t>(FieldId::Mac0)] =
          static_cast<std::uint8_t>(v);
      return;
    case FieldId::IpAddress:
      s.ipAddress = v;
      return;
    case FieldId::SubnetMask:
      s.subnetMask = v;
      return;
    case FieldId::GatewayAddress:
      s.gatewayAddress = v;
      return;
    case FieldId::ServerIpAddress:
      s.serverIpAddress = v;
      return;
    case FieldId::ServerPort:
      s.serverPort = static_cast<std::uint16_t>(v);
      return;
    case FieldId::BaudRate:
      s.baudRate = v;
      return;
    case FieldId::TimeoutMs:
      s.timeoutMs = static_cast<std::uint16_t>(v);
      return;
    case FieldId::Parity:
      s.parity = static_cast<std::uint8_t>(v);
      return;
    case FieldId::Rs485Id:
      s.rs485Id = static_cast<std::uint8_t>(v);
      return;
    case FieldId::MbtAduId:
      s.mbtAduId = static_cast<std::uint8_t>(v);
      return;
  }
}

std::string BuildBlock(char block, char letter, const GatewaySettings& s) {
  // `block` picks the fields and `letter` is what is sent, so the ':Y' command carries the 'P'
  // fields. Fields are appended in table order, which FieldsAreContiguous ties to their offsets.
  std::string text{kFrameStart, letter};
  for (const FrameField& f : kFrameFields) {
    if (f.block == block)
      AppendHex(text, FieldValue(s, f.id), static_cast<int>(f.width));
  }
  return BuildFrame(text);
}

bool DecodeBlock(char block, std::string_view reply, GatewaySettings& s) {
  // Only the length is tested here, not the letter or the checksum. A short reply returns before
  // any field is written.
  if (reply.size() < BlockLength(block))
    return false;
  for (const FrameField& f : kFrameFields) {
    if (f.block == block)
      SetFieldValue(s, f.id, ParseHexField(reply.substr(f.offset, f.width)));
  }
  return true;
}

}  // namespace

std::uint8_t FrameChecksum(std::string_view text) {
  unsigned sum = 0;
  // Starts at 1, so the leading ':' never counts. The unsigned sum is cut to its low byte only at
  // the end.
  for (std::size_t i = 1; i < text.size(); ++i) {
    sum += static_cast<unsigned char>(text[i]);
  }
  return static_cast<std::uint8_t>(sum & 0xFF);
}

std::string BuildFrame(std::string_view text) {
  return BuildFrameWithSum(text, FrameChecksum(text));
}

std::string BuildFrameWithSum(std::string_view text, std::uint8_t sum, bool lowerCase) {
  std::string frame(text);
  AppendHex(frame, sum, 2, lowerCase);
  frame.push_back(kFrameEnd);
  return frame;
}

std::string BuildMacQuery() {
  return BuildFrame(":O");
}
std::string BuildNetworkQuery() {
  return BuildFrame(":P");
}
std::string BuildSerialQuery() {
  return BuildFrame(":Q");
}
std::string BuildSaveCommand() {
  return BuildFrame(":S");
}

std::string BuildMacBlock(const GatewaySettings& s) {
  return BuildBlock('O', 'O', s);
}

std::string BuildNetworkBlock(char letter, const GatewaySettings& s) {
  return BuildBlock('P', letter, s);
}

std::string BuildSerialBlock(char letter, const GatewaySettings& s) {
  return BuildBlock('Q', letter, s);
}

std::string BuildNetworkCommand(const GatewaySettings& s) {
  return BuildNetworkBlock('Y', s);
}
std::string BuildSerialCommand(const GatewaySettings& s) {
  return BuildSerialBlock('Z', s);
}

std::uint32_t ParseHexField(std::string_view field) {
  std::uint32_t value = 0;
  for (char c : field) {
    const int digit = HexDigitValue(c);
    if (digit < 0)
      break;
    // Shifts in one digit at a time and stops at the first non-hex character: "1F" gives 31, "1G"
    // gives 1 and "G1" gives 0.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

ReplyStatus CheckReply(std::string_view reply, std::size_t expectedLength, char letter) {
  const std::size_t n = expectedLength;
  // Requiring at least kAckLength bytes keeps reply[1] and the two checksum digits at n - 3 inside
  // the reply.
  if (n < kAckLength || reply.size() != n)
    return ReplyStatus::Malformed;
  if (reply[0] != kFrameStart || reply[1] != letter || reply[n - 1] != kFrameEnd) {
    return ReplyStatus::Malformed;
  }
  // For an acknowledgement of exactly this length, the two bytes between the letter and the CR are
  // not tested.
  if (letter == 'S' && n == kAckLength)
    return ReplyStatus::Accepted;
  // The checksum digits sit just before the CR and cover everything before them. A non-hex digit
  // stops ParseHexField early, so the digits "4G" are compared as 4, not 0x4F.
  const auto sent = static_cast<std::uint8_t>(ParseHexField(reply.substr(n - 3, 2)) & 0xFF);
  return sent == FrameChecksum(reply.substr(0, n - 3)) ? ReplyStatus::Accepted
                                                       : ReplyStatus::BadChecksum;
}

bool DecodeMacBlock(std::string_view reply, GatewaySettings& s) {
  return DecodeBlock('O', reply, s);
}

bool DecodeNetworkBlock(std::string_view reply, GatewaySettings& s) {
  return DecodeBlock('P', reply, s);
}

bool DecodeSerialBlock(std::string_view reply, GatewaySettings& s) {
  return DecodeBlock('Q', reply, s);
}

}  // namespace velkorin
