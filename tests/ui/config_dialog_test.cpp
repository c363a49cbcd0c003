/*
 * Drives the configuration dialog through its own widgets under GoogleTest. The tests check its
 * layout against the dialog template, its tab order and key filtering, and how it fills controls
 * from stored settings and takes them back. They also cover its read and write exchanges over a
 * scripted link, its busy state, saving on every way out, termination signals, the About box and
 * the port list. Each test seeds the fixture's MemorySettingsStore and LinkScript before Make,
 * because the dialog reads them as it is built, and inspects them afterwards. BoxAnswerer records
 * each message box that comes up, and Settle is called after each exchange before its results are
 * checked.
 */
#include "ui/config_dialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "protocol/frames.h"
#include "settings/settings.h"
#include "tests/support/sample_settings.h"
#include "tests/ui/ui_fakes.h"
#include "ui/about_dialog.h"
#include "ui/ip_address_edit.h"
#include "ui/template_builder.h"
#include "ui/termination_signals.h"
#include "ui/udev_device_events.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

using testing::BoxAnswerer;
using testing::LinkScript;
using testing::MemorySettingsStore;
using testing::OnePortAnswers;
using testing::Q;
using testing::SampleUnit;
using testing::ScriptedLink;
using testing::Settle;

// Remembers which key presses got through to a widget.
class KeyRecorder : public QObject {
 public:
  // Installs itself on the target, so each event sent to the target passes through eventFilter
  // below.
  explicit KeyRecorder(QWidget* target) { target->installEventFilter(this); }
  std::vector<int> keys;

 protected:
  // Returning false lets every event go on to the target, so recording changes nothing. An empty
  // keys list therefore means the press was stopped before this filter was reached.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress)
      keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
};

// Shared fixture: store and link outlive every dialog a test makes, so their contents can be set
// up first and examined after the dialog has closed or been destroyed.
class ConfigDialogTest : public ::testing::Test {
 protected:
  // The default ports COM1 and COM3 put COM3 at index 1, which several tests select. The
  // ScriptedLink is built from the fixture's link, so replies must be queued before the exchange
  // runs.
  std::unique_ptr<ConfigDialog> Make(std::vector<std::string> ports = {"COM1", "COM3"}) {
    auto dialog = std::make_unique<ConfigDialog>(store, std::move(ports),
                                                 std::make_unique<ScriptedLink>(link));
    return dialog;
  }
  template <typename T>
  static T* ItemOf(const ConfigDialog& dialog, int id) {
    // A missing id or a control of another type is reported as a nonfatal failure naming the id,
    // and null is returned to the caller.
    T* widget = qobject_cast<T*>(FindItem(dialog, id));
    EXPECT_NE(widget, nullptr) << "item " << id;
    return widget;
  }
  static QComboBox* List(const ConfigDialog& d, int id) { return ItemOf<QComboBox>(d, id); }
  static QLineEdit* Edit(const ConfigDialog& d, int id) { return ItemOf<QLineEdit>(d, id); }
  static IpAddressEdit* Address(const ConfigDialog& d, int id) {
    return ItemOf<IpAddressEdit>(d, id);
  }
  // Writes the four field texts directly, so a test can leave some fields empty; for example
  // {"10", "", "3", ""} makes a partly filled address that SetAddress could not express.
  static void SetFields(IpAddressEdit* edit, std::array<const char*, 4> fields) {
    for (int i = 0; i < 4; ++i)
      edit->Field(i)->setText(QString::fromLatin1(fields[i]));
  }

  // Read when the dialog is built and written when it closes; values and commits are what the
  // tests inspect.
  MemorySettingsStore store;
  // The script behind the dialog's link: queued replies, the opened port name, the open count, the
  // current open state and every command written.
  LinkScript link;
};

// ---- the window as the table describes it -----------------------------------------------------

TEST_F(ConfigDialogTest, ControlsFollowTheTemplate) {
  // The expected size is the template's width and height converted from dialog units with the
  // dialog's own font, so the check holds for any font size.
  auto dialog = Make();
  const DialogTemplate& t = ConfigDialogTemplate();
  EXPECT_EQ(dialog->windowTitle(), Q(velkorin::Text(t.caption, Language::Korean)));
  const DialogUnits units = DialogUnitsOf(dialog->font());
  EXPECT_EQ(dialog->size(), QSize(units.X(t.width), units.Y(t.height)));

  // Only direct children are searched, so labels inside composite controls cannot be mistaken for
  // template texts.
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  for (const DialogItem& item : t.items) {
    SCOPED_TRACE(std::string(ItemText(item, Language::Korean)) + " / " + std::to_string(item.id));
    QWidget* widget = nullptr;
    // Items with an id are found by FindItem. An id-less group box is taken to be the dialog's
    // only QGroupBox. Any other id-less item is matched by text against the labels, and the last
    // matching label wins.
    if (item.id != kNoItemId) {
      widget = FindItem(*dialog, item.id);
    } else if (item.kind == ItemKind::GroupBox) {
      widget = dialog->findChild<QGroupBox*>();
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(static_cast<QGroupBox*>(widget)->title(), Q(ItemText(item, Language::Korean)));
    } else {
      for (QLabel* label : labels) {
        if (label->text() == Q(ItemText(item, Language::Korean)))
          widget = label;
      }
    }
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->x(), units.X(item.x));
    EXPECT_EQ(widget->y(), units.Y(item.y));
    EXPECT_EQ(widget->width(), units.X(item.width));
    // Combo boxes are the one kind whose height is not compared with the template; position and
    // width are checked for every item.
    if (item.kind != ItemKind::ComboBox) {
      EXPECT_EQ(widget->height(), units.Y(item.height));
    }
    switch (item.kind) {
      case ItemKind::PushButton:
        EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text(), Q(ItemText(item, Language::Korean)));
        break;
      case ItemKind::ComboBox:
        EXPECT_NE(qobject_cast<QComboBox*>(widget), nullptr);
        break;
      case ItemKind::IpAddress:
        EXPECT_NE(qobject_cast<IpAddressEdit*>(widget), nullptr);
        break;
      case ItemKind::Edit:
        // The read-only state must follow the kReadOnly style bit exactly, in both directions.
        EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->isReadOnly(), (item.styles & kReadOnly) != 0);
        break;
      default:
        break;
    }
  }
  // The texts that stand in the table, exactly.
  EXPECT_EQ(Q(ItemText(t.items[0], Language::Korean)), QStringLiteral("설정정보 쓰기"));
  // These literals pin the Korean catalog texts of the first three items and the caption, so a
  // change to the catalog fails here and not only in the loop above.
  EXPECT_EQ(Q(ItemText(t.items[1], Language::Korean)), QStringLiteral("설정정보 읽기"));
  EXPECT_EQ(Q(ItemText(t.items[2], Language::Korean)), QStringLiteral("종료"));
  EXPECT_EQ(dialog->windowTitle(),
            QStringLiteral("RS485 to MODBUS-RTU TCP/IP Client 설정 프로그램 V1.2"));
}

