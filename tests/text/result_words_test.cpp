// Every result in the words a person reads: the messages the window has always shown, with their
// icons, and one detail line and hint per fault.
#include "text/result_words.h"

#include <gtest/gtest.h>

#include <string>

namespace velkorin {
namespace {

// Builds an ExchangeResult from its parts in the order kind, outcome, command, error, reply, so a
// case names only what it needs and leaves command 0 and error and reply empty.
ExchangeResult Result(ExchangeKind kind, ExchangeOutcome outcome, char command = 0,
                      LinkError error = {}, std::string reply = {}) {
  return {kind, outcome, command, std::move(error), std::move(reply)};
}

TEST(ResultWords, EachOutcomeHasItsMessageAndIcon) {
  using K = ExchangeKind;
  using O = ExchangeOutcome;
  constexpr auto info = MessageIcon::Information;
  constexpr auto error = MessageIcon::Error;
  // One row per outcome: the result, the exact Korean message it must give, and its icon; the
  // English text is only checked for being non-empty.
  struct Case {
    ExchangeResult result;
    const char* korean;
    MessageIcon icon;
  };
  const Case cases[] = {
      {Result(K::Read, O::Done), "성공적으로 설정 정보를 읽었읍니다", info},
      {Result(K::Write, O::Done), "성공적으로 설정 정보를 다운로드하였읍니다", info},
      // A port that cannot be opened has always been told with the information icon.
      {Result(K::Read, O::OpenFailed), "통신 포트를 여는데 실패했읍니다", info},
      {Result(K::Write, O::SendFailed, 'Y'), "지정한 통신 포트로 데이터를 송신하는데 실패했읍니다", error},
      {Result(K::Read, O::ReceiveFailed, 'P'), "지정한 통신 포트로 데이터를 수신하는데 실패했읍니다", error},
      {Result(K::Read, O::BadData, 'Q'), "지정한 통신 포트로 수신한 데이터가 잘못되었읍니다", error},
      {Result(K::Steps, O::HungUp, 'Z'), "통신 포트의 장치가 연결을 끊었습니다", error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.korean);
    const ResultWords words = DescribeResult(c.result, "ttyUSB0", Language::Korean);
    EXPECT_EQ(words.message, c.korean);
    EXPECT_EQ(words.icon, c.icon);
    // A detail line appears exactly when the outcome is not Done, so each failure row must produce
    // one and each success none.
    EXPECT_EQ(words.detail.empty(), c.result.outcome == O::Done);
    EXPECT_FALSE(DescribeResult(c.result, "ttyUSB0", Language::English).message.empty());
  }
  // Steps that went well are part of a larger job: nothing to say yet.
  EXPECT_EQ(DescribeResult(Result(K::Steps, O::Done), "ttyUSB0", Language::English).message, "");
}

TEST(ResultWords, TheDetailSaysTheStepTheReplyAndTheSystemsWords) {
  using O = ExchangeOutcome;
  struct Case {
    ExchangeResult result;
    const char* detail;
    bool hint;
  };
  // The busy error carries the holding program and its PID, which the open failure's detail quotes
  // as "in use by minicom (PID 4242)" before the error number.
  LinkError busy{16, "Device or resource busy", LinkFault::Busy};
  busy.holder = "minicom";
  busy.holderPid = 4242;
  const LinkError timedOut{0, "the reply did not come in time", LinkFault::TimedOut,
                           LinkReason::ReplyTimedOut};
  // Two receive failures with the same error: a reply of 41 NUL bytes is reported as no reply,
  // while ":O\r" followed by two NULs is shown escaped without its trailing NULs and called
  // incomplete.
  const Case cases[] = {
      {Result(ExchangeKind::Read, O::OpenFailed, 0, busy),
       "could not open port \"ttyUSB0\" (in use by minicom (PID 4242), error 16)", true},
      {Result(ExchangeKind::Read, O::ReceiveFailed, 'P', timedOut, std::string(41, '\0')),
       ":P: no reply within the time limit (the reply did not come in time)", false},
      {Result(ExchangeKind::Read, O::ReceiveFailed, 'O', timedOut, std::string(":O\r\0\0", 5)),
       ":O: incomplete or malformed reply \":O\\r\" (the reply did not come in time)", false},
      {Result(ExchangeKind::Write, O::HungUp, 'Y', {5, "Input/output error", LinkFault::HungUp}),
       ":Y: the device hung up (an adapter pulled out?) (Input/output error, error 5)", false},
  };
  for (const Case& c : cases) {
    const ResultWords words = DescribeResult(c.result, "ttyUSB0", Language::English);
    EXPECT_EQ(words.detail, c.detail);
    // Only the busy open failure expects a hint; the timed-out and hung-up rows expect none, in
    // line with FaultHint giving no hint for those faults.
    EXPECT_EQ(!words.hint.empty(), c.hint) << words.hint;
  }
}

TEST(FaultHint, SpeaksOfThisSystemOnly) {
  // The permission hint names the dialout group only when not built for Windows.
  const std::string denied(FaultHint(LinkFault::PermissionDenied, Language::English));
  EXPECT_FALSE(denied.empty());
#ifdef _WIN32
  EXPECT_EQ(denied.find("dialout"), std::string::npos);
#else
  EXPECT_NE(denied.find("dialout"), std::string::npos);
#endif
  for (LinkFault f : {LinkFault::None, LinkFault::TimedOut, LinkFault::Other, LinkFault::HungUp})
    EXPECT_TRUE(FaultHint(f, Language::English).empty());
}

// A refused device's hint follows what the device told; a Windows name on Linux gets Linux's.
TEST(ResultWords, TheHintFollowsTheDeviceAndTheName) {
  // Runs an open failure through DescribeResult, so the hint depends on both the error's fields
  // and the port name.
  const auto hintFor = [](LinkError error, std::string_view port) {
    return DescribeResult(Result(ExchangeKind::Read, ExchangeOutcome::OpenFailed, 0, error), port,
                          Language::English)
        .hint;
  };
  LinkError denied{13, "Permission denied", LinkFault::PermissionDenied};
  // With no access fix set, the hint is the plain permission hint.
  EXPECT_EQ(hintFor(denied, "ttyUSB0"), FaultHint(LinkFault::PermissionDenied, Language::English));
  // Each access fix kind gives its own hint, naming the group to join or the port's owner.
  denied.access = {AccessFix::JoinGroup, "uucp"};
  EXPECT_NE(hintFor(denied, "ttyUSB0").find("usermod -aG uucp"), std::string::npos);
  denied.access = {AccessFix::LogInAgain, "dialout"};
  EXPECT_NE(hintFor(denied, "ttyUSB0").find("log out and in again"), std::string::npos);
  denied.access = {AccessFix::OwnerOnly, "alice"};
  EXPECT_NE(hintFor(denied, "pts/3").find("'alice'"), std::string::npos);

  const LinkError missing{2, "No such file or directory", LinkFault::NotFound};
  const std::string linuxNames(Text(TextId::HintLinuxPortNames, Language::English));
  const std::string portsHint(Text(TextId::HintPortsCommand, Language::English));
#ifdef _WIN32
  EXPECT_EQ(hintFor(missing, "COM3"), portsHint);
#else
  for (const char* port : {"COM3", "com12", "\\\\.\\COM3"})
    EXPECT_EQ(hintFor(missing, port), linuxNames) << port;
  // Names without digits after COM, and Linux device names, get the hint about the ports command
  // instead.
  for (const char* port : {"ttyUSB0", "COM", "COMPORT", "/dev/ttyS0"})
    EXPECT_EQ(hintFor(missing, port), portsHint) << port;
#endif
}

TEST(ResultWords, EscapeBytesKeepsPrintableAscii) {
  // The length 8 keeps the trailing NUL, which the literal alone would drop; CR becomes \r, the
  // quote, backslash, ESC and NUL become \x escapes, and 'a' stays as it is.
  EXPECT_EQ(EscapeBytes(std::string(":O\r\x1B\"\\a\0", 8)), ":O\\r\\x1B\\x22\\x5Ca\\x00");
}

}  // namespace
}  // namespace velkorin
