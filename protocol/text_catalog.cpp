/*
 * Holds every user-visible text as a row pairing a TextId with a Korean and an English string, and
 * picks the language the program speaks. Lookups by id index straight into the table, which two
 * compile-time checks keep in id order with one row per id. Translate goes the other way, from a
 * Korean string to its English row. The language comes from an explicit name, the POSIX locale
 * variables or a Windows UI language id, and Korean is the default throughout. FormatText fills
 * `{N}` placeholders in a looked-up pattern.
 */
#include "protocol/text_catalog.h"

#include <array>

#include "protocol/messages.h"

namespace velkorin {
namespace {

// clang-format off
constexpr CatalogEntry kCatalog[] = {
    {TextId::OpenFailed, kMsgOpenFailed, "Could not open the serial port."},
    {TextId::SendFailed, kMsgSendFailed, "Could not send data to the serial port."},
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
     "(MODBUS TCP/IP specifies socket port 502)"},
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
     "RS485 to TCP/IP Client Gateway for Zelkith User"},
    {TextId::FindingNonContiguousMask, "서브넷 마스크 {0}은(는) 연속된 마스크가 아닙니다.",
     "The subnet mask {0} is not contiguous."},
    {TextId::FindingIpIsNetwork, "IP 주소 {0}은(는) 서브넷 {1}의 네트워크 주소입니다.",
     "The IP address {0} is the network address of the subnet {1}."},
    {TextId::FindingIpIsBroadcast, "IP 주소 {0}은(는) 서브넷 {1}의 브로드캐스트 주소입니다.",
     "The IP address {0} is the broadcast address of the subnet {1}."},
    {TextId::FindingGatewayOutside, "게이트웨이 {0}은(는) {1}의 서브넷 밖에 있습니다.",
     "The gateway {0} is outside the subnet of {1}."},
    {TextId::FindingServerAtOwnIp, "Server IP Address {0}은(는) 게이트웨이 자신의 IP 주소입니다.",
     "The server IP address {0} is the gateway's own IP address."},
    {TextId::WriteAnyway, "그래도 쓰시겠습니까?", "Write anyway?"},

