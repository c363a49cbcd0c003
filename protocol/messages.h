/*
 * Holds the Korean texts of the program's messages and port-list notes as string_view constants,
 * next to the two icon kinds a message can carry.
 */
#pragma once

#include <string_view>

namespace velkorin {

// The texts the program shows, exactly as the user sees them.
inline constexpr std::string_view kMsgOpenFailed = "통신 포트를 여는데 실패했읍니다";
// The longer texts wrap over two source lines, but each is still one string literal.
inline constexpr std::string_view kMsgSendFailed =
    "지정한 통신 포트로 데이터를 송신하는데 실패했읍니다";
inline constexpr std::string_view kMsgReceiveFailed =
    "지정한 통신 포트로 데이터를 수신하는데 실패했읍니다";
inline constexpr std::string_view kMsgBadData = "지정한 통신 포트로 수신한 데이터가 잘못되었읍니다";
inline constexpr std::string_view kMsgReadDone = "성공적으로 설정 정보를 읽었읍니다";
inline constexpr std::string_view kMsgWriteDone = "성공적으로 설정 정보를 다운로드하였읍니다";
inline constexpr std::string_view kMsgEnterIpAddress = "IP Address를 입력하십시요";
inline constexpr std::string_view kMsgEnterSubnetMask = "Subnet Address를 입력하십시요";
inline constexpr std::string_view kMsgEnterGateway = "Gateway Address를 입력하십시요";
inline constexpr std::string_view kMsgEnterServerIp = "Server IP Address를 입력하십시요";
inline constexpr std::string_view kMsgEnterServerPort = "Server Port를 입력하십시요";
inline constexpr std::string_view kMsgNoGatewayFound = "응답하는 게이트웨이를 찾지 못했읍니다";
// Beside a port in the window's list.
inline constexpr std::string_view kPortNoteConsole = "시스템 콘솔";
inline constexpr std::string_view kPortNoteAbsent = "연결되지 않음";

enum class MessageIcon { Information, Error };

}  // namespace velkorin