// Walks up from the focused widget to the first ancestor carrying the item-id property. A focused
// inner part of a composite control, such as one octet field of an address control, therefore
// reports the control's id. The result is kNoItemId when nothing has focus.
int FocusedItem() {
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    const QVariant id = w->property(kItemIdProperty);
    if (id.isValid())
      return id.toInt();
  }
  return kNoItemId;
}

// Focus must wait for the window to become active, or focusWidget would be null.
TEST_F(ConfigDialogTest, TabWalksTheTabStopsInTableOrderFromTheWriteButton) {
  auto dialog = Make();
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  const auto focusedItem = FocusedItem;
  // The expected ids are the template items with kTabStop, in table order. With N tab stops the
  // loop presses Tab N times, so the last press must wrap back to the first stop.
  std::vector<int> expected;
  for (const DialogItem& item : ConfigDialogTemplate().items) {
    if ((item.styles & kTabStop) != 0)
      expected.push_back(item.id);
  }
  expected.push_back(expected.front());  // and round again
  // The first entry is the focus right after showing, before any Tab: the first tab stop must
  // already hold focus.
  std::vector<int> seen{focusedItem()};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(focusedItem());
  }
  EXPECT_EQ(seen, expected);
  dialog->reject();
}

// From each of the four octet fields, Backtab must reach the IP control and Tab the gateway
// control, so the fields are never separate tab stops and the order runs IP, subnet, gateway.
TEST_F(ConfigDialogTest, TabAndShiftTabLeaveAnAddressControlFromAnyField) {
  auto dialog = Make();
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  auto* subnet = qobject_cast<IpAddressEdit*>(FindItem(*dialog, kSubnetMaskCtrl));
  for (int field = 0; field < 4; ++field) {
    SCOPED_TRACE(field);
    subnet->Field(field)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedItem(), kIpAddressCtrl);
    subnet->Field(field)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusedItem(), kGatewayAddressCtrl);
  }
  dialog->reject();
}

// ---- filling the controls from the stored settings --------------------------------------------

struct FillCase {
  const char* name;
  std::vector<std::string> ports;
  std::map<std::string, MemorySettingsStore::Value> stored;
  // The expected selection in the port list; -1 means nothing is selected, as when no ports are
  // offered.
  int portIndex;
  const char* baud;
  const char* timeout;
  const char* parity;
  const char* mbtAduId;
  const char* rs485Id;
};

class FillControlsTest : public ConfigDialogTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillControlsTest, ShowsStoredValuesOrTheFirstEntry) {
  const FillCase& c = GetParam();
  // The store is seeded before Make because the constructor reads it to fill the controls.
  for (const auto& [entry, value] : c.stored)
    store.values[entry] = value;
  auto dialog = Make(c.ports);
  EXPECT_EQ(List(*dialog, kPortList)->currentIndex(), c.portIndex);
  EXPECT_EQ(List(*dialog, kBaudRateList)->currentText(), QString::fromLatin1(c.baud));
  EXPECT_EQ(List(*dialog, kTimeoutList)->currentText(), QString::fromLatin1(c.timeout));
  EXPECT_EQ(List(*dialog, kParityList)->currentText(), QString::fromLatin1(c.parity));
  EXPECT_EQ(List(*dialog, kMbtAduIdList)->currentText(), QString::fromLatin1(c.mbtAduId));
  EXPECT_EQ(List(*dialog, kRs485IdList)->currentText(), QString::fromLatin1(c.rs485Id));
  // The stored MAC is never shown: only a gateway's answer fills these.
  for (int id = kMacEdit1; id < kMacEdit1 + 6; ++id) {
    EXPECT_TRUE(Edit(*dialog, id)->text().isEmpty());
    // This holds even when a MAC entry is stored, as in the valuesNoListOffers case.
    EXPECT_TRUE(Edit(*dialog, id)->isReadOnly());
  }
}

// Stored values that none of the lists offer. In valuesNoListOffers, 4800 baud and 250 ms fall
// back to the first entries, 9600 BPS and 100 msec. Parity 7 is clamped to 2, the third entry, Odd
// Parity. Both ids of 0 fall back to "1", their lists' first entry. COM7 is kept as an added third
// entry.
const std::map<std::string, MemorySettingsStore::Value> kOffList{{"Port", std::string("COM7")},
                                                                 {"Baud Rate", 4800u},
                                                                 {"Timeout", 250u},
                                                                 {"Parity", 7u},
                                                                 {"MBT ADU ID", 0u},
                                                                 {"RS485 ID", 0u},
                                                                 {"MAC Addr0", 0x12u}};