    // velkorin-cli's help.
    {TextId::CliAbout,
     "RS485 to MODBUS-RTU TCP/IP Client Gateway의 설정 정보를 읽고 쓰며, 프로파일과 계획 파일로 여러 대를 설정합니다.",
     "Reads and writes the configuration of an RS485 to MODBUS-RTU TCP/IP client gateway, and sets up many of them from profiles and plans."},
    {TextId::CliHelpFlag, "이 도움말을 출력하고 끝냅니다", "Print this help message and exit"},
    {TextId::CliVersionFlag, "프로그램 버전을 출력하고 끝냅니다", "Display program version information and exit"},
    {TextId::CliVerboseFlag, "주고받은 프레임을 모두 시각과 함께 stderr에 출력합니다",
     "Print every frame sent and received, with a timestamp, on stderr"},
    {TextId::CliLangOption, "표시 언어: ko(한국어) 또는 en(영어); 기본값은 시스템 언어",
     "Texts in LANG, ko (Korean) or en (English); default: the system's language"},
    {TextId::CliReadCommand, "게이트웨이의 설정 정보를 읽습니다", "Read the gateway's configuration"},
    {TextId::CliWriteCommand, "게이트웨이에 값을 씁니다; 주지 않은 값은 게이트웨이의 값을 그대로 둡니다",
     "Write values to the gateway; values not given keep what the gateway has"},
    {TextId::CliDiffCommand, "쓰기로 바뀔 값을 출력합니다; 바뀔 값이 없으면 0, 있으면 1로 끝냅니다",
     "Print what a write would change; exit 0 when nothing, 1 when something"},
    {TextId::CliApplyCommand, "계획 파일(CSV 또는 JSON)의 모든 장치를 설정합니다",
     "Set up every unit of a plan (CSV or JSON)"},
    {TextId::CliStationCommand, "한 포트에 차례로 연결되는 장치를 Ctrl+C를 누를 때까지 설정합니다",
     "Set up units plugged in one after another on one port, until Ctrl+C"},
    {TextId::CliPortsCommand, "이 컴퓨터의 시리얼 포트 목록을 출력합니다 (-v: USB ID, 시리얼 번호, by-id 링크)",
     "List the serial ports of this machine (-v: USB ids, serial number, by-id link)"},
    {TextId::CliScanCommand, "콘솔이 아닌 비어 있는 포트마다 게이트웨이의 MAC을 묻습니다 (\":O\" 한 번)",
     "Ask each free port that is not the console for a gateway's MAC (one \":O\")"},
    {TextId::CliPortOption, "포트 목록의 포트 이름 또는 장치의 절대 경로",
     "Port name from the port list, or an absolute device path"},
    {TextId::CliJsonObjectFlag, "JSON 객체 하나로 출력합니다", "Print one JSON object"},
    {TextId::CliJsonLinesFlag, "JSON lines 형식으로 출력합니다", "Print JSON lines"},
    {TextId::CliJsonArrayFlag, "JSON 배열 하나로 출력합니다", "Print one JSON array"},
    {TextId::CliFromOption, "프로파일: read --json이 출력하는 JSON 객체",
     "A profile: the JSON object that read --json prints"},
    {TextId::CliExpectMacOption, "게이트웨이의 MAC이 이 값이 아니면 쓰지 않습니다 (값 없이 쓰면 프로파일의 mac)",
     "Refuse to write unless the gateway has this MAC (alone: the profile's mac)"},
    {TextId::CliForceFlag, "게이트웨이가 이미 모든 값을 가지고 있어도 씁니다",
     "Write even when the gateway already holds every value"},
    {TextId::CliForceRowsFlag, "게이트웨이가 이미 가진 행도 씁니다", "Write even rows the gateway already holds"},
    {TextId::CliPlanOption, "계획 파일", "The plan file"},
    {TextId::CliJobsOption, "동시에 작업할 포트 수", "Ports worked at the same time"},
    {TextId::CliReportOption, "행별 결과를 이 파일에도 씁니다 (JSON lines)",
     "Also write the row results here (JSON lines)"},
    {TextId::CliAllowOddFlag, "네트워크에서 동작할 수 없는 주소를 거부하지 않고 경고만 합니다",
     "Warn about addresses that cannot work on a network instead of refusing them"},
    {TextId::CliLogOption, "스테이션의 기록 파일 (JSON lines)", "The station's record (JSON lines)"},
    {TextId::CliPollMsOption, "포트를 확인하는 간격", "Time between looks at the port"},
    {TextId::CliScanPortOption, "이 포트를 확인합니다 (여러 번 지정 가능); 기본값: 목록의 포트",
     "Probe this port (repeatable); default: the listed ports"},
    {TextId::CliIpOption, "게이트웨이의 IP 주소 A.B.C.D", "Gateway IP address A.B.C.D"},
    {TextId::CliSubnetOption, "서브넷 마스크 A.B.C.D", "Subnet mask A.B.C.D"},
    {TextId::CliGatewayOption, "기본 게이트웨이 A.B.C.D", "Default gateway A.B.C.D"},
    {TextId::CliServerIpOption, "MODBUS TCP 서버 주소 A.B.C.D", "MODBUS TCP server address A.B.C.D"},
    {TextId::CliServerPortOption, "MODBUS TCP 서버 포트, 1-65535", "MODBUS TCP server port, 1-65535"},
    {TextId::CliUnitIdOption, "MODBUS TCP 국번, 1-255", "MODBUS TCP unit identifier, 1-255"},
    {TextId::CliBaudOption, "RS485 통신 속도: 9600, 19200, 38400, 57600 또는 115200",
     "RS485 speed: 9600, 19200, 38400, 57600 or 115200"},
    {TextId::CliTimeoutOption, "응답 타임아웃, 100-1000 (100 단위)", "Response timeout, 100-1000 in steps of 100"},
    {TextId::CliStationOption, "RS485 국번, 1-255", "RS485 station number, 1-255"},
    {TextId::CliParityOption, "패러티: none, even 또는 odd", "none, even or odd"},
    {TextId::HelpUsage, "사용법", "Usage"},
    {TextId::HelpOptions, "옵션", "Options"},
    {TextId::HelpCommands, "명령", "Subcommands"},
    {TextId::HelpCommandWord, "<명령>", "SUBCOMMAND"},
    {TextId::HelpOptionsWord, "옵션...", "OPTIONS"},
    {TextId::HelpRequired, "필수", "REQUIRED"},
    {TextId::HelpText, "문자열", "TEXT"},
    {TextId::HelpNumber, "정수", "INT"},
    {TextId::HelpRangeIn, "범위", "in"},
};
// clang-format on

