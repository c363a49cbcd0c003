#include "platform/win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velkorin {
namespace {

constexpr unsigned short kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The languages the system was asked in, in order; the stand-in has English texts only when told.
std::vector<unsigned short> asked;
bool hasEnglish = true;

SystemMessage StandIn(unsigned long, unsigned short langId) {
  asked.push_back(langId);
  if (langId == 0)
    return {L"시스템의 말.\r\n", 0};
  if (langId == kEnglish && hasEnglish)
    return {L"The system's words.\r\n", 0};
  return {L"", ERROR_RESOURCE_LANG_NOT_FOUND};
}

class SystemErrorTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    asked.clear();
    hasEnglish = true;
    previous_ = SetSystemMessageLookup(StandIn);
  }
  void TearDown() override {
    SetSystemMessageLookup(previous_);
    SetSystemErrorLanguage(0);
  }

 private:
  SystemMessageLookup previous_ = nullptr;
};

// English is asked for first where it was set, and the system's own text stands where it has no
// English one; the default asks the system's own choice only.
TEST_F(SystemErrorTextTest, AsksInTheLanguageSetAndFallsBackToTheSystemsOwn) {
  const struct {
    unsigned short language;
    bool english;
    std::string text;
    std::vector<unsigned short> asked;
  } cases[] = {
      {kEnglish, true, "The system's words", {kEnglish}},
      {kEnglish, false, "시스템의 말", {kEnglish, 0}},
      {0, true, "시스템의 말", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    asked.clear();
    hasEnglish = c.english;
    SetSystemErrorLanguage(c.language);
    EXPECT_EQ(SystemErrorText(ERROR_ACCESS_DENIED), c.text);
    EXPECT_EQ(asked, c.asked);
  }
}

// The system itself (Windows, or Wine) has English texts: asked for English, it gives one.
TEST(SystemErrorText, TheSystemHasItsTextsInEnglish) {
  SetSystemErrorLanguage(kEnglish);
  const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
  SetSystemErrorLanguage(0);
  EXPECT_NE(text, "error 2");
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << text;
}

}  // namespace
}  // namespace velkorin
