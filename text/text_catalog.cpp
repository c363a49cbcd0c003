/*
 * Holds every text the program shows, in Korean and English, and the few helpers that pick a
 * language and turn the texts into finished lines. Each row of the table pairs a TextId with its
 * two texts, and compile-time checks tie the row at position i to the id whose value is i, so
 * looking a text up is a plain index. Callers take a pattern from Text and fill its {N} places
 * with FormatText; LinkErrorText does the same for a serial link's failure. The language comes
 * from locale values, a Windows UI language id or a --lang word, and two of these choosers fall
 * back to Korean when nothing names a language.
 */
#include "text/text_catalog.h"

#include <array>


namespace velkorin {
namespace {

// clang-format off
constexpr CatalogEntry kCatalog[] = {
    {TextId::OpenFailed, "통신 포트를 여는데 실패했읍니다", "Could not open the serial port."},
    {TextId::SendFailed, "지정한 통신 포트로 데이터를 송신하는데 실패했읍니다", "Could not send data through the serial port."},
    {TextId::ReceiveFailed, "지정한 통신 포트로 데이터를 수신하는데 실패했읍니다", "Could not receive data from the serial port."},
    {TextId::BadData, "지정한 통신 포트로 수신한 데이터가 잘못되었읍니다", "The data received from the serial port is invalid."},
    {TextId::ReadDone, "성공적으로 설정 정보를 읽었읍니다", "The settings were read from the gateway."},
    {TextId::WriteDone, "성공적으로 설정 정보를 다운로드하였읍니다", "The settings were written to the gateway."},
    {TextId::EnterIpAddress, "IP Address를 입력하십시요", "Enter the IP address."},
    {TextId::EnterSubnetMask, "Subnet Address를 입력하십시요", "Enter the subnet mask."},
    {TextId::EnterGateway, "Gateway Address를 입력하십시요", "Enter the gateway address."},
    {TextId::EnterServerIp, "Server IP Address를 입력하십시요", "Enter the server IP address."},
    {TextId::EnterServerPort, "Server Port를 입력하십시요", "Enter the server port."},
    {TextId::NoGatewayFound, "응답하는 게이트웨이를 찾지 못했읍니다", "No gateway answered."},
    {TextId::PortNoteConsole, "시스템 콘솔", "system console"},
    {TextId::PortNoteAbsent, "연결되지 않음", "not connected"},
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
    {TextId::WriteAnyway, "그래도 쓰시겠습니까?", "Write anyway?"},
    {TextId::WindowHelpDescription,
     "RS485 to MODBUS-RTU TCP/IP Client Gateway의 설정을 시리얼 포트로 읽고 씁니다.",
     "Reads and writes the configuration of an RS485 to MODBUS-RTU TCP/IP client gateway over a "
     "serial port."},
    {TextId::WindowHelpPort,
     "포트 목록에서 PATH를 선택합니다. 목록에 없으면 추가합니다 (가상 터미널, /dev/serial/by-id "
     "링크, 직렬 장치 서버 뒤의 포트 rfc2217://호스트:포트 또는 socket://호스트:포트). 여러 번 줄 수 "
     "있습니다: 처음 것이 선택되고 나머지는 목록에 더해집니다.",
     "Select PATH in the port list, adding it when it is not there (a pseudo-terminal, a "
     "/dev/serial/by-id link, a port behind a serial device server as rfc2217://HOST:PORT or "
     "socket://HOST:PORT). May be given more than once: the first is selected, the others are "
     "offered."},
    {TextId::WindowHelpLang,
     "시스템 언어와 관계없이 창을 LANG으로 보여 줍니다: ko (한국어) 또는 en (영어).",
     "Show the window in LANG, ko (Korean) or en (English), whatever the system's language."},
    {TextId::LangRefused, "--lang에는 ko 또는 en을 주십시오 ('{0}'은(는) 쓸 수 없습니다)",
     "--lang takes ko or en, not '{0}'"},
    {TextId::PortsNotFollowed, "포트 목록이 장치의 연결과 분리를 따라가지 않습니다: {0}",
     "the port list will not follow the hardware: {0}"},

    // velkorin-cli's help.
    {TextId::CliAbout,
     "RS485 to MODBUS-RTU TCP/IP Client Gateway의 설정 정보를 읽고 쓰며, 프로파일과 계획 파일로 여러 대를 설정합니다.",
     "Reads and writes the configuration of an RS485 to MODBUS-RTU TCP/IP client gateway, and sets up many of them from profiles and plans."},
    {TextId::CliHelpFlag, "이 도움말을 출력하고 끝냅니다", "Print this help message and exit"},
    {TextId::CliVersionFlag, "프로그램 버전을 출력하고 끝냅니다", "Display program version information and exit"},
    {TextId::CliVerboseFlag, "주고받은 프레임을 모두 시각과 함께 stderr에 출력합니다",
     "Print every frame sent and received, with a timestamp, on stderr"},
    {TextId::CliLangOption, "도움말과 메시지의 언어: ko(한국어) 또는 en(영어). 기본값은 시스템 언어",
     "Language of the help and messages: ko (Korean) or en (English); default: the system's language"},
    {TextId::CliReadCommand, "게이트웨이의 설정 정보를 읽습니다", "Read the gateway's configuration"},
    {TextId::CliWriteCommand, "게이트웨이에 값을 씁니다. 주지 않은 값은 게이트웨이의 값을 그대로 둡니다",
     "Write values to the gateway; values not given keep what the gateway has"},
    {TextId::CliDiffCommand, "쓰기로 바뀔 값을 출력합니다. 바뀔 값이 없으면 0, 있으면 1로 끝냅니다",
     "Print what a write would change; exit 0 when nothing, 1 when something"},
    {TextId::CliApplyCommand, "계획 파일(CSV 또는 JSON)의 모든 장치를 설정합니다",
     "Set up every unit of a plan (CSV or JSON)"},
    {TextId::CliStationCommand, "한 포트에 차례로 연결되는 장치를 Ctrl+C를 누를 때까지 설정합니다",
     "Set up units plugged in one after another on one port, until Ctrl+C"},
    {TextId::CliPortsCommand, "이 컴퓨터의 시리얼 포트 목록을 출력합니다 (-v: USB ID, 시리얼 번호, by-id 링크)",
     "List the serial ports of this machine (-v: USB ids, serial number, by-id link)"},
    {TextId::CliScanCommand, "콘솔이 아닌 비어 있는 포트마다 게이트웨이의 MAC을 묻습니다 (\":O\" 한 번)",
     "Ask each free port that is not the console for a gateway's MAC (one \":O\")"},
    {TextId::CliPortOption, "포트 목록의 포트 이름, 장치의 절대 경로, 또는 직렬 장치 서버 뒤의 포트: rfc2217://호스트:포트 (RFC 2217) 또는 socket://호스트:포트 (TCP 그대로, 서버의 회선이 이미 115200 8N1이어야 함)",
     "Port name from the port list, an absolute device path, or a port behind a serial device server: rfc2217://HOST:PORT (RFC 2217) or socket://HOST:PORT (raw TCP; the server's line must already be 115200 8N1)"},
    {TextId::CliJsonObjectFlag, "JSON 객체 하나로 출력합니다", "Print one JSON object"},
    {TextId::CliJsonLinesFlag, "JSON lines 형식으로 출력합니다", "Print JSON lines"},
    {TextId::CliJsonArrayFlag, "JSON 배열 하나로 출력합니다", "Print one JSON array"},
    {TextId::CliFromOption, "프로파일: read --json이 출력하는 JSON 객체",
     "A profile: the JSON object that read --json prints"},
    {TextId::CliExpectMacOption, "게이트웨이의 MAC이 이 값이 아니면 쓰지 않습니다 (값을 주지 않으면 프로파일의 mac)",
     "Refuse to write unless the gateway has this MAC (alone: the profile's mac)"},
    {TextId::CliForceFlag, "게이트웨이가 이미 모든 값을 가지고 있어도 씁니다",
     "Write even when the gateway already holds every value"},
    {TextId::CliForceRowsFlag, "게이트웨이가 이미 가진 행도 씁니다", "Write even rows the gateway already holds"},
    {TextId::CliPlanOption, "계획 파일", "The plan file"},
    {TextId::CliJobsOption, "동시에 작업할 포트 수, 1-64 (기본 4)", "How many ports to work on at once, 1-64 (default 4)"},
    {TextId::CliReportOption, "행별 결과를 이 파일에도 씁니다 (JSON lines)",
     "Also write the row results here (JSON lines)"},
    {TextId::CliAllowOddFlag, "네트워크에서 동작할 수 없는 주소를 거부하지 않고 경고만 합니다",
     "Warn about addresses that cannot work on a network instead of refusing them"},
    {TextId::CliLogOption, "스테이션의 기록 파일 (JSON lines)", "The station's record (JSON lines)"},
    {TextId::CliPollMsOption, "포트를 확인하는 간격(밀리초), 10-60000 (기본 500)", "Milliseconds between looks at the port, 10-60000 (default 500)"},
    {TextId::CliScanPortOption, "이 포트를 확인합니다 (여러 번 지정 가능); 기본값: 목록의 포트",
     "Probe this port (repeatable); default: the listed ports"},
    {TextId::CliIpOption, "게이트웨이의 IP 주소 A.B.C.D", "Gateway IP address A.B.C.D"},
    {TextId::CliSubnetOption, "서브넷 마스크 A.B.C.D", "Subnet mask A.B.C.D"},
    {TextId::CliGatewayOption, "기본 게이트웨이 A.B.C.D", "Default gateway A.B.C.D"},
    {TextId::CliServerIpOption, "MODBUS TCP 서버 주소 A.B.C.D", "MODBUS TCP server address A.B.C.D"},
    {TextId::CliServerPortOption, "MODBUS TCP 서버 포트, 1-65535", "MODBUS TCP server port, 1-65535"},
    {TextId::CliUnitIdOption, "MODBUS TCP 국번 (unit identifier, 창의 \"MODBUS TCP/IP 국번\"), 1-255", "MODBUS TCP unit identifier, 1-255"},
    {TextId::CliBaudOption, "RS485 통신 속도: 9600, 19200, 38400, 57600 또는 115200",
     "RS485 speed: 9600, 19200, 38400, 57600 or 115200"},
    {TextId::CliTimeoutOption, "응답 타임아웃, 100-1000 (100 단위)", "Response timeout, 100-1000 in steps of 100"},
    {TextId::CliStationOption, "RS485 쪽 국번 (station number, 창의 \"RS485 국번\"), 1-255", "RS485 station number, 1-255"},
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

    // velkorin-cli's messages.
    {TextId::DetailOpenFailed, "포트 \"{0}\"을(를) 열 수 없습니다", "could not open port \"{0}\""},
    {TextId::DetailNotSent, "{0}: 명령을 보내지 못했습니다", "{0}: the command could not be sent"},
    {TextId::DetailNoReply, "{0}: 제한 시간 안에 응답이 없었습니다", "{0}: no reply within the time limit"},
    {TextId::DetailMalformedReply, "{0}: 응답 \"{1}\"이(가) 불완전하거나 형식이 잘못되었습니다", "{0}: incomplete or malformed reply \"{1}\""},
    {TextId::DetailBadChecksum, "{0}: 응답 \"{1}\"의 체크섬이 맞지 않습니다", "{0}: checksum mismatch in reply \"{1}\""},
    {TextId::DetailSystemError, "{0}, 오류 {1}", "{0}, error {1}"},
    {TextId::DetailLine, "상세: {0}", "detail: {0}"},
    {TextId::HintDialout, "사용자를 'dialout' 그룹에 넣고 (sudo usermod -aG dialout \"$USER\") 다시 로그인하십시오", "add your user to the 'dialout' group (sudo usermod -aG dialout \"$USER\") and log in again"},
    {TextId::HintPortsCommand, "'velkorin-cli ports'로 이 컴퓨터의 시리얼 포트를 볼 수 있습니다", "'velkorin-cli ports' lists the serial ports of this machine"},
    {TextId::HintCloseOther, "포트를 쓰고 있는 다른 프로그램을 닫고 다시 시도하십시오", "close the other program that uses the port and try again"},
    {TextId::NoCommands, "없음", "nothing"},
    {TextId::WarningLine, "경고: {0}", "warning: {0}"},
    {TextId::WarningOwnLine, "경고 (장치가 이미 가진 값): {0}", "warning (values the unit already holds): {0}"},
    {TextId::OddAddressesNothingSent, "{0}. 아무것도 보내지 않았습니다 (--allow-odd-addresses로 그래도 쓸 수 있습니다)", "{0}; nothing was sent (--allow-odd-addresses writes it all the same)"},
    {TextId::CannotBeRead, "{0}: 읽을 수 없습니다", "{0}: cannot be read"},
    {TextId::CannotBeWritten, "{0}: 쓸 수 없습니다", "{0}: cannot be written"},
    {TextId::StopBeforeWrite, "아무것도 쓰기 전에 중단되었습니다", "interrupted before anything was written"},
    {TextId::StopDuringWriteNothing, "쓰는 도중에 멈췄습니다. 게이트웨이가 아직 받아들인 명령은 없지만, 보내던 명령은 적용되었을 수 있습니다", "stopped during the write; the gateway had accepted nothing yet, but the command in flight may have landed"},
    {TextId::StopDuringWrite, "쓰는 도중에 멈췄습니다. 게이트웨이가 받아들인 명령: {0}. 새 값이 적용되었을 수 있습니다", "stopped during the write; the gateway had accepted {0}; the new values may be live"},
    {TextId::StopDuringReadBack, "게이트웨이가 새 값을 받아들이고 저장했지만, 다시 읽어 확인하기 전에 멈췄습니다", "stopped after the gateway accepted and saved the new values, before they were read back to check them"},
    {TextId::InterruptedWriteFinished, "중단되었습니다. 진행 중이던 쓰기는 먼저 마쳤습니다", "interrupted; the write in progress was finished first"},
    {TextId::LettingWriteFinish, "중단되었습니다. 진행 중인 쓰기를 마치는 중입니다 (즉시 멈추려면 Ctrl+C를 한 번 더 누르십시오)", "interrupted; letting the write in progress finish (press Ctrl+C again to stop at once)"},
    {TextId::Interrupted, "중단되었습니다", "interrupted"},
    {TextId::OtherUnitAnswered, "{0}의 게이트웨이는 {2}이(가) 아니라 {1}입니다. 아무것도 쓰지 않았습니다", "the gateway on {0} is {1}, not {2}; nothing was written"},
    {TextId::OtherUnitMessage, "다른 장치가 응답했습니다", "another unit answered"},
    {TextId::PartlyWrittenNothing, "쓰기가 멈췄습니다. 게이트웨이가 받아들인 명령은 없지만, 보내던 명령은 적용되었을 수 있습니다", "the write stopped after the gateway accepted nothing; the command in flight may have landed"},
    {TextId::PartlyWritten, "쓰기가 멈췄습니다. 게이트웨이가 받아들인 명령: {0}. 새 값이 적용되었을 수 있습니다", "the write stopped after the gateway accepted {0}; the new values may be live"},
    {TextId::AlreadyHoldsEveryValue, "게이트웨이에 이미 모든 값이 있어 아무것도 쓰지 않았습니다 (--force를 주면 그래도 씁니다)", "the gateway already holds every value; nothing was written (--force writes anyway)"},
    {TextId::EchoDiffers, "게이트웨이가 돌려보낸 값이 보낸 값과 다릅니다", "the gateway echoed values that differ from those sent"},
    {TextId::DiffSame, "같음: 게이트웨이 {0}에 모든 값이 이미 있습니다", "same: the gateway {0} holds every value"},
    {TextId::PortDiscoveryFailed, "포트 검색: {0}", "port discovery: {0}"},
    {TextId::PortConsole, "(콘솔)", "(console)"},
    {TextId::PortSerialNumber, "시리얼 번호 {0}", "serial {0}"},
    {TextId::ScanGateway, "게이트웨이", "gateway"},
    {TextId::ScanNoAnswer, "응답 없음", "no answer"},
    {TextId::ScanNotGateway, "게이트웨이 아님", "not a gateway"},
    {TextId::ScanNotOpened, "열 수 없음", "not opened"},
    {TextId::ScanSendFailed, "보내기 실패", "send failed"},
    {TextId::ScanConsole, "콘솔, 확인하지 않음", "console, not probed"},
    {TextId::ResultDone, "완료", "done"},
    {TextId::ResultUnchanged, "변경 없음", "unchanged"},
    {TextId::ResultOtherUnit, "다른 장치", "other-unit"},
    {TextId::ResultFailed, "실패", "failed"},
    {TextId::ResultPartlyWritten, "일부만 기록됨", "partly-written"},
    {TextId::ResultMismatch, "불일치", "mismatch"},
    {TextId::ResultSkipped, "건너뜀", "skipped"},
    {TextId::ResultInterrupted, "중단됨", "interrupted"},
    {TextId::ResultNoRow, "행 없음", "no-row"},
    {TextId::ResultUnverified, "저장됨, 확인 안 됨", "saved, not verified"},
    {TextId::ResultOddAddresses, "주소 이상", "odd addresses"},
    {TextId::UnitAccepted, "게이트웨이가 받아들인 명령: {0}", "the gateway accepted {0}"},
    {TextId::UnitReadBack, "다시 읽은 값", "read back"},
    {TextId::UnitWanted, "{0}={1} (요청한 값 {2})", "{0}={1} (wanted {2})"},
    {TextId::PlanNothingOpened, "{0}: {1}. 아무것도 열지 않았습니다", "{0}: {1}; nothing was opened"},
    {TextId::PlanRowFinding, "{0}: {1}행: {2}", "{0}: row {1}: {2}"},
    {TextId::PlanRowWarning, "{0}: {1}행: 경고: {2}", "{0}: row {1}: warning: {2}"},
    {TextId::PlanRefused, "{0}: 계획을 받아들이지 않았습니다. 아무것도 열지 않았습니다 (--allow-odd-addresses를 주면 이상한 주소도 통과시킵니다)", "{0}: the plan is refused; nothing was opened (--allow-odd-addresses lets odd addresses through)"},
    {TextId::StopNoRow, "즉시 멈췄습니다. 쓰던 행은 없습니다", "stopped at once; no row was being written"},
    {TextId::StopRows, "즉시 멈췄습니다. 다음 행을 쓰던 중이었으므로 일부만 바뀌었을 수 있습니다:{0}", "stopped at once; these rows were being written and may be partly changed:{0}"},
    {TextId::RowOnPort, "{0}행 ({1})", "row {0} ({1})"},
    {TextId::InterruptedNoRow, "중단되었습니다. 쓰던 행은 없습니다", "interrupted; no row was being written"},
    {TextId::RowLine, "{0}행 {1}: {2}", "row {0} {1}: {2}"},
    {TextId::RowSkipped, "건너뜀 (중단됨)", "skipped (interrupted)"},
    {TextId::ApplySummary, "apply: 전체 {0}행, {1}", "apply: {0} rows, {1}"},
    {TextId::ApplyCount, "{1} {0}", "{0} {1}"},
    {TextId::LogLinesPassedOver, "{0}: 항목이 아닌 {1}줄은 건너뛰었습니다", "{0}: {1} line(s) are not entries and were passed over"},
    {TextId::StationStopped, "스테이션을 멈췄습니다", "station stopped"},
    {TextId::StationWaiting, "station: {0}에서 게이트웨이를 기다립니다 (계획 {1}행, 이미 적용한 행 {2}개)", "station: waiting for a gateway on {0} ({1} plan rows, {2} already given)"},
    {TextId::NoRowLeftForUnit, "이 장치에 줄 계획 행이 남아 있지 않습니다", "no plan row is left for this unit"},
    {TextId::NoRowLeftUnplug, "{0}: 남은 계획 행이 없습니다. 장치를 빼십시오", "{0}: no plan row left; unplug it"},
    {TextId::StopWhileSettingUp, "{0}({1}행)을(를) 설정하던 중 즉시 멈췄습니다. 기록에는 시작한 것으로 남습니다", "stopped at once while setting up {0} (row {1}); the log records it as started"},
    {TextId::StopWhileReadingBack, "{0}({1}행)을(를) 쓰고 저장한 뒤 다시 읽어 확인하기 전에 즉시 멈췄습니다. 기록에는 확인 안 됨으로 남습니다", "stopped at once after {0} (row {1}) was written and saved, before it was read back; the log records it as unverified"},
    {TextId::DetailAccepted, "{0}; 받아들인 명령: {1}", "{0}; accepted {1}"},
    {TextId::ResultNotWritten, "{0}: 결과를 쓸 수 없습니다", "{0}: the result could not be written"},
    {TextId::StationUnitLine, "{0}: {1}행 {2}", "{0}: row {1} {2}"},
    {TextId::CheckedAgain, "(다시 확인함)", "(checked again)"},
    {TextId::StationDone, "station: 멈췄습니다. 완료한 장치 {0}대", "station: stopped; {0} unit(s) done"},
    {TextId::UnknownCommand, "알 수 없는 명령 \"{0}\" (명령: {1})", "unknown command \"{0}\" (commands: {1})"},
    {TextId::UnknownOption, "{1}에 없는 옵션 \"{0}\"", "unknown option \"{0}\" for {1}"},
    {TextId::DiffNeedsValues, "diff: --from FILE 또는 비교할 값을 주십시오", "diff: give --from FILE or values to compare"},
    {TextId::ExpectMacNeedsMac, "--expect-mac: MAC을 주거나, \"mac\"이 있는 프로파일을 --from으로 주십시오", "--expect-mac: give a MAC, or a profile with \"mac\" in --from"},
    {TextId::NothingSent, "{0}: {1}. 아무것도 보내지 않았습니다", "{0}: {1}; nothing was sent"},
    {TextId::WriteNeedsValues, "write: 바꿀 값을 하나 이상 주십시오", "write: give at least one value to change"},
    {TextId::InvalidValue, "{0}의 값이 잘못되었습니다. 가능한 값: {1}", "invalid value for {0}: expected {1}"},
    {TextId::Expected, "{0}: 가능한 값: {1}", "{0}: expected {1}"},
    {TextId::KeyName, "키 \"{0}\"", "key \"{0}\""},
    {TextId::ExpectWholeDecimal, "10진수 정수", "a whole decimal number"},
    {TextId::ExpectWholeNumber, "정수 값", "a whole number"},
    {TextId::ExpectString, "문자열 값", "a string"},
    {TextId::ExpectDottedQuad, "0-255의 숫자 넷을 점으로 이은 A.B.C.D", "a dotted quad A.B.C.D of numbers 0-255"},
    {TextId::ExpectBaudRate, "9600, 19200, 38400, 57600, 115200 중 하나", "9600, 19200, 38400, 57600 or 115200"},
    {TextId::ExpectTimeout, "100-1000 (100 단위)", "100-1000 in steps of 100"},
    {TextId::ExpectParity, "none, even, odd 중 하나", "none, even or odd"},
    {TextId::ExpectParityCode, "0에서 255 사이의 패러티 코드", "a parity code from 0 to 255"},
    {TextId::ParityCodeDisagrees, "{0}: \"{1}\"은(는) parityCode {2}와(과) 맞지 않습니다 (코드 {2}은(는) {3})", "{0}: \"{1}\" does not agree with parityCode {2}, which is {3}"},
    {TextId::ExpectMac, "00-1A-2B-3C-4D-5E처럼 16진수 두 자리 여섯 쌍", "six hex pairs such as 00-1A-2B-3C-4D-5E"},
    {TextId::KeyEmpty, "{0}: 비어 있습니다", "{0}: empty"},
    {TextId::UnknownKey, "알 수 없는 키 \"{0}\" (\"{1}\"을(를) 뜻했습니까? 키: {2})", "unknown key \"{0}\" (did you mean \"{1}\"? the keys are {2})"},
    {TextId::ExpectJsonObject, "JSON 객체여야 합니다", "expected a JSON object"},
    {TextId::OutOfRange, "{0}: {1}은(는) 범위를 벗어났습니다", "{0}: {1} is out of range"},
    {TextId::NoPortKey, "\"port\"가 없습니다", "no \"port\""},
    {TextId::NotValidJson, "올바른 JSON이 아닙니다: {0}", "not valid JSON: {0}"},
    {TextId::AtLine, "{0}번째 줄: {1}", "line {0}: {1}"},
    {TextId::AtEntry, "{0}번째 항목: {1}", "entry {0}: {1}"},
    {TextId::QuoteNotClosed, "따옴표가 닫히지 않았습니다", "a quote is not closed"},
    {TextId::UnknownColumn, "알 수 없는 열 \"{0}\" (\"{1}\"을(를) 뜻했습니까? 열: {2})", "unknown column \"{0}\" (did you mean \"{1}\"? the columns are {2})"},
    {TextId::ColumnTwice, "열 \"{0}\"이(가) 두 번 나옵니다", "column \"{0}\" appears twice"},
    {TextId::NoPortColumn, "머리글에 \"port\" 열이 없습니다", "the header has no \"port\" column"},
    {TextId::CellCount, "머리글은 {1}칸인데 {0}칸입니다", "{0} cells where the header has {1}"},
    {TextId::PlanEmpty, "계획이 비어 있습니다", "the plan is empty"},
    {TextId::FindingNonContiguousMask, "서브넷 마스크 {0}이(가) 연속된 마스크가 아닙니다", "the subnet mask {0} is not contiguous"},
    {TextId::FindingIpIsNetwork, "IP 주소 {0}이(가) 자기 서브넷 {1}의 네트워크 주소입니다", "the IP address {0} is the network address of its subnet {1}"},
    {TextId::FindingIpIsBroadcast, "IP 주소 {0}이(가) 자기 서브넷 {1}의 브로드캐스트 주소입니다", "the IP address {0} is the broadcast address of its subnet {1}"},
    {TextId::FindingGatewayOutside, "게이트웨이 {0}이(가) IP 주소의 서브넷 {1} 밖에 있습니다", "the gateway {0} is outside the IP address's subnet {1}"},
    {TextId::FindingServerAtOwnIp, "서버 IP 주소 {0}이(가) 장치 자신의 IP 주소입니다", "the server IP address {0} is the unit's own IP address"},
    {TextId::ConflictSameIp, "{0}행과 {1}행이 같은 IP 주소 {2}을(를) 줍니다", "rows {0} and {1} both give IP address {2}"},
    {TextId::ConflictSameMac, "{0}행과 {1}행이 둘 다 MAC {2}을(를) 요구합니다", "rows {0} and {1} both insist on MAC {2}"},
    {TextId::ConflictPortWithoutMac, "{0}행과 {1}행이 둘 다 MAC 없이 같은 포트 {2}에 있습니다: 뒤의 행이 앞의 행의 장치를 덮어씁니다. 행마다 mac을 지정하십시오",
     "rows {0} and {1} are both on port {2} and name no mac: the later row would write over the earlier row's unit; give each row its mac"},
    {TextId::WaitingForReply, "{2}에서 :{1}의 응답을 최대 {0} ms 기다리는 중...", "waiting up to {0} ms for the reply to :{1} on {2}..."},

    // velkorin-sim.
    {TextId::SimUsage,
     "사용법: velkorin-sim [--link PATH] [--state FILE] [--mac MAC] [--line-rate BAUD]\n"
     "                     [--turnaround MS] [--strict-line] [--fault LETTER:KIND[:ARG]]...\n"
     "                     [--lang ko|en]\n"
     "        velkorin-sim --help | --version\n"
     "  fault: silent badsum wrongletter truncate:N surplus:N lower garbage delay:MS\n"
     "         split:N:MS hangup[:N] parity:HH hold   (LETTER는 O P Q Y Z S 중 하나)\n"
     "  터미널의 경로를 먼저 출력하고, SIGINT나 SIGTERM을 받을 때까지 응답한 뒤 0으로 끝냅니다.\n"
     "  hangup 뒤에는 신호를 받을 때까지 터미널을 닫아 둡니다 (--link는 가리키는 곳 없이 남습니다).\n"
     "  --strict-line: 터미널의 회선이 115200 bit/s 8N1일 때만 응답합니다. 다른 속도나 형식에서는\n"
     "  실제 장치처럼 잡음만 듣고 응답하지 않습니다.\n",
     "usage: velkorin-sim [--link PATH] [--state FILE] [--mac MAC] [--line-rate BAUD]\n"
     "                    [--turnaround MS] [--strict-line] [--fault LETTER:KIND[:ARG]]...\n"
     "                    [--lang ko|en]\n"
     "       velkorin-sim --help | --version\n"
     "  faults: silent badsum wrongletter truncate:N surplus:N lower garbage delay:MS\n"
     "          split:N:MS hangup[:N] parity:HH hold   (LETTER one of O P Q Y Z S)\n"
     "  Prints the terminal's path first, serves until SIGINT or SIGTERM, exits 0. After a\n"
     "  hangup the terminal is closed for good (the --link dangles) until the signal.\n"
     "  --strict-line: answers only while the terminal's line is 115200 bit/s 8N1; at any other\n"
     "  speed or framing it hears garbage, as a real unit would, and stays silent.\n"},
    {TextId::SimUnknownArgument, "알 수 없는 인수입니다", "unknown argument"},
    {TextId::SimNeedsValue, "값이 필요합니다", "needs a value"},
    {TextId::SimNeedsPath, "경로가 필요합니다", "needs a path"},
    {TextId::SimLangExpected, "ko 또는 en이어야 합니다", "expected ko or en"},
    {TextId::SimBadLineRate, "'{0}'은(는) 50에서 4000000 bit/s 사이의 통신 속도가 아닙니다", "'{0}' is not a line speed from 50 to 4000000 bit/s"},
    {TextId::SimBadTurnaround, "'{0}'은(는) 0에서 600000 ms 사이의 시간이 아닙니다", "'{0}' is not a time from 0 to 600000 ms"},
    {TextId::SimTerminalGone, "터미널이 사라졌습니다. 신호를 기다립니다", "the terminal went away; waiting for a signal"},
    {TextId::SimStateNotWritten, "--state {0}: 쓸 수 없습니다: {1}", "--state {0}: could not be written: {1}"},
    {TextId::SimHungUp, "'{0}' 명령의 fault로 터미널을 끊었습니다. 신호를 기다립니다", "hung up the terminal (fault on '{0}'); waiting for a signal"},
    {TextId::SimNotRegularFile, "일반 파일이 아닙니다", "is not a regular file"},
    {TextId::SimCannotBeRead, "읽을 수 없는 파일입니다", "cannot be read"},
    {TextId::SimNotSymlink, "이미 있고 심볼릭 링크가 아닙니다", "exists and is not a symbolic link"},
    {TextId::FaultExpectedShape, "LETTER:KIND[:ARG] 형식이어야 합니다", "expected LETTER:KIND[:ARG]"},
    {TextId::FaultBadLetter, "LETTER는 O, P, Q, Y, Z, S 중 하나여야 합니다", "the letter must be one of O, P, Q, Y, Z, S"},
    {TextId::FaultUnknownKind, "알 수 없는 종류 '{0}' (silent, badsum, wrongletter, truncate:N, surplus:N, lower, garbage, delay:MS, split:N:MS, hangup[:N], parity:HH, hold)", "unknown kind '{0}' (silent, badsum, wrongletter, truncate:N, surplus:N, lower, garbage, delay:MS, split:N:MS, hangup[:N], parity:HH, hold)"},
    {TextId::FaultNoArgument, "{0}에는 인수가 없어야 합니다", "expected {0} without an argument"},
    {TextId::FaultCount, "{0}:N 형식이어야 합니다 (N은 0에서 4096)", "expected {0}:N with N from 0 to 4096"},
    {TextId::FaultDelay, "delay:MS 형식이어야 합니다 (MS는 0에서 600000)", "expected delay:MS with MS from 0 to 600000"},
    {TextId::FaultSplit, "split:N:MS 형식이어야 합니다 (N은 0에서 4096, MS는 0에서 600000)", "expected split:N:MS with N from 0 to 4096 and MS from 0 to 600000"},
    {TextId::FaultHangup, "hangup 또는 hangup:N 형식이어야 합니다 (N은 0에서 4096)", "expected hangup or hangup:N with N from 0 to 4096"},
    {TextId::FaultParityLetter, "parity는 시리얼 블록(Q 또는 Z)에만 쓸 수 있습니다", "parity applies to the serial block only (Q or Z)"},
    {TextId::FaultParity, "parity:HH 형식이어야 합니다 (HH는 16진수 두 자리)", "expected parity:HH with two hex digits"},
    {TextId::StateNotJson, "올바른 JSON 파일이 아닙니다", "not valid JSON"},
    {TextId::StateNotObject, "JSON 객체가 아닙니다", "not a JSON object"},
    {TextId::StateBadMac, "mac: \"00-1A-2B-3C-4D-5E\" 같은 문자열이어야 합니다", "mac: expected a text like \"00-1A-2B-3C-4D-5E\""},
    {TextId::StateBadAddress, "{0}: \"192.168.0.100\" 같은 점 표기 주소여야 합니다", "{0}: expected a dotted address like \"192.168.0.100\""},
    {TextId::StateBadNumber, "{0}: 0에서 {1} 사이의 정수여야 합니다", "{0}: expected a whole number from 0 to {1}"},
    {TextId::PlanRefusedConflicts, "{0}: 계획을 받아들이지 않았습니다. 아무것도 열지 않았습니다", "{0}: the plan is refused; nothing was opened"},
    {TextId::EmptyPath, "{0}: 경로가 비어 있습니다", "{0}: the path is empty"},
    {TextId::LogNotRegular, "{0}: 스테이션 기록은 일반 파일이어야 합니다 (장치, FIFO, 터미널은 아무것도 남기지 않습니다). 아무것도 열지 않았습니다", "{0}: a station's log must be a regular file (a device, a FIFO or a terminal keeps nothing); nothing was opened"},
    {TextId::PortNameEmpty, "포트 이름이 비어 있습니다. 아무것도 열지 않았습니다", "the port name is empty; nothing was opened"},
    {TextId::InputCannotBeRead, "{0}: 읽을 수 없습니다 ({1})", "{0}: cannot be read ({1})"},
    {TextId::InputIsFolder, "{0}: 파일이 아니라 폴더입니다", "{0}: is a folder, not a file"},
    {TextId::InputNotRegular, "{0}: 일반 파일이 아닙니다 (FIFO, 장치 또는 소켓)", "{0}: is not a regular file (a FIFO, a device or a socket)"},
    {TextId::InputTooLarge, "{0}: {1} MiB보다 큽니다", "{0}: is larger than {1} MiB"},
    {TextId::RecordCannotOpen, "{0}: 열 수 없습니다 ({1})", "{0}: cannot be opened ({1})"},
    {TextId::RecordInUse, "{0}: {1}(PID {2})이(가) 사용 중입니다", "{0}: in use by {1} (PID {2})"},
    {TextId::RecordInUseUnnamed, "{0}: 다른 프로그램이 사용 중입니다", "{0}: in use by another program"},
    {TextId::RecordLineFailed, "{0}: 기록을 쓰지 못했습니다 ({1})", "{0}: a line could not be written ({1})"},
    {TextId::UnitsAlreadyWritten, "이미 쓴 장치:", "units already written:"},
    {TextId::OutputFailed, "출력을 쓰지 못했습니다 ({0})", "the output could not be written ({0})"},
    {TextId::ReportIsStationLog, "{0}은(는) 스테이션 기록입니다. --report는 그 내용을 지우므로 받지 않습니다. 다른 파일을 지정하십시오", "{0} is a station's log: --report would empty it; name another file"},
    {TextId::RowSavedNotChecked, "{0}: 저장됨, 다시 읽기 전", "{0}: saved, not yet read back"},
    {TextId::SameFileRefused, "{0}와(과) {1}은(는) 같은 파일입니다. 아무것도 열지 않았습니다", "{0} and {1} are the same file; nothing was opened"},
    {TextId::LogNotLedger, "{0}: 스테이션 기록이 아닙니다. 파일은 그대로 두었습니다 (다른 --log를 지정하십시오)", "{0}: not a station log; the file was left as it is (name another --log)"},
    {TextId::LogDamaged, "{0}: {1}번째 줄이 손상되어 어느 행을 주었는지 알 수 없습니다. 아무것도 열지 않았습니다 (줄을 고치거나 새 기록을 시작하십시오)", "{0}: line {1} is damaged, so the rows given cannot be known; nothing was opened (mend the line, or start a new log)"},
    {TextId::LogStartClosed, "{0}: {1}행({2})의 결과가 기록되지 않았습니다. 중단됨으로 기록하고, 장치가 다시 연결되면 마무리합니다", "{0}: row {1} ({2}) has no logged outcome; it is logged as interrupted and finished when the unit comes back"},
    {TextId::LogStartClosedDetail, "스테이션이 이 장치의 결과를 기록하기 전에 멈췄습니다", "the station stopped before this unit's outcome was logged"},
    {TextId::ResultRecordFailed, "기록 실패", "record failed"},
    {TextId::EarlierWriteFinished, "이전에 끊긴 쓰기를 마무리함", "finished an earlier cut-off write"},
    {TextId::UnfinishedWriteFound, "{0}: {1}에 대한 이전 쓰기가 저장(:S) 전에 끊겼으므로, 값이 같아도 모든 명령을 다시 보냈습니다", "{0}: an earlier write to {1} was cut off before its save (:S), so every command was sent again, even where the values matched"},
    {TextId::UnfinishedWriteNote, "{0}: {1}에 끝나지 않은 쓰기가 있습니다. 값이 저장되지 않아 다음 전원을 켤 때 사라질 수 있습니다. 같은 쓰기를 다시 실행하십시오", "{0}: {1} has an unfinished write: its values may not be saved and may be gone at the next power cycle; run the write again"},
    {TextId::RecordNotWrittenNothingSent, "끝나지 않은 쓰기 기록을 쓸 수 없어 아무것도 보내지 않았습니다: {0}", "the record of unfinished writes could not be written, so nothing was sent: {0}"},
    {TextId::RecordNotCleared, "끝나지 않은 쓰기 기록을 지울 수 없습니다 ({0}). 다음 쓰기는 모든 명령을 다시 보냅니다", "the record of unfinished writes could not be cleared ({0}); the next write sends every command again"},
    {TextId::StopRowsWritten, "즉시 멈췄습니다. 지금 쓰던 행은 없지만, 이미 쓴 행이 있습니다", "stopped at once; no row was being written, but some rows were written"},
    {TextId::DuplicateKey, "키 \"{0}\"가 두 번 나옵니다", "key \"{0}\" is given twice"},
    {TextId::FindingIpNotUsable, "IP 주소 {0}은(는) 장치의 주소로 쓸 수 없습니다 (루프백, 멀티캐스트, 0.0.0.0 또는 브로드캐스트)", "the IP address {0} cannot be a unit's address (loopback, multicast, 0.0.0.0 or broadcast)"},
    {TextId::FindingMaskZero, "서브넷 마스크 0.0.0.0으로는 네트워크를 이룰 수 없습니다", "the subnet mask 0.0.0.0 leaves no network"},
    {TextId::FindingServerUnusable, "서버 IP 주소 {0}에는 연결할 수 없습니다 (0.0.0.0, 브로드캐스트 또는 루프백)", "the server IP address {0} cannot be reached (0.0.0.0, broadcast or loopback)"},
    {TextId::FindingGatewayIsOwnIp, "게이트웨이 {0}이(가) 장치 자신의 IP 주소입니다", "the gateway {0} is the unit's own IP address"},
    {TextId::FindingIpReserved, "IP 주소 {0}은(는) 예약된 대역 240.0.0.0/4에 있어 네트워크에서 쓰이지 않습니다", "the IP address {0} is in 240.0.0.0/4, which is reserved and not used on networks"},
    {TextId::FindingMaskAllOnes, "서브넷 마스크 255.255.255.255로는 서브넷에 장치 말고 다른 주소가 없어 게이트웨이에도 닿을 수 없습니다", "the subnet mask 255.255.255.255 leaves no other address on the unit's subnet, not even a gateway"},
    {TextId::StoppedDuringUnitWrite, "쓰는 도중에 스테이션을 즉시 멈췄습니다. 장치가 다시 연결되면 마무리합니다", "the station was stopped at once during the write; the unit is finished when it comes back"},
    {TextId::StoppedDuringReadBack, "쓰고 저장했지만, 다시 읽어 확인하기 전에 스테이션을 즉시 멈췄습니다. 장치가 다시 연결되면 확인합니다", "written and saved, but the station was stopped at once before the values were read back; the unit is checked when it comes back"},
    {TextId::SimHolding, "'{0}'의 응답을 SIGUSR1을 받을 때까지 붙잡아 둡니다", "holding the reply to '{0}' until SIGUSR1"},

    // The serial link's own reasons, where the system gave none.
    {TextId::LinkNameInvalid, "포트 이름이 비었거나 이름이 아닙니다", "the port name is empty or not a name"},
    {TextId::LinkNotOpen, "포트가 열려 있지 않습니다", "the port is not open"},
    {TextId::LinkNothingToSend, "보낼 명령이 올바르지 않습니다", "nothing valid to send"},
    {TextId::LinkDrainTimedOut, "보낸 내용이 제한 시간 안에 포트를 떠나지 않았습니다", "the output did not leave the port in time"},
    {TextId::LinkNoRoom, "응답을 담을 자리가 없습니다", "no room for the reply"},
    {TextId::LinkReplyTimedOut, "응답이 제한 시간 안에 오지 않았습니다", "the reply did not come in time"},
    {TextId::LinkErrorNumber, "오류 {0}", "error {0}"},
    {TextId::WindowBadOption, "알 수 없는 옵션 \"{0}\"입니다. 옵션은 --help로 볼 수 있습니다", "unknown option \"{0}\"; --help lists the options"},
    {TextId::WriteUnreadValues, "이 값들은 이번 실행에서 게이트웨이로부터 읽은 것이 아닙니다. 게이트웨이의 설정 위에 그대로 쓰시겠습니까?", "These values were not read from a gateway in this session. Write them over the gateway's settings anyway?"},
    {TextId::ServerPortRange, "1에서 65535까지의 수를 입력하십시오.", "Enter a number from 1 to 65535."},
    {TextId::ApplySummaryOne, "apply: {0}행, {1}", "apply: {0} row, {1}"},
    {TextId::StationWaitingOne, "station: {0}에서 게이트웨이를 기다립니다 (계획은 {1}행뿐, 이미 적용한 행 {2}개)", "station: waiting for a gateway on {0} ({1} plan row, {2} already given)"},
    {TextId::ReportReplaced, "{0}: 있던 보고서를 새 보고서로 바꿉니다", "{0}: replacing the report that was there"},
    {TextId::CliMacLabel, "MAC 주소", "MAC Address"},
    {TextId::CliIpLabel, "IP 주소", "IP Address"},
    {TextId::CliSubnetLabel, "서브넷 마스크", "Subnet Mask"},
    {TextId::CliGatewayLabel, "게이트웨이 주소", "Gateway"},
    {TextId::CliServerIpLabel, "서버 IP 주소", "Server IP Address"},
    {TextId::CliServerPortLabel, "서버 포트", "Server Port"},
    {TextId::CliParityNone, "없음 (None Parity)", "None Parity"},
    {TextId::CliParityEven, "짝수 (Even Parity)", "Even Parity"},
    {TextId::CliParityOdd, "홀수 (Odd Parity)", "Odd Parity"},
    {TextId::HolderNamed, "{0}(PID {1})이(가) 사용 중입니다", "in use by {0} (PID {1})"},
    {TextId::LinkNotASerialPort, "시리얼 포트가 아닙니다", "not a serial port"},
    {TextId::CliPortsVerboseFlag, "USB 제조사와 제품 ID, 일련번호, /dev/serial/by-id 링크도 보여 줍니다", "Also the USB vendor and product ids, the serial number and the /dev/serial/by-id link."},
    {TextId::StateBadParity, "parity: none, even, odd 또는 0에서 255 사이의 코드여야 합니다", "parity: expected none, even, odd or a code from 0 to 255"},
    {TextId::SimStateFolderMissing, "{0} 폴더가 없습니다", "the folder {0} does not exist"},
    {TextId::HungUp, "통신 포트의 장치가 연결을 끊었습니다", "The device on the serial port hung up or was unplugged."},
    {TextId::DetailHungUp, "{0}: 장치가 연결을 끊었습니다 (어댑터가 뽑혔을 수 있습니다)", "{0}: the device hung up (an adapter pulled out?)"},
    {TextId::ExchangeStopped, "설정 정보를 보내지 않았습니다", "The settings were not sent."},
    {TextId::DetailStopped, "미완료 쓰기 기록을 남길 수 없어 {0}부터 아무것도 보내지 않았습니다 ({1})", "the record of unfinished writes could not be written, so nothing was sent from {0} on ({1})"},
    {TextId::ScanHungUp, "장치가 연결을 끊음", "hung up"},
    // Ports behind a serial device server
    {TextId::LinkConnectTimedOut, "서버가 제한 시간 안에 연결에 응답하지 않았습니다", "the server did not answer the connection in time"},
    {TextId::LinkNegotiationTimedOut, "서버가 제한 시간 안에 Telnet 협상을 끝내지 않았습니다", "the server did not finish the Telnet negotiation in time"},
    {TextId::LinkComPortRefused, "서버가 RFC 2217 COM-PORT 옵션을 받지 않습니다. 서버의 회선이 이미 115200 8N1이면 같은 호스트와 포트로 socket://을 쓰십시오", "the server does not take the RFC 2217 COM-PORT option; if its line is already 115200 8N1, use socket:// with the same host and port"},
    {TextId::LinkLineRefused, "서버가 회선을 115200 8N1로 맞추지 않았습니다 (서버가 알린 값: {0})", "the server did not set its line to 115200 8N1 (it reported {0})"},
    {TextId::LinkTelnetTooLong, "서버가 너무 긴 Telnet 부협상을 보냈습니다", "the server sent a Telnet sub-negotiation that is too long"},
    {TextId::LinkRemoteBusy, "서버가 첫 응답 전에 연결을 끊었습니다. 다른 클라이언트가 원격 포트를 쓰고 있을 수 있습니다", "the server closed the connection before its first reply: another client may be using the remote port"},
    {TextId::LinkRemoteClosed, "서버가 연결을 끊었습니다", "the server closed the connection"},
    {TextId::PortNameNotNetwork, "{0}: 네트워크 포트 이름이 아닙니다: {1}", "{0}: not a network port name: {1}"},
    {TextId::PortNameUnknownScheme, "rfc2217:// 또는 socket://으로 시작해야 합니다", "a network port begins with rfc2217:// or socket://"},
    {TextId::PortNameNoHost, "호스트가 없습니다 (rfc2217://호스트:포트)", "the host is missing (rfc2217://HOST:PORT)"},
    {TextId::PortNameNoPort, "TCP 포트가 없습니다 (rfc2217://호스트:포트)", "the TCP port is missing (rfc2217://HOST:PORT)"},
    {TextId::PortNameBadPort, "TCP 포트는 1에서 65535 사이의 수여야 합니다", "the TCP port must be a number from 1 to 65535"},
    {TextId::PortNameTrailingText, "TCP 포트 뒤에는 아무것도 올 수 없습니다", "nothing may follow the TCP port"},
    {TextId::PortNameBadHost, "호스트는 이름, IPv4 주소 또는 대괄호로 묶은 IPv6 주소여야 합니다", "the host must be a name, an IPv4 address or a bracketed IPv6 address"},
    {TextId::HintRemoteBusy, "원격 포트를 쓰고 있는 다른 클라이언트를 끝내고 다시 시도하십시오", "end the other client of the remote port and try again"},
    {TextId::PortNoteNetwork, "네트워크 포트", "network port"},
    {TextId::PortEnterNetwork, "네트워크 포트 입력...", "Network port..."},
    {TextId::NetworkPortCaption, "직렬 장치 서버의 포트", "Port behind a serial device server"},
    {TextId::NetworkPortPrompt, "직렬 장치 서버 뒤의 포트: rfc2217://호스트:포트 (RFC 2217) 또는 socket://호스트:포트 (TCP 그대로, 서버의 회선이 이미 115200 8N1)", "A port behind a serial device server: rfc2217://HOST:PORT (RFC 2217) or socket://HOST:PORT (raw TCP, the server's line already 115200 8N1)"},
    {TextId::NetworkPortCancel, "취소", "Cancel"},
    // Window truth about writes
    {TextId::WindowEchoDiffers, "쓰기는 끝났지만 게이트웨이가 보낸 값과 다른 값을 돌려보냈습니다. 창에는 게이트웨이가 돌려보낸 값이 보입니다.", "The write ended, but the gateway reported values other than those sent. The window now shows what the gateway reported."},
    {TextId::WindowEchoDiffersLine, "{0}: 보낸 값 {1}, 돌려받은 값 {2}", "{0}: sent {1}, reported {2}"},
    {TextId::WindowWriteCutOff, "쓰기가 저장 전에 끊겼습니다. 게이트웨이가 받아들인 명령: {0}. 새 값이 적용되었지만 저장되지 않았을 수 있습니다. 다시 쓰면 마칩니다.", "The write was cut off before its save. The gateway accepted {0}: the new values may be live but not saved. Write again to finish it."},
    {TextId::WindowWriteCutOffNothing, "쓰기가 저장 전에 끊겼습니다. 게이트웨이가 받아들인 명령은 없지만 보내던 명령이 적용되었을 수 있습니다. 다시 쓰면 마칩니다.", "The write was cut off before its save. The gateway had accepted no command yet, but the one in flight may have landed. Write again to finish it."},
    {TextId::WindowReadFoundUnfinished, "이 장치에 대한 쓰기가 저장 전에 끊겼습니다. 다시 쓰면 마칩니다.", "A write to this unit was cut off before its save. Write again to finish it."},
    {TextId::AboutProgramVersion, "프로그램 버전 {0}", "Program version {0}"},
    // Site ledger
    {TextId::ResultAddressHeld, "원장의 주소와 맞지 않음", "address held in the ledger"},
    {TextId::ResultChecked, "읽어서 확인함", "checked"},
    {TextId::ResultReleased, "주소 해제", "released"},
    {TextId::LedgerRowOfPlan, "{1}의 {0}행", "row {0} of {1}"},
    {TextId::LedgerUnitHoldsOther, "{0}은(는) 이 원장에서 이미 {1}을(를) 받았습니다. 먼저 해제하십시오 (velkorin-cli release --log {2} --mac {0})", "{0} holds {1} in this ledger; release it first (velkorin-cli release --log {2} --mac {0})"},
    {TextId::LedgerGivenToOther, "{0}은(는) 이 원장에서 {1}에게 주어졌습니다. 먼저 해제하십시오 (velkorin-cli release --log {2} --mac {1})", "{0} is given to {1} in this ledger; release it first (velkorin-cli release --log {2} --mac {1})"},
    {TextId::LedgerHoldsNotInPlan, "이 장치는 이 원장에서 {0}을(를) 받았고 이 계획에는 그 행이 없습니다. 먼저 해제하십시오", "it holds {0} in this ledger, which this plan does not give; release it first"},
    {TextId::CliLedgerOption, "현장 원장 (JSON lines): 각 행을 덧붙여 기록하고, 한 주소를 두 장치에 주지 않습니다", "The site's ledger (JSON lines): each row is appended to it, and no address is given to two units"},
    {TextId::CliReleaseCommand, "원장에서 장치의 주소를 해제합니다 (교체하거나 철거한 장치)", "Free a unit's address in a ledger (a unit replaced or removed)"},
    {TextId::CliReleaseMacOption, "해제할 장치의 MAC", "The MAC of the unit to release"},
    {TextId::CliReleaseWhyOption, "해제하는 이유 (원장과 인계 문서에 남습니다)", "Why it is released (kept in the ledger and shown in the handover)"},
    {TextId::CliReadLogOption, "읽은 값을 현장 원장에 \"checked\" 줄로 덧붙입니다 (주소를 주지 않습니다)", "Append what was read to the site's ledger as a \"checked\" line (it gives no address)"},
    {TextId::ReleaseDone, "{0}: {1}을(를) 해제했습니다. 이제 다른 장치가 {2}을(를) 받을 수 있습니다", "{0}: {1} released; {2} may now be given to another unit"},
    {TextId::ReleaseNothingHeld, "{0}: {1}은(는) 이 원장에서 받은 것이 없습니다. 아무것도 쓰지 않았습니다", "{0}: {1} holds nothing in this ledger; nothing was written"},
    {TextId::LedgerWriteRefused, "{0}: 원장에 줄을 쓰지 못해 아무것도 보내지 않았습니다 ({1})", "{0}: the ledger's line could not be written, so nothing was sent ({1})"},
    // Handover document
    {TextId::HandoverTitle, "설비 인계서", "Handover document"},
    {TextId::HandoverSite, "현장", "Site"},
    {TextId::HandoverPeriod, "작업 기간", "Work period"},
    {TextId::HandoverVersion, "프로그램 버전", "Program version"},
    {TextId::HandoverBy, "작성자", "Prepared by"},
    {TextId::HandoverLedgers, "원장 파일", "Ledger files"},
    {TextId::HandoverCounts, "결과별 장치 수", "Units by result"},
    {TextId::HandoverTotal, "모두 {0}대", "{0} in all"},
    {TextId::HandoverUnitsHeading, "장치별 최종 상태", "Latest state of each unit"},
    {TextId::HandoverUnitsNote, "확인이 필요한 장치를 먼저 적었습니다. 값은 각 장치를 마지막으로 다시 읽은 값입니다", "Units that need a check come first. The values are those last read back from each unit"},
    {TextId::HandoverHistoryHeading, "작업 이력", "History"},
    {TextId::HandoverResultColumn, "결과", "Result"},
    {TextId::HandoverWhenColumn, "일시", "When"},
    {TextId::HandoverTimeColumn, "기록 시각", "Time"},
    {TextId::HandoverRowColumn, "계획 행", "Plan row"},
    {TextId::HandoverDetailColumn, "내용", "Detail"},
    {TextId::HandoverSourceColumn, "원장 줄", "Ledger line"},
    {TextId::HandoverFindingsColumn, "주소 점검", "Address findings"},
    {TextId::HandoverNotRecorded, "기록 없음", "not recorded"},
    {TextId::HandoverCheckMark, "⚠ 확인 필요", "⚠ CHECK"},
    {TextId::HandoverNoOutcome, "결과가 기록되지 않음", "no outcome recorded"},
    {TextId::HandoverStarted, "작업 시작", "started"},
    {TextId::HandoverHandedOverBy, "인계자", "Handed over by"},
    {TextId::HandoverReceivedBy, "인수자", "Received by"},
    {TextId::HandoverSignName, "성명", "Name"},
    {TextId::HandoverSignature, "서명", "Signature"},
    {TextId::HandoverSignDate, "날짜", "Date"},
    {TextId::HandoverNoUnits, "원장에 장치가 없습니다. 아무것도 쓰지 않았습니다", "no units in the ledger; nothing was written"},
    {TextId::HandoverWritten, "{0}: 인계서를 썼습니다 (장치 {1}대)", "{0}: handover document written ({1} units)"},
    {TextId::HandoverCsvWritten, "{0}: 자산 목록을 썼습니다", "{0}: asset register written"},
    {TextId::HandoverWriteFailed, "{0}을(를) 쓸 수 없습니다: {1}", "{0} could not be written: {1}"},
    {TextId::CliHandoverCommand, "현장 원장으로 인계서(HTML)와 자산 목록(CSV)을 만듭니다", "Make a handover document (HTML) and an asset register (CSV) from a site ledger"},
    {TextId::CliHandoverLogOption, "현장 원장 (여러 번 줄 수 있습니다)", "The site ledger (may be given more than once)"},
    {TextId::CliSiteOption, "인계서에 적을 현장 이름", "The site's name, as the document shows it"},
    {TextId::CliByOption, "인계서를 만드는 사람", "Who hands the work over"},
    {TextId::CliOutOption, "쓸 인계서 HTML 파일", "The HTML file to write"},
    {TextId::CliCsvOption, "함께 쓸 자산 목록 CSV 파일", "Also write the asset register to this CSV file"},
    // Fleet site module
    {TextId::ResultWouldChange, "변경 예정", "would change"},
    {TextId::CliCheckPlanFlag, "각 행의 장치를 읽어 비교만 하고 쓰기 명령은 보내지 않습니다", "Read and compare each row's unit; send no write command"},
    {TextId::CheckTakesNoLedger, "--check는 아무것도 쓰지 않으므로 --log와 함께 쓸 수 없습니다", "--check writes nothing, so it takes no --log"},
    // Files as people's tools write them
    {TextId::TextUtf16WithoutMark, "바이트 순서 표시(BOM)가 없는 UTF-16 파일입니다. UTF-8이나 BOM이 있는 UTF-16으로 저장하십시오", "UTF-16 without a byte order mark; save it as UTF-8, or as UTF-16 with one"},
    {TextId::TextNotText, "텍스트 파일이 아닙니다", "not text"},
    {TextId::TextNotUtf8, "UTF-8 텍스트가 아닙니다 (다른 인코딩으로 저장된 것 같습니다). UTF-8로 저장하십시오", "not UTF-8 text (saved in another encoding?); save it as UTF-8"},
    // A server the unit cannot reach
    {TextId::FindingServerUnreachable, "서버 IP 주소 {0}이(가) 서브넷 {1} 밖에 있는데 게이트웨이가 없어 연결할 수 없습니다", "the server IP address {0} is outside the subnet {1} and no gateway is set, so the unit cannot reach it"},
    // The machine's record and Windows
    {TextId::RecordInUserFolder, "경고: 끝나지 않은 쓰기 기록을 이 사용자의 폴더 {0}에 남깁니다. 모든 사용자가 함께 쓰는 폴더를 쓸 수 없습니다 ({1}). 다른 사용자로 이 장치에 쓰면 이 기록을 보지 못합니다", "warning: the record of unfinished writes is kept in this user's folder {0}: the folder every user shares cannot be written ({1}); a write of this unit under another user will not see it"},
    {TextId::WindowRecordInUserFolder, "끝나지 않은 쓰기 기록은 이 사용자의 폴더 {0}에 남겼습니다. 모든 사용자가 함께 쓰는 폴더를 쓸 수 없습니다 ({1}).", "The record of unfinished writes was kept in this user's folder {0}: the folder every user shares cannot be written ({1})."},
    // Messages that say what to do
    {TextId::HintJoinGroup, "이 포트는 '{0}' 그룹이 쓸 수 있습니다. 사용자를 그 그룹에 넣고 (sudo usermod -aG {0} \"$USER\") 다시 로그인하십시오", "the port is for the '{0}' group: add your user to it (sudo usermod -aG {0} \"$USER\") and log in again"},
    {TextId::HintLogInAgain, "사용자는 '{0}' 그룹에 들어 있지만 이 세션은 그 전에 시작되었습니다. 로그아웃했다가 다시 로그인하십시오 (또는 'newgrp {0}')", "your user is in the '{0}' group, but this session began before it joined: log out and in again (or run 'newgrp {0}')"},
    {TextId::HintOwnerOnly, "이 포트는 소유자 '{0}'만 열 수 있습니다. '{0}' 사용자로 실행하십시오", "only its owner, '{0}', may open this port: run as '{0}'"},
    {TextId::HintLinuxPortNames, "Linux의 시리얼 포트 이름은 /dev/ttyUSB0, /dev/ttyS0과 같습니다. 'velkorin-cli ports'로 이 컴퓨터의 포트를 볼 수 있습니다", "on Linux, serial ports have names such as /dev/ttyUSB0 and /dev/ttyS0; 'velkorin-cli ports' lists this machine's"},
    {TextId::PortOptionEmpty, "포트 이름이 비었습니다. --port로 포트를 주십시오 (예: --port {0}). 'velkorin-cli ports'로 포트를 볼 수 있습니다", "the port name is empty: name the port with --port (say, --port {0}); 'velkorin-cli ports' lists them"},
    {TextId::PortWithoutOption, "{1}: 예상하지 않은 인수 \"{0}\". 포트는 --port로 주십시오: --port {2}", "{1}: unexpected argument \"{0}\"; name the port with --port: --port {2}"},
    {TextId::UnexpectedArgument, "{1}: 예상하지 않은 인수 \"{0}\" ('velkorin-cli {1} --help'로 옵션을 볼 수 있습니다)", "{1}: unexpected argument \"{0}\" ('velkorin-cli {1} --help' lists the options)"},
    {TextId::LangGivenTwice, "--lang은 한 번만 줄 수 있습니다", "--lang may be given only once"},
    {TextId::StopStartingRows, "중단되었습니다. 새 행은 시작하지 않고 진행 중인 행을 마칩니다 (즉시 멈추려면 Ctrl+C를 한 번 더 누르십시오)", "interrupted; starting no new row, finishing the rows in progress (press Ctrl+C again to stop at once)"},
    // The simulator's link
    {TextId::SimLinkInUse, "사용 중인 터미널 {0}을(를) 가리킵니다 (실행 중인 다른 시뮬레이터의 것일 수 있습니다). 그 프로그램을 멈추거나, 링크를 지우거나, 다른 --link를 주십시오", "points at {0}, a terminal in use (another running simulator's?); stop that program, remove the link or give another --link"},
    // No command at all
    {TextId::NoCommandGiven, "명령을 주십시오. 명령은 다음과 같습니다 (각 명령의 옵션은 'velkorin-cli 명령 --help'로 볼 수 있습니다):\n{0}", "give a command; the commands are ('velkorin-cli COMMAND --help' lists a command's options):\n{0}"},
};
// clang-format on

constexpr bool InIdOrder() {
  // Walks the whole table at compile time and compares each row's id, as a number, with the row's
  // own position; the first row out of place makes the check fail.
  for (std::size_t i = 0; i < std::size(kCatalog); ++i)
    if (static_cast<std::size_t>(kCatalog[i].id) != i)
      return false;
  // Reaching the end means row 0 holds id 0, row 1 holds id 1, and so on through the last row.
  return true;
}
// Inserting a row in the middle of the table without moving its TextId to the same place stops the
// build here, instead of making Text return another id's words at run time.
static_assert(InIdOrder(), "catalog rows follow TextId");
// Together with the order check, this proves one row for each id from 0 up to Count minus 1, with
// no gap at the end and no extra row; Count itself is only the size and has no row, so Text must
// never be asked for it.
static_assert(static_cast<std::size_t>(TextId::Count) == std::size(kCatalog),
              "every TextId has a row");

// Lowers ASCII letters only and leaves every other byte as it is, so the result depends on no C
// locale and a plain char holding a byte above 0x7F needs no cast before use, as std::tolower
// would need.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Korean, English, or nullopt for a value that names no language (C and POSIX).
std::optional<Language> LanguageOfLocale(std::string_view locale) {
  // LANGUAGE lists fallbacks; the first entry is the person's choice.
  locale = locale.substr(0, locale.find(':'));
  // Keeps only the language part of a locale name by cutting at the first territory, codeset or
  // modifier mark: "ko_KR.UTF-8" becomes "ko", "en_US@euro" becomes "en", and "ko:en" was already
  // cut to "ko" by the line above.
  const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
  // An empty name, "C" or "POSIX" (including "C.UTF-8", which is cut to "C") names no language at
  // all, so the caller, not this function, decides what to show; this differs from naming some
  // language other than Korean.
  if (name.empty() || name == "C" || name == "POSIX")
    return std::nullopt;
  // Matches "ko" in either case, so "KO_KR" counts as Korean; a name of another length, such as
  // "kor" or "korean", does not match and ends up English.
  if (name.size() == 2 && Lower(name[0]) == 'k' && Lower(name[1]) == 'o')
    return Language::Korean;
  // Every other named language reads English, since the table has only these two: "de_DE.UTF-8" or
  // "fr" both give English.
  return Language::English;
}

}  // namespace

// The span covers the whole table in TextId order; the array has static storage, so the span never
// outlives its data.
std::span<const CatalogEntry> TextCatalog() {
  return kCatalog;
}

// Returns a view into the table's static text, so a caller may keep it for as long as the program
// runs without copying it.
std::string_view Text(TextId id, Language language) {
  // Indexes by the id's number directly, which is only right because the static_asserts above
  // hold; the id must be one of the rows, never TextId::Count.
  const CatalogEntry& e = kCatalog[static_cast<std::size_t>(id)];
  // Any language value other than Korean picks the English column.
  return language == Language::Korean ? e.korean : e.english;
}

// Builds one line for a failed link: a reason the program found itself names its own catalog text,
// and otherwise the words come from what the system reported, in a fixed order of preference.
std::string LinkErrorText(const LinkError& error, Language language) {
  // The program's own reasons come first because they carry no system text of their own; each of
  // them maps to exactly one catalog row.
  switch (error.reason) {
    case LinkReason::NameInvalid:
      return std::string(Text(TextId::LinkNameInvalid, language));
    case LinkReason::NotOpen:
      return std::string(Text(TextId::LinkNotOpen, language));
    case LinkReason::NothingToSend:
      return std::string(Text(TextId::LinkNothingToSend, language));
    case LinkReason::DrainTimedOut:
      return std::string(Text(TextId::LinkDrainTimedOut, language));
    case LinkReason::NoRoom:
      return std::string(Text(TextId::LinkNoRoom, language));
    case LinkReason::ReplyTimedOut:
      return std::string(Text(TextId::LinkReplyTimedOut, language));
    case LinkReason::ConnectTimedOut:
      return std::string(Text(TextId::LinkConnectTimedOut, language));
    case LinkReason::NegotiationTimedOut:
      return std::string(Text(TextId::LinkNegotiationTimedOut, language));
    case LinkReason::ComPortRefused:
      return std::string(Text(TextId::LinkComPortRefused, language));
    case LinkReason::LineRefused:
      // The only reason with a placeholder: error.text holds what the server reported about its
      // line, and it fills {0}, as in "the server did not set its line to 115200 8N1 (it reported
      // ...)".
      return FormatText(Text(TextId::LinkLineRefused, language), {error.text});
    case LinkReason::TelnetTooLong:
      return std::string(Text(TextId::LinkTelnetTooLong, language));
    case LinkReason::RemoteBusy:
      return std::string(Text(TextId::LinkRemoteBusy, language));
    case LinkReason::RemoteClosed:
      return std::string(Text(TextId::LinkRemoteClosed, language));
    // No reason of the program's own; falls out of the switch to the system-based cases below.
    case LinkReason::None:
      break;
  }
  // The program's own finding, whichever refusal of the system revealed it.
  if (error.fault == LinkFault::NotASerialPort)
    return std::string(Text(TextId::LinkNotASerialPort, language));
  // Checked after the serial-port finding: when another process holds the device, its name and PID
  // make the line, e.g. holder "x" with PID 4242 gives "in use by x (PID 4242)", whatever
  // error.text says.
  if (error.holderPid != 0)
    return FormatText(Text(TextId::HolderNamed, language),
                      {error.holder, std::to_string(error.holderPid)});
  // A bare error number with no text from the system still becomes a sentence: code 13 with empty
  // text gives "error 13" or "오류 13".
  if (error.text.empty() && error.code != 0)
    return FormatText(Text(TextId::LinkErrorNumber, language), {std::to_string(error.code)});
  // Otherwise the system's own text is returned as it stands, untranslated; when both the text and
  // the code are empty this is an empty string.
  return error.text;
}

// Chooses the language from four locale values, each of which may be unset; the caller passes them
// in, so the function reads no environment itself and can be tried with any values.
Language LanguageFromEnvironment(std::optional<std::string_view> language,
                                 std::optional<std::string_view> lcAll,
                                 std::optional<std::string_view> lcMessages,
                                 std::optional<std::string_view> lang) {
  // Looks at the values in this order, language, lcAll, lcMessages, lang, so the first one set
  // outranks all the later ones.
  for (const auto& value : {language, lcAll, lcMessages, lang}) {
    // An unset value and an empty one are treated alike and skipped, so an empty lcAll lets
    // lcMessages or lang decide.
    if (!value || value->empty())
      continue;
    // The first value that is set decides on its own, even when it names no language: lcAll "C"
    // with lang "en_US.UTF-8" gives Korean, because the search stops at "C" and value_or turns its
    // nullopt into Korean.
    return LanguageOfLocale(*value).value_or(Language::Korean);
  }
  // Nothing set at all also gives Korean.
  return Language::Korean;
}

// Chooses the language from a Windows LANGID, whose low ten bits are the primary language and
// whose upper six bits are the sublanguage, so every Korean sublanguage reads alike.
Language LanguageFromWindowsUiLanguage(unsigned short langId) {
  constexpr unsigned short kPrimaryKorean = 0x12;  // LANG_KOREAN
  // For example 0x0412 keeps 0x12 and is Korean, while 0x0409 keeps 0x09 and is English.
  const unsigned short primary = langId & 0x3FF;
  // A zero id, where no UI language was obtained, falls back to Korean, the same default
  // LanguageFromEnvironment uses.
  if (langId == 0 || primary == kPrimaryKorean)
    return Language::Korean;
  // Every other primary language shows English.
  return Language::English;
}

// Reads the value given with --lang; only the exact, lower-case words "ko" and "en" are accepted.
std::optional<Language> ParseLanguage(std::string_view name) {
  if (name == "ko")
    return Language::Korean;
  if (name == "en")
    return Language::English;
  // Anything else, such as "KO", "ko_KR" or an empty word, is nullopt, so the caller can refuse it
  // with LangRefused rather than guess.
  return std::nullopt;
}

// Finds the value of the first --lang among the program's arguments, so the language can be known
// before the rest of the command line is parsed and its messages printed.
std::optional<std::string_view> LangArgument(int argc, const char* const* argv) {
  // Starts at 1 to pass over the program's own name in argv[0]; each word is checked in order and
  // the first --lang found wins, later ones are not seen here.
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The separate form "--lang en" takes the next word; a --lang that is the last word has no
    // value and gives nullopt, just as if no --lang were given.
    if (word == "--lang")
      return i + 1 < argc ? std::optional<std::string_view>(argv[i + 1]) : std::nullopt;
    // The joined form "--lang=en" gives "en"; "--lang=" gives an empty view, not nullopt, which
    // ParseLanguage then refuses.
    if (word.substr(0, 7) == "--lang=")
      return word.substr(7);
  }
  // No --lang word at all; the caller falls back to the system's language.
  return std::nullopt;
}