constexpr bool InIdOrder() {
  // Runs at compile time through the static_assert below: inserting, dropping or moving a row so
  // that row i no longer carries the id whose value is i stops the build instead of making Text
  // return another row's words.
  for (std::size_t i = 0; i < std::size(kCatalog); ++i)
    if (static_cast<std::size_t>(kCatalog[i].id) != i)
      return false;
  return true;
}
static_assert(InIdOrder(), "catalog rows follow TextId");
// Together with the order check, this pins the table to exactly one row for each id from 0 through
// HelpRangeIn, so HelpRangeIn must stay the last row and the index Text computes stays inside the
// array for each of those ids.
static_assert(static_cast<std::size_t>(TextId::HelpRangeIn) + 1 == std::size(kCatalog),
              "every TextId has a row");

// ASCII-only case folding: 'K' becomes 'k', and every byte outside 'A'..'Z', including the bytes
// of UTF-8 text, comes back unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Korean, English, or nullopt for a value that names no language (C and POSIX).
std::optional<Language> LanguageOfLocale(std::string_view locale) {
  // LANGUAGE lists fallbacks; the first entry is the person's choice.
  locale = locale.substr(0, locale.find(':'));
  // Cuts the territory, codeset and modifier off: "ko_KR.UTF-8" and "ko:en_US" both reach "ko" and
  // give Korean, "KO" does too through Lower, "C.UTF-8" gives "C" and so nullopt, and any other
  // name, "de_DE" for one, gives English.
  const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
  if (name.empty() || name == "C" || name == "POSIX")
    return std::nullopt;
  if (name.size() == 2 && Lower(name[0]) == 'k' && Lower(name[1]) == 'o')
    return Language::Korean;
  return Language::English;
}

}  // namespace

// The whole table in id order, with each row's id, Korean and English text.
std::span<const CatalogEntry> TextCatalog() {
  return kCatalog;
}

// Plain indexing with no range check: `id` must be one of the enumerators the static_asserts
// cover.
std::string_view Text(TextId id, Language language) {
  const CatalogEntry& e = kCatalog[static_cast<std::size_t>(id)];
  return language == Language::Korean ? e.korean : e.english;
}

// Linear search for a row whose Korean text is exactly `korean`; the first such row gives its
// English. Text that matches no row comes back unchanged, so the Korean shows through rather than
// nothing.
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
  // Checked in the usual precedence: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG. An unset or
  // empty variable passes on to the next, but the first one with a value decides even when it
  // names no language. For example, with LANGUAGE unset, LC_ALL="C" and LANG="en_US.UTF-8", LC_ALL
  // wins, "C" gives nullopt, and the result is Korean without LANG being read.
  for (const auto& value : {language, lcAll, lcMessages, lang}) {
    if (!value || value->empty())
      continue;
    return LanguageOfLocale(*value).value_or(Language::Korean);
  }
  // Nothing set at all: Korean.
  return Language::Korean;
}

Language LanguageFromWindowsUiLanguage(unsigned short langId) {
  constexpr unsigned short kPrimaryKorean = 0x12;  // LANG_KOREAN
  // A Windows language id keeps its primary language in the low 10 bits. For example, 0x0412 gives
  // 0x12, which is Korean, and 0x0409 gives 0x09, which is English. An id of 0 also counts as
  // Korean.
  const unsigned short primary = langId & 0x3FF;
  if (langId == 0 || primary == kPrimaryKorean)
    return Language::Korean;
  return Language::English;
}

// Exact, case-sensitive names only: "ko" or "en"; "KO", "ko_KR" or an empty string give nullopt.
std::optional<Language> ParseLanguage(std::string_view name) {
  if (name == "ko")
    return Language::Korean;
  if (name == "en")
    return Language::English;
  return std::nullopt;
}

// Replaces each `{N}` with a single digit N by the Nth argument and copies everything else byte
// for byte. A placeholder with no argument stays as written: "{0} of {1}" with the single argument
// "a" gives "a of {1}". "{12}" is never a placeholder, because the character two places after the
// brace is '2' and not '}'.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // `i + 2 < size` keeps the read of the closing brace inside the pattern, so a trailing "{0" is
    // copied literally.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
      if (n < args.size()) {
        out += args.begin()[n];
        // Together with the loop's ++i, this steps past the digit and the '}' so neither is
        // copied.
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace velkorin