// The port cases fix the matching order. An exact name beats a prefix: COM1 picks index 1 over
// COM10. Case is ignored: com1 matches COM1. A bare prefix picks the first match: ttyUSB picks
// ttyUSB0 at index 1. With no ports nothing is selected. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillControlsTest,
    ::testing::Values(
        FillCase{"defaults",
                 {"COM1", "COM3"},
                 {},
                 0,
                 "38400 BPS",
                 "300 msec",
                 "None Parity",
                 "255",
                 "1"},
        FillCase{"stored",
                 {"COM1", "COM3"},
                 {{"Port", std::string("COM3")},
                  {"Baud Rate", 115200u},
                  {"Timeout", 1000u},
                  {"Parity", 1u},
                  {"MBT ADU ID", 17u},
                  {"RS485 ID", 200u}},
                 1,
                 "115200 BPS",
                 "1000 msec",
                 "Even Parity",
                 "17",
                 "200"},
        // The saved COM7, not plugged in, is kept: listed after the others and selected.
        FillCase{"valuesNoListOffers",
                 {"COM1", "COM3"},
                 kOffList,
                 2,
                 "9600 BPS",
                 "100 msec",
                 "Odd Parity",
                 "1",
                 "1"},
        FillCase{"exactBeforePrefix",
                 {"COM10", "COM1"},
                 {{"Port", std::string("COM1")}},
                 1,
                 "38400 BPS",
                 "300 msec",
                 "None Parity",
                 "255",
                 "1"},
        FillCase{"caseIgnored",
                 {"COM10", "COM1"},
                 {{"Port", std::string("com1")}},
                 1,
                 "38400 BPS",
                 "300 msec",
                 "None Parity",
                 "255",
                 "1"},
        FillCase{"firstPrefixMatch",
                 {"ttyS0", "ttyUSB0", "ttyUSB1"},
                 {{"Port", std::string("ttyUSB")}},
                 1,
                 "38400 BPS",
                 "300 msec",
                 "None Parity",
                 "255",
                 "1"},
        FillCase{"noPorts", {}, {}, -1, "38400 BPS", "300 msec", "None Parity", "255", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Addresses are stored as 32-bit values and shown unchanged by the address controls. Parity 7
// comes out of the constructor as 2 in Settings. The id lists hold 255 entries, with "255" at
// index 254, so they run from 1 to 255.
TEST_F(ConfigDialogTest, FillsAddressesServerPortAndKeepsClampedParity) {
  store.values = {{"IP Addr", 0x0A000002u},      {"Subnet Addr", 0xFFFF0000u},
                  {"Gateway Addr", 0x0A000001u}, {"Server IP Addr", 0x0A0000FEu},
                  {"Server Port", 5020u},        {"Parity", 7u}};
  auto dialog = Make();
  EXPECT_EQ(Address(*dialog, kIpAddressCtrl)->Address(), 0x0A000002u);
  EXPECT_EQ(Address(*dialog, kSubnetMaskCtrl)->Address(), 0xFFFF0000u);
  EXPECT_EQ(Address(*dialog, kGatewayAddressCtrl)->Address(), 0x0A000001u);
  EXPECT_EQ(Address(*dialog, kServerIpAddressCtrl)->Address(), 0x0A0000FEu);
  EXPECT_EQ(Edit(*dialog, kServerPortEdit)->text(), QStringLiteral("5020"));
  EXPECT_FALSE(Edit(*dialog, kServerPortEdit)->isReadOnly());
  EXPECT_EQ(dialog->Settings().parity, 2);
  EXPECT_EQ(List(*dialog, kMbtAduIdList)->count(), 255);
  EXPECT_EQ(List(*dialog, kRs485IdList)->itemText(254), QStringLiteral("255"));
}

// ---- taking the controls back -----------------------------------------------------------------

TEST_F(ConfigDialogTest, ControlsToSettingsConvertsEveryControl) {
  // One server-port text and the port that ControlsToSettings must derive from it.
  struct Case {
    const char* serverPort;
    std::uint16_t expectedPort;
  };
  // 70000 would be cut to 4464; it is no port, so the record keeps the one it had (5020).
  const Case cases[] = {{"", 502},        {"   ", 502},    {"  8080 ", 8080}, {"abc", 0},
                        {"65535", 65535}, {"70000", 5020}, {"12ab", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverPort);
    // Reseeded for each case, so every conversion starts from a record holding 5020.
    store.values = {{"Server Port", 5020u}, {"IP Addr", 0x01020304u}};
    auto dialog = Make();
    Edit(*dialog, kServerPortEdit)->setText(QString::fromLatin1(c.serverPort));
    dialog->ControlsToSettings();
    EXPECT_EQ(dialog->Settings().serverPort, c.expectedPort);
  }
}

TEST_F(ConfigDialogTest, ControlsToSettingsAddressesAndMac) {
  store.values = {{"IP Addr", 0x01020304u}, {"Subnet Addr", 0xFFFFFF00u}};
  auto dialog = Make();
  Address(*dialog, kIpAddressCtrl)->ClearAddress();                   // blank: keeps the record's
  SetFields(Address(*dialog, kSubnetMaskCtrl), {"10", "", "3", ""});  // partly: empties are 0
  // The edits hold two characters at most.
  const char* mac[] = {"1a", "", "zz", "FF", " 7", "0x"};
  for (int i = 0; i < 6; ++i)
    Edit(*dialog, kMacEdit1 + i)->setText(QString::fromLatin1(mac[i]));
  List(*dialog, kPortList)->setCurrentIndex(1);
  dialog->ControlsToSettings();
  const GatewaySettings& s = dialog->Settings();
  EXPECT_EQ(s.ipAddress, 0x01020304u);
  EXPECT_EQ(s.subnetMask, 0x0A000300u);
  EXPECT_EQ(s.mac, (std::array<std::uint8_t, 6>{0x1A, 0x00, 0x00, 0xFF, 0x07, 0x00}));
  EXPECT_EQ(dialog->SelectedPortName(), "COM3");
}

// With every list deselected, each numeric field becomes 0 and the port name becomes empty; none
// of them keeps the stored or default value.
TEST_F(ConfigDialogTest, ControlsToSettingsListsWithNothingSelectedGiveZero) {
  auto dialog = Make();
  for (int id :
       {kPortList, kMbtAduIdList, kBaudRateList, kParityList, kTimeoutList, kRs485IdList}) {
    List(*dialog, id)->setCurrentIndex(-1);
  }
  dialog->ControlsToSettings();
  const GatewaySettings& s = dialog->Settings();
  EXPECT_EQ(s.baudRate, 0u);
  EXPECT_EQ(s.timeoutMs, 0u);
  EXPECT_EQ(s.parity, 0u);
  EXPECT_EQ(s.mbtAduId, 0u);
  EXPECT_EQ(s.rs485Id, 0u);
  EXPECT_EQ(dialog->SelectedPortName(), "");
}

// Settings already hold the shown fallbacks before any conversion: the unoffered timeout 250 and
// id 0 become 100 and 1. Parity index 2 gives 2, and RS485 index 9 gives 10 because that list
// starts at 1.
TEST_F(ConfigDialogTest, ControlsToSettingsTakesTheShownListEntries) {
  store.values = {{"Baud Rate", 12345u}, {"Timeout", 250u}, {"MBT ADU ID", 0u}};
  auto dialog = Make();
  // The window holds what it shows: a speed it does not offer became its first entry.
  EXPECT_EQ(dialog->Settings().baudRate, 9600u);
  List(*dialog, kParityList)->setCurrentIndex(2);
  List(*dialog, kRs485IdList)->setCurrentIndex(9);
  dialog->ControlsToSettings();
  const GatewaySettings& s = dialog->Settings();
  EXPECT_EQ(s.baudRate, 9600u);
  EXPECT_EQ(s.timeoutMs, 100u);
  EXPECT_EQ(s.mbtAduId, 1u);
  EXPECT_EQ(s.parity, 2u);
  EXPECT_EQ(s.rs485Id, 10u);
}

// ---- the keyboard -----------------------------------------------------------------------------

TEST_F(ConfigDialogTest, EnterReachesNoControlAndEndsNothing) {
  // Return and keypad Enter are sent to each button, the port edit and the port list. Neither may
  // reach the control, end the dialog, open the link or raise a box, so no default button fires.
  BoxAnswerer boxes;
  auto dialog = Make();
  dialog->show();
  for (int id : std::initializer_list<int>{kWriteButton, kReadButton, kIdCancel, kServerPortEdit,
                                           kPortList}) {
    QWidget* target = FindItem(*dialog, id);
    // A new recorder for each control; it is destroyed at the end of each pass.
    KeyRecorder recorder(target);
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(recorder.keys.empty()) << id;
  }
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(link.opens, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  dialog->reject();
}

// Each case pairs a key code with the text it carries, because the filter decides by the text. Hex
// digits in either case and backspace pass; keys with empty text, such as Left, pass too. Control
// characters, spaces, punctuation and non-ASCII letters are stopped.
TEST_F(ConfigDialogTest, MacEditsLetOnlyHexDigitsAndBackspaceThrough) {
  struct Case {
    int key;
    QString text;
    bool passes;
  };
  const Case cases[] = {
      {Qt::Key_0, "0", true},
      {Qt::Key_7, "7", true},
      {Qt::Key_A, "a", true},
      {Qt::Key_F, "F", true},
      {Qt::Key_Backspace, "\b", true},
      {Qt::Key_Left, "", true},  // moves the caret, types nothing
      {Qt::Key_G, "g", false},
      {Qt::Key_Minus, "-", false},
      {Qt::Key_Space, " ", false},
      {Qt::Key_C, QString(QChar(3)), false},  // Ctrl+C
      // A Hangul letter whose low byte is '1', and a Latin-1 letter: neither is a digit.
      {Qt::Key_unknown, QString(QChar(0x3131)), false},
      {Qt::Key_Eacute, QString(QChar(0xE9)), false},
  };
  auto dialog = Make();
  QLineEdit* mac = Edit(*dialog, kMacEdit1 + 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    KeyRecorder recorder(mac);
    // The event is built by hand so that the key code and the text can disagree, as for Ctrl+C,
    // whose text is character 3.
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
    QApplication::sendEvent(mac, &press);
    EXPECT_EQ(!recorder.keys.empty(), c.passes);
  }
  // Elsewhere the same characters are not filtered.
  KeyRecorder other(Edit(*dialog, kServerPortEdit));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
  QApplication::sendEvent(Edit(*dialog, kServerPortEdit), &press);
  // The 'g' press must reach the server port edit exactly once.
  EXPECT_EQ(other.keys.size(), 1u);
}

TEST_F(ConfigDialogTest, ServerPortTakesOnlyDigitsFromTheKeyboard) {
  auto dialog = Make();
  QLineEdit* port = Edit(*dialog, kServerPortEdit);
  port->clear();
  // keyClicks types each character in turn; only the digits 5, 0 and 2 stay, giving "502".
  QTest::keyClicks(port, "5a0 2-");
  EXPECT_EQ(port->text(), QStringLiteral("502"));
}

// ---- the write's input test -------------------------------------------------------------------

struct RefusalCase {
  // One refusal: spoil leaves the dialog with a missing or invalid input, and message is the first
  // text the write must show.
  const char* name;
  std::function<void(ConfigDialog&)> spoil;
  std::string_view message;
};

class WriteRefusedTest : public ConfigDialogTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriteRefusedTest, ShowsTheFirstMissingInputAndOpensNoPort) {
  BoxAnswerer boxes;
  auto dialog = Make();
  GetParam().spoil(*dialog);
  // Compared at the end: a refused write leaves Settings untouched, so the inputs are checked
  // before anything is converted.
  const GatewaySettings before = dialog->Settings();
  dialog->OnWriteSettings();
  Settle(*dialog);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The server port's message goes on to say what the field takes.
  const std::string expected =
      GetParam().message == velkorin::Text(TextId::EnterServerPort, Language::Korean)
          ? std::string(velkorin::Text(TextId::EnterServerPort, Language::Korean)) + "\n\n" +
                std::string(velkorin::Text(TextId::ServerPortRange, Language::Korean))
          : std::string(GetParam().message);
  EXPECT_EQ(boxes.boxes[0].text, Q(expected));
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes.boxes[0].title, QApplication::applicationName());
  EXPECT_EQ(boxes.boxes[0].buttonCount, 1);
  EXPECT_EQ(link.opens, 0);
  EXPECT_TRUE(link.written.empty());
  EXPECT_EQ(dialog->Settings(), before);  // nothing was taken from the window
}

// Clears only the last octet, leaving an address with three of its four fields filled.
void ThreeFields(IpAddressEdit* edit) {
  edit->Field(3)->clear();
}

// Every case refuses the write. serverPortAbove65535 is refused here, although ControlsToSettings
// alone would keep the record's port. The last case spoils two inputs, and only the IP message,
// which comes first in the check order, may appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRefusedTest,
    ::testing::Values(
        RefusalCase{"ipThreeFields",
                    [](ConfigDialog& d) {
                      ThreeFields(qobject_cast<IpAddressEdit*>(FindItem(d, kIpAddressCtrl)));
                    },
                    velkorin::Text(TextId::EnterIpAddress, Language::Korean)},
        RefusalCase{"subnetThreeFields",
                    [](ConfigDialog& d) {
                      ThreeFields(qobject_cast<IpAddressEdit*>(FindItem(d, kSubnetMaskCtrl)));
                    },
                    velkorin::Text(TextId::EnterSubnetMask, Language::Korean)},
        RefusalCase{
            "gatewayBlank",
            [](ConfigDialog& d) {
              qobject_cast<IpAddressEdit*>(FindItem(d, kGatewayAddressCtrl))->ClearAddress();
            },
            velkorin::Text(TextId::EnterGateway, Language::Korean)},
        RefusalCase{"serverIpOneField",
                    [](ConfigDialog& d) {
                      auto* e = qobject_cast<IpAddressEdit*>(FindItem(d, kServerIpAddressCtrl));
                      e->ClearAddress();
                      e->Field(0)->setText("10");
                    },
                    velkorin::Text(TextId::EnterServerIp, Language::Korean)},
        RefusalCase{"serverPortEmpty",
                    [](ConfigDialog& d) {
                      qobject_cast<QLineEdit*>(FindItem(d, kServerPortEdit))->clear();
                    },
                    velkorin::Text(TextId::EnterServerPort, Language::Korean)},
        RefusalCase{"serverPortBlanks",
                    [](ConfigDialog& d) {
                      qobject_cast<QLineEdit*>(FindItem(d, kServerPortEdit))->setText("   ");
                    },
                    velkorin::Text(TextId::EnterServerPort, Language::Korean)},
        RefusalCase{"serverPortAbove65535",
                    [](ConfigDialog& d) {
                      qobject_cast<QLineEdit*>(FindItem(d, kServerPortEdit))->setText("70000");
                    },
                    velkorin::Text(TextId::EnterServerPort, Language::Korean)},
        RefusalCase{"ipAndPortMissingShowsOnlyTheFirst",
                    [](ConfigDialog& d) {
                      qobject_cast<IpAddressEdit*>(FindItem(d, kIpAddressCtrl))->ClearAddress();
                      qobject_cast<QLineEdit*>(FindItem(d, kServerPortEdit))->clear();
                    },
                    velkorin::Text(TextId::EnterIpAddress, Language::Korean)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- exchanges through the window, over a scripted link ---------------------------------------

TEST_F(ConfigDialogTest, ReadShowsEveryValueAndClosesBeforeTheMessage) {
  // The replies come in the order the read asks for them: the MAC block, then the network and
  // serial blocks with their letters.
  const GatewaySettings device = SampleUnit();
  link.replies = {BuildMacBlock(device), BuildNetworkBlock('P', device),
                  BuildSerialBlock('Q', device)};
  // The lambda samples link.open as each box appears, so linkOpen tells whether the port was still
  // held when the message came up.
  BoxAnswerer boxes([this] { return link.open.load(); });
  auto dialog = Make();
  // Index 1 is COM3, which must be the name the link opens.
  List(*dialog, kPortList)->setCurrentIndex(1);
  dialog->OnReadSettings();
  Settle(*dialog);

  EXPECT_EQ(link.openedName, "COM3");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, Q(velkorin::Text(TextId::ReadDone, Language::Korean)));
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
  EXPECT_FALSE(boxes.boxes[0].linkOpen);
  // MAC bytes are shown as two uppercase hex digits, so a byte like 0x1A appears as "1A".
  const char* mac[] = {"00", "1A", "2B", "3C", "4D", "FF"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Edit(*dialog, kMacEdit1 + i)->text(), mac[i]);
  EXPECT_EQ(Address(*dialog, kIpAddressCtrl)->Address(), device.ipAddress);
  EXPECT_EQ(Address(*dialog, kServerIpAddressCtrl)->Address(), device.serverIpAddress);
  EXPECT_EQ(Edit(*dialog, kServerPortEdit)->text(), "65535");
  EXPECT_EQ(List(*dialog, kBaudRateList)->currentText(), "115200 BPS");
  EXPECT_EQ(List(*dialog, kTimeoutList)->currentText(), "1000 msec");
  EXPECT_EQ(List(*dialog, kParityList)->currentText(), "Even Parity");
  EXPECT_EQ(List(*dialog, kRs485IdList)->currentText(), "255");
  EXPECT_EQ(List(*dialog, kMbtAduIdList)->currentText(), "1");
  // After a full read, the record equals the device's settings field for field, and the busy state
  // has ended.
  EXPECT_EQ(dialog->Settings(), device);
  EXPECT_FALSE(dialog->IsBusy());
}

TEST_F(ConfigDialogTest, ReadFailureShowsTheMessageWhileThePortIsHeldAndKeepsDecodedValues) {
  const GatewaySettings device = SampleUnit();
  std::string badNetwork = BuildNetworkBlock('P', device);
  // Flipping the low bit of the second-to-last character spoils the network block's checksum,
  // while the MAC block before it still decodes.
  badNetwork[badNetwork.size() - 2] ^= 1;  // a checksum digit
  link.replies = {BuildMacBlock(device), badNetwork};
  BoxAnswerer boxes([this] { return link.open.load(); });
  auto dialog = Make();
  const std::uint32_t shownIp = Address(*dialog, kIpAddressCtrl)->Address();
  dialog->OnReadSettings();
  Settle(*dialog);
  // The failure is shown with Critical while the port is still held, and the port is closed
  // afterwards. The MAC decoded before the bad block is shown and recorded, but the IP control
  // keeps its earlier value.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, Q(velkorin::Text(TextId::BadData, Language::Korean)));
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.boxes[0].linkOpen);
  EXPECT_FALSE(link.open);
  EXPECT_EQ(Edit(*dialog, kMacEdit1 + 5)->text(), "FF");
  EXPECT_EQ(Address(*dialog, kIpAddressCtrl)->Address(), shownIp);
  EXPECT_EQ(dialog->Settings().mac, device.mac);
}

TEST_F(ConfigDialogTest, RefusedPortShowsTheSystemsWordInTheDetail) {
  link.openSucceeds = false;
  // The open fails with errno 13 and a permission fault, as when the user lacks access to a serial
  // device.
  link.openError = {13, "Permission denied", LinkFault::PermissionDenied};
  BoxAnswerer boxes;
  auto dialog = Make();
  dialog->OnReadSettings();
  Settle(*dialog);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, Q(velkorin::Text(TextId::OpenFailed, Language::Korean)));
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
  // The detail carries the system's own error wording and mentions the dialout group.
  EXPECT_TRUE(boxes.boxes[0].detail.contains("Permission denied"));
  EXPECT_TRUE(boxes.boxes[0].detail.contains("dialout"));
  // The box speaks Korean throughout, the button that shows the detail included.
  EXPECT_TRUE(boxes.boxes[0].buttonTexts.contains(QStringLiteral("확인")))
      << boxes.boxes[0].buttonTexts.join('|').toStdString();
  for (const QString& text : boxes.boxes[0].buttonTexts)
    EXPECT_FALSE(text.contains("Details") || text == "OK") << text.toStdString();
}

