/*
 * Plays the device side of the configuration frames. Feed gathers bytes into frames, and Answer
 * checks each whole frame. Respond builds the device's own reply and takes the values that a write
 * carries into the held settings. Misshape and Pace then apply the fault plan to the reply's text,
 * its bytes and its timing. The plan is a list of letter and kind pairs that FindFault searches;
 * several kinds may stack on one letter. ParseFault turns command-line text into one planned
 * fault.
 */
#include "sim/gateway_model.h"

#include <algorithm>

#include "protocol/frames.h"

namespace velkorin {
namespace {

constexpr char kSurplusByte = '#';
constexpr char kGarbageByte = static_cast<char>(0xFF);

// Zero for a letter CommandOf does not know, which Answer takes as a frame that gets no answer.
std::size_t CommandLength(char letter) {
  const CommandInfo* command = CommandOf(letter);
  return command != nullptr ? command->length : 0;
}

// The letter of a neighbouring command, so that the reply looks right but answers another one.
char WrongLetter(char letter) {
  // Q and Z step back one letter and every other letter steps forward: 'O' gives 'P', 'Q' gives
  // 'P', 'Z' gives 'Y'.
  return letter == 'Q' || letter == 'Z' ? static_cast<char>(letter - 1)
                                        : static_cast<char>(letter + 1);
}

// Takes only plain decimal digits, at most ten of them, summed in 64 bits so that even
// "9999999999" cannot overflow before it is compared with max. On failure `value` is left
// untouched.
bool ParseNumber(std::string_view text, std::uint32_t max, std::uint32_t& value) {
  if (text.empty() || text.size() > 10)
    return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  std::uint64_t v = 0;
  for (char c : text)
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  if (v > max)
    return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Always gives at least one part, and empty parts are kept: "Q::5" gives "Q", "" and "5", and a
// trailing colon gives a trailing empty part.
std::vector<std::string_view> SplitColons(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t colon = text.find(':');
    parts.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos)
      return parts;
    text.remove_prefix(colon + 1);
  }
}

struct KindName {
  std::string_view name;
  FaultKind kind;
};
// The kind names as typed after the letter, matched exactly and with case.
constexpr KindName kKinds[] = {
    {"silent", FaultKind::Silent},
    {"badsum", FaultKind::BadSum},
    {"wrongletter", FaultKind::WrongLetter},
    {"truncate", FaultKind::Truncate},
    {"surplus", FaultKind::Surplus},
    {"lower", FaultKind::Lower},
    {"garbage", FaultKind::Garbage},
    {"delay", FaultKind::Delay},
    {"split", FaultKind::Split},
    {"hangup", FaultKind::Hangup},
    {"parity", FaultKind::Parity},
    {"hold", FaultKind::Hold},
};

constexpr std::uint32_t kMaxCount = 4096;
constexpr std::uint32_t kMaxMs = 600000;

}  // namespace

std::string SimReply::Bytes() const {
  std::string all;
  for (const ReplyChunk& c : chunks)
    all += c.bytes;
  return all;
}

GatewaySettings DefaultSimSettings() {
  GatewaySettings s = DefaultSettings();
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  return s;
}