// Counts the columns a UTF-8 text takes on screen by counting one per character and two for each
// character whose three-byte form starts with a lead byte from 0xEA to 0xED; "IP 주소" counts 3 for
// "IP " and 2 each for "주" and "소", so 7.
std::size_t TextColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx only continue a character already counted at its lead byte, so
    // they add nothing; a character of any length is counted once.
    if ((byte & 0xC0) == 0x80)
      continue;  // a continuation byte
    // U+A000 to U+DFFF (lead bytes 0xEA to 0xED) holds the Hangul syllables: two columns.
    columns += byte >= 0xEA && byte <= 0xED ? 2 : 1;
  }
  // ASCII, other two-byte and three-byte characters and four-byte characters each count one
  // column.
  return columns;
}

// Fills the places {0} to {9} of a catalog pattern with args by position, so the two languages may
// order them differently: ApplyCount is "{0} {1}" in English and "{1} {0}" in Korean, and the same
// call fills both.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A place is exactly a brace, one digit and a closing brace; the bound check keeps the closing
    // brace inside the pattern, so a pattern ending in "{0" is copied as it stands, and "{10}" is
    // not a place at all and is copied byte by byte.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
      // A digit with no argument behind it stays in the output as written: "{2}" with two
      // arguments remains "{2}", which shows the missing value instead of dropping it.
      if (n < args.size()) {
        // The argument goes in as it is and is never scanned again, so a value that itself holds
        // "{0}", such as a reply from a device, cannot pull in another argument.
        out += args.begin()[n];
        // Steps over the digit and the closing brace; the loop's own increment then moves past the
        // place.
        i += 2;
        continue;
      }
    }
    // Every byte that does not start a filled place, including multi-byte UTF-8 text, is copied
    // one byte at a time unchanged.
    out += pattern[i];
  }
  // A pattern without places comes back as a copy of itself; an empty pattern gives an empty
  // string.
  return out;
}

}  // namespace velkorin
