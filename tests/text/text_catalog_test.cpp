#include "text/text_catalog.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "text/result_words.h"

namespace velkorin {
namespace {

// Whether `text` (UTF-8) holds a Hangul syllable or letter.
bool HasHangul(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if ((code >= 0xAC00 && code <= 0xD7A3) || (code >= 0x1100 && code <= 0x11FF) ||
        (code >= 0x3130 && code <= 0x318F))
      return true;
    i += length;
  }
  return false;
}

TEST(TextCatalog, EveryIdHasBothLanguagesAndKoreanIsUnique) {
  ASSERT_TRUE(HasHangul(Text(TextId::ReadDone, Language::Korean)));  // the check itself sees it
  std::set<std::string_view> korean;
  for (const CatalogEntry& e : TextCatalog()) {
    SCOPED_TRACE(static_cast<int>(e.id));
    EXPECT_FALSE(e.korean.empty());
    EXPECT_FALSE(e.english.empty());
    // An English cell left as a copy of the Korean one shows up here.
    EXPECT_FALSE(HasHangul(e.english)) << e.english;
    EXPECT_EQ(Text(e.id, Language::Korean), e.korean);
    EXPECT_EQ(Text(e.id, Language::English), e.english);
    // Translate finds a text by its Korean, so two ids may not share one.
    EXPECT_TRUE(korean.insert(e.korean).second) << e.korean;
  }
}

// The {N} a text fills in, in order of appearance, each once.
std::set<char> Placeholders(std::string_view text) {
  std::set<char> found;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}')
      found.insert(text[i + 1]);
  }
  return found;
}

TEST(TextCatalog, BothLanguagesFillInTheSamePlaceholders) {
  ASSERT_EQ(Placeholders("{1} of {0}, {0}"), (std::set<char>{'0', '1'}));  // the check itself
  EXPECT_EQ(TextCatalog().size(), static_cast<std::size_t>(TextId::Count));
  for (const CatalogEntry& e : TextCatalog()) {
    SCOPED_TRACE(static_cast<int>(e.id));
    // A value said in one language and lost in the other, or a {2} that nothing fills.
    EXPECT_EQ(Placeholders(e.korean), Placeholders(e.english)) << e.english;
  }
}

TEST(TextCatalog, KoreanColumnIsTodaysMessages) {
  EXPECT_EQ(Text(TextId::ReadDone, Language::Korean), "성공적으로 설정 정보를 읽었읍니다");
  EXPECT_EQ(Text(TextId::WriteDone, Language::Korean), "성공적으로 설정 정보를 다운로드하였읍니다");
  EXPECT_EQ(Text(TextId::OpenFailed, Language::Korean), "통신 포트를 여는데 실패했읍니다");
  EXPECT_EQ(Text(TextId::BadData, Language::English),
            "The data received from the serial port is invalid.");
}

TEST(TextCatalog, FormatTextFillsPlaceholders) {
  EXPECT_EQ(FormatText("The gateway {0} is outside the subnet of {1}.", {"10.0.1.1", "a/24"}),
            "The gateway 10.0.1.1 is outside the subnet of a/24.");
  EXPECT_EQ(FormatText("{1}{0}{1}", {"a", "b"}), "bab");
  EXPECT_EQ(FormatText("{2} {x} {", {"a"}), "{2} {x} {");
}