// The write replies follow the read's: the echo's MAC, network and serial blocks, then the
// ":S00\r" reply. The echo differs from the sent values only in its server port.
TEST_F(ConfigDialogTest, WriteSendsTheWindowsValuesAndShowsTheEcho) {
  GatewaySettings echo = SampleUnit();
  echo.serverPort = 6000;  // the gateway's echo wins over what was sent
  const GatewaySettings read = DefaultSettings();
  link.replies = {BuildMacBlock(read),     BuildNetworkBlock('P', read),
                  BuildSerialBlock('Q', read), BuildMacBlock(echo),
                  BuildNetworkBlock('Y', echo), BuildSerialBlock('Z', echo),
                  ":S00\r"};
  BoxAnswerer boxes([this] { return link.open.load(); });
  auto dialog = Make();
  // Read first, as a person does: a write of values nobody read asks first.
  dialog->OnReadSettings();
  Settle(*dialog);
  // The read's boxes and commands are cleared, so only the write's are counted below.
  boxes.boxes.clear();
  link.written.clear();
  // A new subnet, and the site's server on it: the unit has no gateway to reach another.
  Address(*dialog, kIpAddressCtrl)->SetAddress(0x0A000002);
  Address(*dialog, kServerIpAddressCtrl)->SetAddress(0x0A0000C8);
  Edit(*dialog, kServerPortEdit)->setText(" 5020 ");
  // Baud list index 4 is 115200, matching sent.baudRate below.
  List(*dialog, kBaudRateList)->setCurrentIndex(4);
  dialog->OnWriteSettings();
  Settle(*dialog);

  // The write sends four commands; the second and third must equal the network and serial commands
  // built from the window's values, with " 5020 " trimmed to 5020.
  ASSERT_EQ(link.written.size(), 4u);
  GatewaySettings sent = DefaultSettings();
  sent.ipAddress = 0x0A000002;
  sent.serverIpAddress = 0x0A0000C8;
  sent.serverPort = 5020;
  sent.baudRate = 115200;
  EXPECT_EQ(link.written[1], BuildNetworkCommand(sent));
  EXPECT_EQ(link.written[2], BuildSerialCommand(sent));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // An echo other than what was sent is no success: the box names what differs.
  EXPECT_TRUE(boxes.boxes[0].text.startsWith(
      Q(velkorin::Text(TextId::WindowEchoDiffers, Language::Korean))));
  EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("Server Port: 보낸 값 5020, 돌려받은 값 6000")))
      << boxes.boxes[0].text.toStdString();
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
  EXPECT_FALSE(boxes.boxes[0].linkOpen);
  // Both the window and the record take the echoed 6000, not the 5020 that was sent.
  EXPECT_EQ(Edit(*dialog, kServerPortEdit)->text(), "6000");
  EXPECT_EQ(dialog->Settings().serverPort, 6000);
}

