#include "protocol/text_catalog.h"

#include <array>

#include "protocol/messages.h"

namespace velkorin {
namespace {

// clang-format off
constexpr std::array<CatalogEntry, 50> kCatalog{{
    {TextId::OpenFailed, kMsgOpenFailed, "Could not open the serial port."},
    {TextId::SendFailed, kMsgSendFailed, "Could not send data through the serial port."},
    {TextId::ReceiveFailed, kMsgReceiveFailed, "Could not receive data from the serial port."},
    {TextId::BadData, kMsgBadData, "The data received from the serial port is invalid."},
    {TextId::ReadDone, kMsgReadDone, "The settings were read."},
    {TextId::WriteDone, kMsgWriteDone, "The settings were written to the gateway."},
    {TextId::EnterIpAddress, kMsgEnterIpAddress, "Enter the IP address."},
    {TextId::EnterSubnetMask, kMsgEnterSubnetMask, "Enter the subnet mask."},
    {TextId::EnterGateway, kMsgEnterGateway, "Enter the gateway address."},
    {TextId::EnterServerIp, kMsgEnterServerIp, "Enter the server IP address."},
    {TextId::EnterServerPort, kMsgEnterServerPort, "Enter the server port."},
    {TextId::NoGatewayFound, kMsgNoGatewayFound, "No gateway answered."},
    {TextId::PortNoteConsole, kPortNoteConsole, "system console"},
    {TextId::PortNoteAbsent, kPortNoteAbsent, "not connected"},
    {TextId::ConfigCaption, "RS485 to MODBUS-RTU TCP/IP Client 설정 프로그램 V1.2",
     "RS485 to MODBUS-RTU TCP/IP Client Setup V1.2"},
    {TextId::WriteButton, "설정정보 쓰기", "Write"},
    {TextId::ReadButton, "설정정보 읽기", "Read"},
    {TextId::CloseButton, "종료", "Close"},
    {TextId::PortLabel, "PC측 시리얼 통신 포트", "PC serial port"},
    {TextId::SettingsGroup, "RS485 to MODBUS-RTU TCP/IP Client Gateway 설정 정보",
     "RS485 to MODBUS-RTU TCP/IP Client Gateway settings"},
    {TextId::IpAddressLabel, "IP Address", "IP Address"},
    {TextId::SubnetMaskLabel, "Subnet Mask", "Subnet Mask"},
    {TextId::GatewayLabel, "Gateway", "Gateway"},
    {TextId::ServerPortLabel, "Server Port", "Server Port"},
    {TextId::BaudRateLabel, "RS422/485 통신 속도", "RS422/485 speed"},
    {TextId::TimeoutLabel, "타임아웃", "Timeout"},
    {TextId::MacAddressLabel, "MAC Address", "MAC Address"},
    {TextId::ServerPortNote, "(MODBUS TCP/IP 스펙에 따라 소켓 포트는 502를 준수바람)",
     "(Use socket port 502, as MODBUS TCP/IP specifies)"},
    {TextId::ParityLabel, "패러티 비트", "Parity"},
    {TextId::ServerIpLabel, "Server IP Address", "Server IP Address"},
    {TextId::MbtAduIdLabel, "MODBUS TCP/IP 국번", "MODBUS TCP/IP ID"},
    {TextId::Rs485IdLabel, "RS485 국번", "RS485 ID"},
    {TextId::AboutItem, "Velkorin 정보(&A)...", "&About Velkorin..."},
    {TextId::FindGatewayItem, "게이트웨이 찾기(&F)", "&Find gateway"},
    {TextId::AboutCaption, "MODBUS TCP/IP 설정 프로그램 정보", "About MODBUS TCP/IP Setup"},
    {TextId::AboutVersion, "MODBUS-RTU TCP/IP 설정 프로그램 버전 1.2",
     "MODBUS-RTU TCP/IP Setup version 1.2"},
    {TextId::AboutOk, "확인", "OK"},
    {TextId::AboutAudience, "RS485 to TCP/IP Client Gateway for Zelkith User",
     "RS485-TCP/IP gateway for Zelkith users"},
    {TextId::FindingNonContiguousMask, "서브넷 마스크 {0}은(는) 연속된 마스크가 아닙니다.",
     "The subnet mask {0} is not contiguous."},
    {TextId::FindingIpIsNetwork, "IP 주소 {0}은(는) 서브넷 {1}의 네트워크 주소입니다.",
     "The IP address {0} is the network address of the subnet {1}."},
    {TextId::FindingIpIsBroadcast, "IP 주소 {0}은(는) 서브넷 {1}의 브로드캐스트 주소입니다.",
     "The IP address {0} is the broadcast address of the subnet {1}."},
    {TextId::FindingGatewayOutside, "게이트웨이 {0}은(는) {1}의 서브넷 밖에 있습니다.",
     "The gateway {0} is outside the subnet of {1}."},
    {TextId::FindingServerAtOwnIp, "Server IP Address {0}은(는) 이 장치 자신의 IP 주소입니다.",
     "The server IP address {0} is the unit's own IP address."},
    {TextId::WriteAnyway, "그래도 쓰시겠습니까?", "Write anyway?"},
    {TextId::PermissionHint,
     "이 계정에는 통신 포트를 쓸 권한이 없습니다. 계정을 dialout 그룹에 추가하고 "
     "(sudo usermod -aG dialout $USER) 다시 로그인하십시오.",
     "This account may not use serial ports. Add it to the dialout group "
     "(sudo usermod -aG dialout $USER) and log in again."},
    {TextId::WindowHelpDescription,
     "RS485 to MODBUS-RTU TCP/IP Client Gateway의 설정을 시리얼 포트로 읽고 씁니다.",
     "Reads and writes the configuration of an RS485 to MODBUS-RTU TCP/IP client gateway over a "
     "serial port."},
    {TextId::WindowHelpPort,
     "포트 목록에서 PATH를 선택합니다. 목록에 없으면 추가합니다 (가상 터미널, /dev/serial/by-id "
     "링크). 여러 번 줄 수 있습니다: 처음 것이 선택되고 나머지는 목록에 더해집니다.",
     "Select PATH in the port list, adding it when it is not there (a pseudo-terminal, a "
     "/dev/serial/by-id link). May be given more than once: the first is selected, the others are "
     "offered."},
    {TextId::WindowHelpLang,
     "시스템 언어와 관계없이 창을 LANG으로 보여 줍니다: ko (한국어) 또는 en (영어).",
     "Show the window in LANG, ko (Korean) or en (English), whatever the system's language."},
    {TextId::LangRefused, "--lang에는 ko 또는 en을 주십시오 ('{0}'은(는) 쓸 수 없습니다)",
     "--lang takes ko or en, not '{0}'"},
    {TextId::PortsNotFollowed, "포트 목록이 장치의 연결과 분리를 따라가지 않습니다: {0}",
     "the port list will not follow the hardware: {0}"},
}};
// clang-format on

constexpr bool InIdOrder() {
  for (std::size_t i = 0; i < kCatalog.size(); ++i)
    if (static_cast<std::size_t>(kCatalog[i].id) != i)
      return false;
  return true;
}
static_assert(InIdOrder(), "catalog rows follow TextId");
static_assert(static_cast<std::size_t>(TextId::PortsNotFollowed) + 1 == kCatalog.size(),
              "every TextId has a row");

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Korean, English, or nullopt for a value that names no language (C and POSIX).
std::optional<Language> LanguageOfLocale(std::string_view locale) {
  // LANGUAGE lists fallbacks; the first entry is the person's choice.
  locale = locale.substr(0, locale.find(':'));
  const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
  if (name.empty() || name == "C" || name == "POSIX")
    return std::nullopt;
  if (name.size() == 2 && Lower(name[0]) == 'k' && Lower(name[1]) == 'o')
    return Language::Korean;
  return Language::English;
}

}  // namespace

std::span<const CatalogEntry> TextCatalog() {
  return kCatalog;
}

std::string_view Text(TextId id, Language language) {
  const CatalogEntry& e = kCatalog[static_cast<std::size_t>(id)];
  return language == Language::Korean ? e.korean : e.english;
}

std::string_view Translate(std::string_view korean, Language language) {
  if (language == Language::Korean)
    return korean;
  for (const CatalogEntry& e : kCatalog)
    if (e.korean == korean)
      return e.english;
  return korean;
}

Language LanguageFromEnvironment(std::optional<std::string_view> language,
                                 std::optional<std::string_view> lcAll,
                                 std::optional<std::string_view> lcMessages,
                                 std::optional<std::string_view> lang) {
  for (const auto& value : {language, lcAll, lcMessages, lang}) {
    if (!value || value->empty())
      continue;
    return LanguageOfLocale(*value).value_or(Language::Korean);
  }
  return Language::Korean;
}

Language LanguageFromWindowsUiLanguage(unsigned short langId) {
  constexpr unsigned short kPrimaryKorean = 0x12;  // LANG_KOREAN
  const unsigned short primary = langId & 0x3FF;
  if (langId == 0 || primary == kPrimaryKorean)
    return Language::Korean;
  return Language::English;
}

std::optional<Language> ParseLanguage(std::string_view name) {
  if (name == "ko")
    return Language::Korean;
  if (name == "en")
    return Language::English;
  return std::nullopt;
}

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
      if (n < args.size()) {
        out += args.begin()[n];
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace velkorin