std::optional<PlannedFault> ParseFault(std::string_view text, std::string& error,
                                       Language language) {
  const auto say = [language](TextId id, std::initializer_list<std::string_view> args = {}) {
    return FormatText(Text(id, language), args);
  };
  const std::vector<std::string_view> parts = SplitColons(text);
  // Fewer than two parts means there was no colon, as in "Q" alone.
  if (parts.size() < 2) {
    error = say(TextId::FaultExpectedShape);
    return std::nullopt;
  }
  if (parts[0].size() != 1 || CommandOf(parts[0][0]) == nullptr) {
    error = say(TextId::FaultBadLetter);
    return std::nullopt;
  }
  PlannedFault planned;
  planned.letter = parts[0][0];
  const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [&](const KindName& k) { return k.name == parts[1]; });
  if (known == std::end(kKinds)) {
    error = say(TextId::FaultUnknownKind, {parts[1]});
    return std::nullopt;
  }
  Fault& f = planned.fault;
  f.kind = known->kind;
  // The arguments after the letter and the kind: "Q:split:5:100" has two.
  const std::size_t args = parts.size() - 2;
  auto wrongArgs = [&](TextId form) {
    error = say(form, {parts[1]});
    return std::nullopt;
  };
  switch (f.kind) {
    case FaultKind::Silent:
    case FaultKind::BadSum:
    case FaultKind::WrongLetter:
    case FaultKind::Lower:
    case FaultKind::Garbage:
    case FaultKind::Hold:
      if (args != 0)
        return wrongArgs(TextId::FaultNoArgument);
      break;
    case FaultKind::Truncate:
    case FaultKind::Surplus:
      // One count from 0 to 4096; "Q:truncate:5000" is refused.
      if (args != 1 || !ParseNumber(parts[2], kMaxCount, f.count)) {
        return wrongArgs(TextId::FaultCount);
      }
      break;
    case FaultKind::Delay:
      if (args != 1 || !ParseNumber(parts[2], kMaxMs, f.ms)) {
        return wrongArgs(TextId::FaultDelay);
      }
      break;
    case FaultKind::Split:
      if (args != 2 || !ParseNumber(parts[2], kMaxCount, f.count) ||
          !ParseNumber(parts[3], kMaxMs, f.ms)) {
        return wrongArgs(TextId::FaultSplit);
      }
      break;
    case FaultKind::Hangup:
      // With no argument the count stays 0, so the whole reply is cut away before the terminal
      // goes.
      if (args > 1 || (args == 1 && !ParseNumber(parts[2], kMaxCount, f.count))) {
        return wrongArgs(TextId::FaultHangup);
      }
      break;
    case FaultKind::Parity:
      // The letter is checked before the argument, so "O:parity:zz" reports the letter.
      if (planned.letter != 'Q' && planned.letter != 'Z') {
        error = say(TextId::FaultParityLetter);
        return std::nullopt;
      }
      // Exactly two hex digits in either case, giving a code from 0 to 255 that is kept in
      // `count`.
      if (args != 1 || parts[2].size() != 2 || !IsHexDigit(parts[2][0]) ||
          !IsHexDigit(parts[2][1])) {
        return wrongArgs(TextId::FaultParity);
      }
      f.count = ParseHexField(parts[2]);
      break;
  }
  return planned;
}

GatewayModel::GatewayModel(const GatewaySettings& settings) : settings_(settings) {}

void GatewayModel::AddFault(char letter, const Fault& fault) {
  // Only the same letter and the same kind are replaced; Delay and Split on one letter both stay.
  const auto same = std::find_if(faults_.begin(), faults_.end(), [&](const PlannedFault& f) {
    return f.letter == letter && f.fault.kind == fault.kind;
  });
  if (same != faults_.end()) {
    same->fault = fault;
  } else {
    faults_.push_back({letter, fault});
  }
}

// AddFault keeps at most one entry for each pair, so the first match is the only one.
const Fault* GatewayModel::FindFault(char letter, FaultKind kind) const {
  for (const PlannedFault& f : faults_) {
    if (f.letter == letter && f.fault.kind == kind)
      return &f.fault;
  }
  return nullptr;
}

// frame_ outlives each call, so a frame may come split over several Feed calls. Each completed
// frame yields a reply, including a rejected one with no chunks.
std::vector<SimReply> GatewayModel::Feed(std::string_view bytes) {
  std::vector<SimReply> replies;
  for (char c : bytes) {
    if (c == kFrameStart) {
      frame_.assign(1, c);  // a new frame starts, whatever came before
      continue;
    }
    if (frame_.empty())
      continue;  // noise between frames
    frame_.push_back(c);
    if (c == kFrameEnd) {
      replies.push_back(Answer(frame_));
      frame_.clear();
    } else if (frame_.size() >= kLongestFrame) {
      frame_.clear();  // too long for any command: not a frame
    }
  }
  return replies;
}

