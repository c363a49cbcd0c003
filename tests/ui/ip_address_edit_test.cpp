#include "ui/ip_address_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/address_typing_cases.h"

namespace velkorin {
namespace {

// Types into whichever field has the focus, as a person does.
void Type(IpAddressEdit& edit, const QString& keys) {
  for (QChar c : keys) {
    // Focus is read again for each character because the control moves it between fields while
    // typing: after "192" the next key goes to field 1.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // Fails the test if typing ever moves focus out of the control.
    ASSERT_TRUE(edit.isAncestorOf(target));
    QTest::keyClicks(target, QString(c));
  }
}

class IpAddressEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.resize(200, 24);
    edit.show();
    edit.activateWindow();
    // Waiting for activation keeps QApplication::focusWidget from being null when the tests start
    // typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
  }
  IpAddressEdit edit;
};

TEST_F(IpAddressEditTest, TypingMovesOnAtADotOrAFullField) {
  struct Case {
    const char* keys;
    std::uint32_t address;
    int filled;
  };
  // The second column packs the fields high byte first: "10.1" fills two fields and gives
  // 0x0A010000, with the two untouched fields read as 0.
  const Case cases[] = {
      {"192.168.0.100", 0xC0A80064, 4},
      {"192168000100", 0xC0A80064, 4},  // three digits end a field
      {"10.1", 0x0A010000, 2},          // empty fields count as 0
      {"..10.", 0x0A000000, 1},         // a dot in an empty field does nothing
      {"300.5.6.7", 0xFF050607, 4},     // above 255 is taken as 255
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case starts from cleared fields so text left by the previous case cannot carry over.
    edit.ClearAddress();
    edit.Field(0)->setFocus();
    Type(edit, QString::fromLatin1(c.keys));
    EXPECT_EQ(edit.Address(), c.address);
    EXPECT_EQ(edit.FilledFieldCount(), c.filled);
    // The control is blank exactly when no field was filled, so the empty-keys case is the only
    // blank one.
    EXPECT_EQ(edit.IsBlank(), c.filled == 0);
  }
}

// A person who tabs into the control showing the first-run address and types or pastes gets what
// was typed, and nothing else.
TEST_F(IpAddressEditTest, TypedKeysGiveTheTypedAddress) {
  using testing::TypedKeyKind;
  for (const testing::AddressTypingCase& c : testing::AddressTypingCases()) {
    SCOPED_TRACE(std::string(c.name));
    // Every case starts from the same shown address, so the expected value shows whether typing
    // replaced it or mixed with it.
    edit.SetAddress(testing::kTypingStartAddress);
    // Focus is dropped first so the next setFocus arrives as a new focus-in that carries the Tab
    // reason.
    QApplication::focusWidget()->clearFocus();
    edit.Field(0)->setFocus(Qt::TabFocusReason);  // entered with Tab: the first field selected
    for (const testing::TypedKey& key : c.keys) {
      QWidget* target = QApplication::focusWidget();
      ASSERT_NE(target, nullptr);
      ASSERT_TRUE(edit.isAncestorOf(target));
      switch (key.kind) {
        case TypedKeyKind::Text:
          // Text keys go through Type, so each character follows the focus as it moves between
          // fields.
          Type(edit, QString::fromLatin1(key.text.data(), static_cast<qsizetype>(key.text.size())));
          break;
        case TypedKeyKind::Paste:
          // The clipboard is set just before the Ctrl+V below, which pastes it into the focused
          // field.
          QGuiApplication::clipboard()->setText(
              QString::fromLatin1(key.text.data(), static_cast<qsizetype>(key.text.size())));
          QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
          break;
        case TypedKeyKind::Backspace:
          QTest::keyClick(target, Qt::Key_Backspace);
          break;
        case TypedKeyKind::Delete:
          QTest::keyClick(target, Qt::Key_Delete);
          break;
        case TypedKeyKind::Left:
          QTest::keyClick(target, Qt::Key_Left);
          break;
        case TypedKeyKind::Right:
          QTest::keyClick(target, Qt::Key_Right);
          break;
        case TypedKeyKind::Home:
          QTest::keyClick(target, Qt::Key_Home);
          break;
        case TypedKeyKind::End:
          QTest::keyClick(target, Qt::Key_End);
          break;
      }
    }
    // On failure the actual address is printed in hex, which is easier to compare octet by octet.
    EXPECT_EQ(edit.Address(), c.address) << std::hex << edit.Address();
  }
}

TEST_F(IpAddressEditTest, NonDigitsAreNotTaken) {
  edit.ClearAddress();
  edit.Field(0)->setFocus();
  // Only the digits are kept, so "1a-2" leaves "12" in the first field.
  Type(edit, "1a-2");
  EXPECT_EQ(edit.Field(0)->text(), "12");
}

TEST_F(IpAddressEditTest, BackspaceInAnEmptyFieldGoesBack) {
  edit.ClearAddress();
  edit.Field(0)->setFocus();
  // The dot moves focus from field 0 to field 1 while "12" stays in field 0.
  Type(edit, "12.");
  EXPECT_EQ(QApplication::focusWidget(), edit.Field(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(QApplication::focusWidget(), edit.Field(0));
  // Back in field 0, Backspace deletes the last digit, so "12" becomes "1".
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_EQ(edit.Field(0)->text(), "1");
}

TEST_F(IpAddressEditTest, SetAddressShowsEachOctet) {
  edit.SetAddress(0xC0A800C8);
  EXPECT_EQ(edit.Field(0)->text(), "192");
  EXPECT_EQ(edit.Field(3)->text(), "200");
  EXPECT_EQ(edit.FilledFieldCount(), 4);
  // Address 0 shows "0" in each field instead of leaving them empty.
  edit.SetAddress(0);
  EXPECT_EQ(edit.Field(2)->text(), "0");
  EXPECT_FALSE(edit.IsBlank());  // 0.0.0.0 is an address, not a blank
}

}  // namespace
}  // namespace velkorin