// An English window: caption, controls, the About item, the About box and message boxes.
TEST_F(ConfigDialogTest, EnglishWindowTakesEveryTextFromTheCatalog) {
  // Built directly rather than through Make, so that a language can be given.
  BoxAnswerer boxes;
  ConfigDialog dialog(store, {"COM1"}, std::make_unique<ScriptedLink>(link), nullptr, {},
                      Language::English);
  EXPECT_EQ(dialog.windowTitle(), "RS485 to MODBUS-RTU TCP/IP Client Setup V1.2");
  EXPECT_EQ(qobject_cast<QPushButton*>(FindItem(dialog, kWriteButton))->text(), "Write");
  EXPECT_EQ(dialog.MakeContextMenu()->actions().last()->text(), "&About Velkorin...");
  // Matches any Hangul syllable; no label of the English window may contain one.
  const QString korean = QStringLiteral("[\\x{AC00}-\\x{D7A3}]");
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    EXPECT_FALSE(label->text().contains(QRegularExpression(korean))) << label->text().toStdString();
  AboutDialog about(&dialog, Language::English);
  EXPECT_EQ(about.windowTitle(), "About MODBUS TCP/IP Setup");
  Address(dialog, kIpAddressCtrl)->ClearAddress();
  dialog.OnWriteSettings();
  Settle(dialog);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The refused write's message and its only button come from the English catalog as well.
  EXPECT_EQ(boxes.boxes[0].text, "Enter the IP address.");
  EXPECT_EQ(boxes.boxes[0].buttonTexts, QStringList{"OK"});
}