TEST(LanguageChoice, FollowsTheFirstSetEnvironmentValue) {
  using O = std::optional<std::string_view>;
  constexpr auto ko = Language::Korean;
  constexpr auto en = Language::English;
  struct Case {
    O language, lcAll, lcMessages, lang;
    Language expected;
  };
  const Case cases[] = {
      {{}, {}, {}, {}, ko},  // nothing set: scripts and CI read today's texts
      {{}, {}, {}, "C", ko},
      {{}, {}, {}, "POSIX", ko},
      {{}, {}, {}, "C.UTF-8", ko},
      {{}, {}, {}, "ko_KR.UTF-8", ko},
      {{}, {}, {}, "ko", ko},
      {{}, {}, {}, "en_US.UTF-8", en},
      {{}, {}, {}, "de_DE@euro", en},
      {{}, {}, {}, "", ko},             // empty counts as unset
      {"", "", "", "en_GB.UTF-8", en},  // so the next one decides
      {{}, {}, "ko_KR.UTF-8", "en_US.UTF-8", ko},
      {{}, "en_US.UTF-8", "ko_KR.UTF-8", {}, en},
      {{}, "C", {}, "en_US.UTF-8", ko},      // LC_ALL=C overrides LANG
      {"ko:en", "en_US.UTF-8", {}, {}, ko},  // LANGUAGE first; its first entry decides
      {"fr:ko", {}, {}, "ko_KR.UTF-8", en},
      {"kok_IN", {}, {}, {}, en},  // Konkani is not Korean
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language.value_or("-")) + " " + std::string(c.lcAll.value_or("-")) +
                 " " + std::string(c.lcMessages.value_or("-")) + " " +
                 std::string(c.lang.value_or("-")));
    EXPECT_EQ(LanguageFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

TEST(LanguageChoice, WindowsUiLanguageAndOverride) {
  EXPECT_EQ(LanguageFromWindowsUiLanguage(0x0412), Language::Korean);   // ko-KR
  EXPECT_EQ(LanguageFromWindowsUiLanguage(0x0409), Language::English);  // en-US
  EXPECT_EQ(LanguageFromWindowsUiLanguage(0x0407), Language::English);  // de-DE
  EXPECT_EQ(LanguageFromWindowsUiLanguage(0), Language::Korean);
  EXPECT_EQ(ParseLanguage("ko"), Language::Korean);
  EXPECT_EQ(ParseLanguage("en"), Language::English);
  EXPECT_EQ(ParseLanguage("EN"), std::nullopt);
  EXPECT_EQ(ParseLanguage(""), std::nullopt);
}

// The language is needed before the command line is parsed: --lang is found wherever it stands.
TEST(LanguageChoice, LangArgumentIsFoundBeforeParsing) {
  using Args = std::vector<const char*>;
  using O = std::optional<std::string_view>;
  const std::pair<Args, O> cases[] = {
      {{"cli", "--lang", "en", "read"}, "en"},
      {{"cli", "read", "--port", "x", "--lang=ko"}, "ko"},
      {{"cli", "--lang=", "read"}, ""},  // empty: the parse refuses it
      {{"cli", "--lang=xx", "--lang", "en"}, "xx"},
      {{"cli", "read", "--lang"}, std::nullopt},  // no value given
      {{"cli", "--language", "en"}, std::nullopt},
      {{"cli"}, std::nullopt},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(LangArgument(static_cast<int>(args.size()), args.data()), expected);
  }
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// A link failure in words: the program's own findings in the language asked for, the system's
// words as the system gave them.
TEST(LinkErrorText, Table) {
  LinkError held{16, "ttyUSB0 is in use by minicom (PID 42)", LinkFault::Busy};
  held.holder = "minicom";
  held.holderPid = 42;
  const struct {
    LinkError error;
    Language language;
    std::string text;
  } cases[] = {
      {held, Language::Korean, "minicom(PID 42)이(가) 사용 중입니다"},
      {held, Language::English, "in use by minicom (PID 42)"},
      {{25, "/dev/null is not a serial port: Inappropriate ioctl for device",
        LinkFault::NotASerialPort},
       Language::Korean,
       "시리얼 포트가 아닙니다"},
      {{0, "the reply did not come in time", LinkFault::TimedOut, LinkReason::ReplyTimedOut},
       Language::Korean,
       "응답이 제한 시간 안에 오지 않았습니다"},
      {{2, "No such file or directory", LinkFault::NotFound}, Language::Korean,
       "No such file or directory"},
      {{5, "", LinkFault::Other}, Language::Korean, "오류 5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinkErrorText(c.error, c.language), c.text) << c.error.text;
}

}  // namespace
}  // namespace velkorin
