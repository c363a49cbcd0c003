// Feeds arbitrary bytes to reply checking and decoding, as a device on the line could, and to
// the Telnet COM-PORT codec, as a device server on the network could.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/frames.h"
#include "serial/telnet_codec.h"

using namespace velkorin;

namespace {

struct Fed {
  std::string data, reply;
  TelnetCodec::State state;
};

Fed FeedCodec(const std::uint8_t* bytes, std::size_t size, std::size_t split) {
  TelnetCodec codec(115200);
  Fed fed{{}, codec.Start(), TelnetCodec::State::Negotiating};
  codec.Feed(bytes, split, fed.data, fed.reply);
  codec.Feed(bytes + split, size - split, fed.data, fed.reply);
  fed.state = codec.GetState();
  return fed;
}

// Whatever a server sends, split anywhere: the same data, answers and state as sent whole, and
// never more data than came.
void CheckCodec(const std::uint8_t* data, std::size_t size) {
  const Fed whole = FeedCodec(data, size, 0);
  const Fed split = FeedCodec(data, size, size == 0 ? 0 : data[0] % (size + 1));
  if (whole.data != split.data || whole.reply != split.reply || whole.state != split.state)
    std::abort();
  if (whole.data.size() > size)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckCodec(data, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  struct Kind {
    std::size_t length;
    char letter;
    bool (*decode)(std::string_view, GatewaySettings&);
  };
  const Kind kinds[] = {{kMacBlockLength, 'O', DecodeMacBlock},
                        {kNetworkBlockLength, 'P', DecodeNetworkBlock},
                        {kNetworkBlockLength, 'Y', DecodeNetworkBlock},
                        {kSerialBlockLength, 'Q', DecodeSerialBlock},
                        {kSerialBlockLength, 'Z', DecodeSerialBlock},
                        {kAckLength, 'S', nullptr}};
  for (const Kind& k : kinds) {
    const std::string_view reply = bytes.substr(0, k.length);
    const ReplyStatus status = CheckReply(reply, k.length, k.letter);
    if (status == ReplyStatus::Accepted && reply.size() != k.length)
      std::abort();
    GatewaySettings s;
    if (k.decode != nullptr) {
      k.decode(reply, s);  // also on rejected replies: decoders must never read out of bounds
      if (status != ReplyStatus::Accepted)
        continue;
      // An accepted block of hex digits decodes to values that encode back to the same
      // payload, up to the case of its digits (a parity code above 2 included).
      const std::string_view payload = reply.substr(2, k.length - 5);
      const bool allHex = std::all_of(payload.begin(), payload.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      });
      if (allHex) {
        const std::string again = k.letter == 'O' ? BuildMacBlock(s)
                                  : k.letter == 'P' || k.letter == 'Y'
                                      ? BuildNetworkBlock(k.letter, s)
                                      : BuildSerialBlock(k.letter, s);
        const std::string_view encoded = std::string_view(again).substr(2, k.length - 5);
        if (!std::equal(payload.begin(), payload.end(), encoded.begin(), [](char a, char b) {
              return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
          std::abort();
        }
      }
    }
  }
  return 0;
}