// No text is cut off in its control, in either language: each one's size hint fits the place
// the template gives it. A machine without a Korean font (ui_fit_latin) shows the English window
// in whatever font stands in for the Korean one, and no Korean at all.
TEST_F(ConfigDialogTest, TextsFitTheirControls) {
  // English is always measured. Korean is measured only when the font database lists a family that
  // can show Korean, and the environment variable turns a missing font into a failure instead of a
  // silent skip.
  std::vector<Language> languages{Language::English};
  const bool korean = !QFontDatabase::families(QFontDatabase::Korean).isEmpty();
  // The test run installs a Korean font and says so: there the Korean pass must run.
  if (const char* required = std::getenv("VELKORIN_REQUIRE_KOREAN_FONT"); required && *required) {
    ASSERT_TRUE(korean) << "no Korean font: the Korean texts cannot be measured";
  }
  if (korean)
    languages.push_back(Language::Korean);
  for (const Language language : languages) {
    SCOPED_TRACE(language == Language::Korean ? "Korean" : "English");
    ConfigDialog dialog(store, {"COM1"}, std::make_unique<ScriptedLink>(link), nullptr, {},
                        language);
    AboutDialog about(nullptr, language);
    for (const QDialog* d :
         {static_cast<const QDialog*>(&dialog), static_cast<const QDialog*>(&about)}) {
      // Empty labels are skipped; any other label must fit within its template width.
      for (const QLabel* label : d->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
          EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        }
      }
      for (const QPushButton* button : d->findChildren<QPushButton*>())
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
      // Group boxes are measured by the horizontal advance of their titles, since their size hints
      // do not depend on the title width.
      for (const QGroupBox* group : d->findChildren<QGroupBox*>()) {
        EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()), group->width())
            << group->title().toStdString();
      }
    }
  }
}

// A gateway outside the unit's subnet is asked about first, No the default: only Yes writes.
TEST_F(ConfigDialogTest, AddressThatCannotWorkIsAskedAboutAndOnlyYesWrites) {
  using Answer = BoxAnswerer::Answer;
  // Escape must act like No. Only Yes may go on to the write.
  for (const Answer answer : {Answer::No, Answer::Escape, Answer::Yes}) {
    SCOPED_TRACE(static_cast<int>(answer));
    const GatewaySettings d = SampleUnit();
    // The echo matches what is written, so after Yes the only other box is WriteDone and not an
    // echo mismatch.
    GatewaySettings taken = d;  // the gateway echoes what it is sent
    taken.ipAddress = 0xC0A80064;
    taken.subnetMask = 0xFFFFFF00;
    taken.gatewayAddress = 0x0A000101;
    // The replies are reassigned on every pass, and written is cleared after each read, so each
    // pass starts from its own script.
    link.replies = {BuildMacBlock(d),          BuildNetworkBlock('P', d), BuildSerialBlock('Q', d),
                    BuildMacBlock(d),          BuildNetworkBlock('Y', taken),
                    BuildSerialBlock('Z', taken), ":S00\r"};
    BoxAnswerer boxes([this] { return link.open.load(); });
    boxes.questionAnswer = answer;
    auto dialog = Make();
    dialog->OnReadSettings();
    Settle(*dialog);
    boxes.boxes.clear();
    link.written.clear();
    Address(*dialog, kIpAddressCtrl)->SetAddress(0xC0A80064);
    Address(*dialog, kSubnetMaskCtrl)->SetAddress(0xFFFFFF00);
    Address(*dialog, kGatewayAddressCtrl)->SetAddress(0x0A000101);
    dialog->OnWriteSettings();
    Settle(*dialog);
    ASSERT_GE(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.boxes[0].defaultButton, QMessageBox::No);
    // The question comes before the port is opened, and its default button is No.
    EXPECT_FALSE(boxes.boxes[0].linkOpen);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral("• 게이트웨이 10.0.1.1이(가) IP 주소의 서브넷 255.255.255.0 밖에 있습니다")))
        << boxes.boxes[0].text.toStdString();
    if (answer != Answer::Yes) {
      EXPECT_EQ(boxes.boxes.size(), 1u);
      EXPECT_TRUE(link.written.empty());
      EXPECT_FALSE(dialog->IsBusy());
      continue;
    }
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, Q(velkorin::Text(TextId::WriteDone, Language::Korean)));
    ASSERT_EQ(link.written.size(), 4u);
  }
}