SimReply GatewayModel::Answer(std::string_view frame) {
  SimReply reply;
  // Set even for a frame that gets no answer, so the caller still learns which letter was heard.
  reply.command = frame.size() > 1 ? frame[1] : 0;
  const char letter = reply.command;
  const std::size_t length = CommandLength(letter);
  if (length == 0 || frame.size() != length)
    return reply;
  if (CheckReply(frame, length, letter) != ReplyStatus::Accepted)
    return reply;
  // The acknowledgement shape test leaves the checksum of ":S" unexamined; a command is held to it.
  if (letter == 'S' && frame != BuildSaveCommand())
    return reply;
  // Silent is checked only after the frame has passed its checks. Respond is skipped, so a write
  // under Silent changes no settings, and `saved` stays false.
  if (FindFault(letter, FaultKind::Silent) != nullptr)
    return reply;
  reply.saved = letter == 'S';
  // Respond runs first, so a write's values are taken in even when the reply that goes out is
  // misshapen.
  std::string bytes = Misshape(letter, Respond(letter, frame));
  // Applied after every fault in Misshape: a stray leading byte counts toward the count, as the
  // bytes are cut.
  if (const Fault* f = FindFault(letter, FaultKind::Hangup)) {
    bytes.resize(std::min<std::size_t>(bytes.size(), f->count));
    reply.hangUp = true;
  }
  Pace(letter, std::move(bytes), reply);
  return reply;
}

// Only 'Y' and 'Z' change the settings, by decoding the frame's values before the reply echoes
// them back; 'O', 'P' and 'Q' only read.
std::string GatewayModel::Respond(char letter, std::string_view frame) {
  switch (letter) {
    case 'O':
      return BuildMacBlock(settings_);
    case 'P':
      return BuildNetworkBlock('P', settings_);
    case 'Y':
      DecodeNetworkBlock(frame, settings_);
      return BuildNetworkBlock('Y', settings_);
    case 'Q':
    case 'Z': {
      // The device keeps the parity code it was sent, whatever it is.
      if (letter == 'Z')
        DecodeSerialBlock(frame, settings_);
      GatewaySettings shown = settings_;
      // Only the reported copy carries the fault's code; settings_ keep the parity that was sent.
      if (const Fault* f = FindFault(letter, FaultKind::Parity))
        shown.parity = static_cast<std::uint8_t>(f->count);
      return BuildSerialBlock(letter, shown);
    }
    case 'S':
      return BuildSaveCommand();
  }
  return {};
}

std::string GatewayModel::Misshape(char letter, const std::string& answer) const {
  // Rework the frame's text, then give it the checksum it is to carry.
  std::string text = answer.substr(0, answer.size() - 3);
  if (FindFault(letter, FaultKind::WrongLetter) != nullptr)
    text[1] = WrongLetter(letter);
  const bool lower = FindFault(letter, FaultKind::Lower) != nullptr;
  if (lower) {
    // Starts at index 2, past ':' and the letter, so the letter stays upper case and only A to F
    // change.
    std::transform(text.begin() + 2, text.end(), text.begin() + 2, [](char c) {
      return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  // Summed over the reworked text, so a wrong letter or lower case still carries a fitting
  // checksum; BadSum then adds one, and 0xFF wraps to 0x00.
  std::uint8_t sum = FrameChecksum(text);
  if (FindFault(letter, FaultKind::BadSum) != nullptr)
    sum = static_cast<std::uint8_t>(sum + 1);
  std::string bytes = BuildFrameWithSum(text, sum, lower);
  // Truncation comes before Garbage and Surplus, so their bytes are added on top of the cut:
  // truncate 5 with garbage sends 6 bytes.
  if (const Fault* f = FindFault(letter, FaultKind::Truncate))
    bytes.resize(std::min<std::size_t>(bytes.size(), f->count));
  if (FindFault(letter, FaultKind::Garbage) != nullptr)
    bytes.insert(bytes.begin(), kGarbageByte);
  if (const Fault* f = FindFault(letter, FaultKind::Surplus))
    bytes.append(f->count, kSurplusByte);
  return bytes;
}

void GatewayModel::Pace(char letter, std::string bytes, SimReply& reply) const {
  reply.held = FindFault(letter, FaultKind::Hold) != nullptr;
  std::uint32_t pause = 0;
  if (const Fault* f = FindFault(letter, FaultKind::Delay))
    pause = f->ms;
  const Fault* split = FindFault(letter, FaultKind::Split);
  // Splits only when the count falls inside the bytes. With 20 bytes, delay 50 and split 5:100,
  // the chunks are {50 ms, 5 bytes} and {100 ms, 15 bytes}.
  if (split != nullptr && split->count < bytes.size()) {
    reply.chunks.push_back({pause, bytes.substr(0, split->count)});
    reply.chunks.push_back({split->ms, bytes.substr(split->count)});
  } else if (!bytes.empty() || (reply.hangUp && pause > 0)) {
    reply.chunks.push_back({pause, bytes});
  }
}

}  // namespace velkorin