TEST_F(ConfigDialogTest, WhileAnExchangeWaitsTheWindowPaintsButTakesNoInput) {
  // The zero-delay timer below runs while the held read is waiting and before OnReadSettings
  // returns, so it sees the dialog in its busy state.
  link.holdFirstRead = true;  // the gateway is slow to answer; no reply at all in the end
  BoxAnswerer boxes;
  auto dialog = Make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  bool checked = false;
  QTimer::singleShot(0, dialog.get(), [&] {
    EXPECT_TRUE(dialog->IsBusy());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(dialog->grab().isNull());  // it still paints
    // Typed keys and an input-method commit both fail to reach the edit, which keeps its default
    // "502".
    KeyRecorder recorder(FindItem(*dialog, kServerPortEdit));
    QTest::keyClicks(FindItem(*dialog, kServerPortEdit), "9");
    EXPECT_TRUE(recorder.keys.empty());
    QInputMethodEvent composed;  // what a Hangul input method hands over
    composed.setCommitString(QStringLiteral("9"));
    QApplication::sendEvent(FindItem(*dialog, kServerPortEdit), &composed);
    EXPECT_EQ(Edit(*dialog, kServerPortEdit)->text(), "502");
    // A click on the read button and F1 while busy must start nothing; the context menu is empty.
    QTest::mouseClick(FindItem(*dialog, kReadButton), Qt::LeftButton);
    QTest::keyClick(FindItem(*dialog, kServerPortEdit), Qt::Key_F1);
    EXPECT_TRUE(dialog->MakeContextMenu()->isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    checked = true;
    // Letting the read go on: with no replies queued, it fails with ReceiveFailed.
    link.Release();
  });
  dialog->OnReadSettings();
  Settle(*dialog);
  EXPECT_TRUE(checked);
  // The wait cursor is removed once the exchange ends.
  EXPECT_EQ(link.opens, 1);  // the click on the read button did not start a second exchange
  ASSERT_EQ(boxes.boxes.size(), 1u);  // no About box came up either
  EXPECT_EQ(boxes.boxes[0].text, Q(velkorin::Text(TextId::ReceiveFailed, Language::Korean)));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(dialog->isVisible());
  dialog->reject();
}

// ---- closing saves, whichever way ------------------------------------------------------------

TEST_F(ConfigDialogTest, EveryWayOutSavesWhatTheWindowShows) {
  // Four ways to close: Escape, the exit button, the close request, and destroying the dialog,
  // which leaves the pointer null.
  const std::pair<const char*, std::function<void(std::unique_ptr<ConfigDialog>&)>> ways[] = {
      {"escape", [](auto& d) { QTest::keyClick(d.get(), Qt::Key_Escape); }},
      {"exitButton", [](auto& d) { qobject_cast<QPushButton*>(FindItem(*d, kIdCancel))->click(); }},
      {"closeBox", [](auto& d) { d->close(); }},
      {"applicationEnds", [](auto& d) { d.reset(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    // A stored MAC byte of 0x12 checks that closing writes what the empty MAC edits show (0) and
    // not the stored value.
    store.values = {{"MAC Addr0", 0x12u}};
    auto dialog = Make({"COM1", "COM3"});
    dialog->show();
    List(*dialog, kPortList)->setCurrentIndex(1);
    Edit(*dialog, kServerPortEdit)->setText("8080");
    close(dialog);
    EXPECT_TRUE(dialog == nullptr || !dialog->isVisible());
    EXPECT_EQ(std::get<std::string>(store.values.at("Port")), "COM3");
    EXPECT_EQ(store.Int("Server Port"), 8080u);
    EXPECT_EQ(store.Int("MAC Addr0"), 0u);  // the MAC edits were empty
    EXPECT_EQ(store.Int("Baud Rate"), 38400u);
    // Exactly one commit per close. The reset afterwards must add none, so a dialog closed first
    // is not saved again when it is destroyed.
    EXPECT_EQ(store.commits, 1);
    store.commits = 0;
    dialog.reset();
    EXPECT_EQ(store.commits, 0);  // saved once, not again when the object goes
  }
}

TEST_F(ConfigDialogTest, TerminationSignalClosesTheWindowTheOrdinaryWay) {
  auto dialog = Make();
  // Registered before the raise, so SIGTERM closes the dialog the usual way, saving 8080, instead
  // of ending the process.
  CloseOnTerminationSignals(*dialog);
  dialog->show();
  Edit(*dialog, kServerPortEdit)->setText("8080");
  std::raise(SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
  EXPECT_EQ(store.Int("Server Port"), 8080u);
}

TEST_F(ConfigDialogTest, TerminationSignalDoesNotWaitForAnOpenMessageBox) {
  auto dialog = Make();  // the scripted link has no replies: the read fails at ":O"
  CloseOnTerminationSignals(*dialog);
  dialog->show();
  Edit(*dialog, kServerPortEdit)->setText("8080");
  bool answeredByTest = false;
  // Every box gets a zero-delay timer that raises SIGTERM while the box waits, plus a 5-second
  // fallback that accepts the box and sets the flag. The hook is restored afterwards.
  const auto previous = SetMessageBoxHook([&](QMessageBox& box) {
    QTimer::singleShot(0, &box, [] { std::raise(SIGTERM); });
    // Only if the signal fails to end the box: answer it, so that the test ends and fails.
    QTimer::singleShot(5000, &box, [&] {
      answeredByTest = true;
      box.accept();
    });
  });
  dialog->OnReadSettings();
  Settle(*dialog);
  SetMessageBoxHook(previous);
  // The signal, not the fallback, ended the box; the dialog then closed, saved, and released the
  // port.
  EXPECT_FALSE(answeredByTest);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
  EXPECT_EQ(store.Int("Server Port"), 8080u);
  EXPECT_FALSE(link.open);
}

// ---- the About box ------------------------------------------------------------------------------

TEST_F(ConfigDialogTest, AboutItemInTheContextMenuOpensTheAboutBox) {
  auto dialog = Make();
  // The menu holds one action, About, which runs the About box modally when triggered.
  const std::unique_ptr<QMenu> menu = dialog->MakeContextMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* about = menu->actions().front();
  EXPECT_EQ(about->text(), QStringLiteral("Velkorin 정보(&A)..."));

  QString caption;
  QStringList texts;
  // The zero-delay timer runs inside the About box's modal loop; it reads the caption and labels
  // and clicks OK.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    caption = about->windowTitle();
    for (QLabel* label : about->findChildren<QLabel*>())
      texts << label->text();
    qobject_cast<QPushButton*>(FindItem(*about, kIdOk))->click();
  });
  about->trigger();
  EXPECT_EQ(caption, QStringLiteral("MODBUS TCP/IP 설정 프로그램 정보"));
  EXPECT_TRUE(texts.contains(QStringLiteral("MODBUS-RTU TCP/IP 설정 프로그램 버전 1.2")));
  EXPECT_TRUE(texts.contains(QStringLiteral("RS485 to TCP/IP Client Gateway for Zelkith User")));
  // And the program's own version, on a line of its own.
  EXPECT_TRUE(texts.contains(QStringLiteral("프로그램 버전 " VELKORIN_VERSION_TEXT))) << texts.join('|').toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Device events from a source the test fires by hand.
class HandFiredEvents : public DeviceEventSource {
 public:
  explicit HandFiredEvents(std::function<void()>& fire) : fire_(fire) {}
  bool Start(std::function<void()> changed, std::string&) override {
    fire_ = std::move(changed);
    return true;
  }

 private:
  // A reference to the test's variable, which must outlive this object.
  std::function<void()>& fire_;
};

TEST_F(ConfigDialogTest, ThePortListFollowsDeviceEventsWithNotesAsTooltips) {
  store.values = {{"Port", std::string("COM3")}};
  auto dialog = Make({"COM1", "COM3"});
  std::vector<PortEntry> present = {{"COM1", "", false}, {"COM3", "USB Serial Port (COM3)", false}};
  std::function<void()> fire;
  std::string why;
  // The enumerator returns present each time it is called, so changing present before calling fire
  // controls what the next refresh sees.
  ASSERT_TRUE(dialog->FollowPorts(
      std::make_unique<HandFiredEvents>(fire), [&] { return present; }, why));
  QComboBox* list = List(*dialog, kPortList);
  // Each tooltip is the port name, a newline and the note, when a note exists.
  EXPECT_EQ(list->itemData(1, Qt::ToolTipRole).toString(),
            QStringLiteral("COM3\nUSB Serial Port (COM3)"));
  EXPECT_EQ(list->toolTip(), QStringLiteral("COM3\nUSB Serial Port (COM3)"));
  present = {{"COM1", "", false}, {"COM7", "", false}};
  fire();
  // COM3 was selected and has vanished, so it stays as a third entry marked not connected and
  // remains selected, while its rule entry keeps the bare name COM3.
  ASSERT_EQ(list->count(), 4);  // COM1, COM7, COM3 not connected, and the network port entry
  EXPECT_EQ(list->currentText(), QStringLiteral("COM3 (연결되지 않음)"));
  EXPECT_EQ(dialog->Rules().Entries(kPortList)[2].text, "COM3");
  EXPECT_EQ(list->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("COM3\n연결되지 않음"));
  // The popup's minimum width must fit the widest name and note, laid out with spaces between
  // them.
  EXPECT_GE(list->view()->minimumWidth(),
            list->fontMetrics().horizontalAdvance(QStringLiteral("COM3    연결되지 않음")));
  // A by-id path, long and without a note: the popup is as wide as it, and hovering shows it.
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  // A long path with no note: its tooltip is the path alone, and the popup widens to fit it.
  present = {{byId, "", false}};
  fire();
  const int row = list->findText(QString::fromStdString(byId));
  ASSERT_GE(row, 0);
  EXPECT_EQ(list->itemData(row, Qt::ToolTipRole).toString(), QString::fromStdString(byId));
  EXPECT_GE(list->view()->minimumWidth(),
            list->fontMetrics().horizontalAdvance(QString::fromStdString(byId)));
}

// The real udev monitor must start on this thread's event loop, from udevd's events where it
// runs and from the kernel's where it does not. Its events cannot be made here (that takes
// plugging a device in); the rules above take them from a fake.
TEST(UdevDeviceEvents, StartsWithOrWithoutUdevd) {
  // owner gives the monitor a parent object on this thread. Start must succeed, with or without
  // udevd, and one pass of the event loop must not fail.
  QObject owner;
  const auto events = MakeUdevDeviceEvents(owner);
  std::string why;
  EXPECT_TRUE(events->Start([] {}, why)) << why;
  QCoreApplication::processEvents();
}

TEST_F(ConfigDialogTest, EnterClosesTheAboutBox) {
  AboutDialog about;
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  // Return on the focused OK button accepts the About box.
  QTest::keyClick(FindItem(about, kIdOk), Qt::Key_Return);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The port list's last entry opens the network port box, built from its table; what is typed
// there is checked, listed and chosen.
TEST_F(ConfigDialogTest, TheLastPortEntryAsksForANetworkPort) {
  auto dialog = Make({"COM1", "COM3"});
  QComboBox* list = List(*dialog, kPortList);
  ASSERT_EQ(list->itemText(list->count() - 1), QStringLiteral("네트워크 포트 입력..."));
  QString caption;
  // The box runs modally when activated fires, so this zero-delay timer acts inside it: it checks
  // that the edit has focus, types a padded address and clicks OK.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    auto* edit = qobject_cast<QLineEdit*>(FindItem(*box, kNetworkPortEdit));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(box->focusWidget(), edit);
    edit->setText(QStringLiteral("  rfc2217://[::1]:4001 "));
    qobject_cast<QPushButton*>(FindItem(*box, kIdOk))->click();
  });
  list->setCurrentIndex(list->count() - 1);
  // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
  // choice would.
  emit list->activated(list->count() - 1);
  EXPECT_EQ(caption, QStringLiteral("직렬 장치 서버의 포트"));
  // The typed text is trimmed, listed, selected, and given the network port note in its tooltip.
  EXPECT_EQ(list->currentText(), QStringLiteral("rfc2217://[::1]:4001"));
  EXPECT_EQ(list->itemData(list->currentIndex(), Qt::ToolTipRole).toString(),
            QStringLiteral("rfc2217://[::1]:4001\n네트워크 포트"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Cancelled: the choice is given back.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    qobject_cast<QPushButton*>(FindItem(*box, kIdCancel))->click();
  });
  list->setCurrentIndex(list->count() - 1);
  // Cancelling the box restores the entry that was selected before the last entry was chosen.
  emit list->activated(list->count() - 1);
  EXPECT_EQ(list->currentText(), QStringLiteral("rfc2217://[::1]:4001"));
}

}  // namespace
}  // namespace velkorin
