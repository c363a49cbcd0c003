// The window against the simulated gateway on a pseudo-terminal, through the real serial link.
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "serial/serial_link.h"
#include "tests/ui/ui_fakes.h"
#include "ui/config_dialog.h"
#include "ui/ip_address_edit.h"
#include "ui/template_builder.h"
#include "window/dialog_templates.h"

namespace velkorin {
namespace {

using testing::BoxAnswerer;
using testing::MemorySettingsStore;
using testing::Q;
using testing::Settle;

constexpr char kDeviceState[] = R"({
  "mac": "00-1A-2B-3C-4D-5E",
  "ipAddress": "10.0.0.2",
  "subnetMask": "255.255.0.0",
  "gatewayAddress": "10.0.0.1",
  "serverIpAddress": "10.0.0.254",
  "serverPort": 5020,
  "mbtAduId": 7,
  "baudRate": 19200,
  "timeoutMs": 700,
  "parity": 1,
  "rs485Id": 42
}
)";

class SimExchangeTest : public ::testing::Test {
 protected:
  // Starts the simulator and waits for the line that names its terminal.
  void Start(const QStringList& faults = {}) {
    ASSERT_TRUE(dir.isValid());
    statePath = dir.filePath("gateway.json");
    // The state file is rewritten on each Start, so every test begins from the same device.
    std::ofstream(statePath.toStdString()) << kDeviceState;
    QStringList arguments{"--state", statePath};
    for (const QString& fault : faults)
      arguments << "--fault" << fault;
    // The simulator path comes from the build as the VELKORIN_SIM_PATH macro, and each fault is
    // passed as its own --fault argument.
    sim.start(QStringLiteral(VELKORIN_SIM_PATH), arguments);
    ASSERT_TRUE(sim.waitForStarted(10000));
    // Waits until a whole line has arrived, because the simulator's first output line names the
    // terminal to open.
    while (!sim.canReadLine())
      ASSERT_TRUE(sim.waitForReadyRead(10000)) << "no terminal named";
    ptyPath = QString::fromUtf8(sim.readLine()).trimmed().toStdString();
    ASSERT_FALSE(ptyPath.empty());
    // The dialog is offered only that terminal and talks to it through a real SerialLink.
    dialog = std::make_unique<ConfigDialog>(store, std::vector<std::string>{ptyPath},
                                            std::make_unique<SerialLink>());
  }
  void TearDown() override {
    // The dialog is destroyed first so it lets go of the terminal while the simulator still runs.
    dialog.reset();
    // Start may have stopped at a failed assertion before the simulator was running, so it is only
    // stopped if it runs.
    if (sim.state() != QProcess::NotRunning) {
      sim.terminate();
      sim.waitForFinished(10000);
    }
  }
  // Reads the state file back, so writes that reached the simulator can be checked as text.
  std::string State() const {
    std::ifstream in(statePath.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  QWidget* Item(int id) const { return FindItem(*dialog, id); }
  QString Text(int id) const {
    if (auto* list = qobject_cast<QComboBox*>(Item(id)))
      return list->currentText();
    // Items that are not combo boxes are read as line edits.
    return qobject_cast<QLineEdit*>(Item(id))->text();
  }
  IpAddressEdit* Address(int id) const { return qobject_cast<IpAddressEdit*>(Item(id)); }

  QTemporaryDir dir;
  QString statePath;
  QProcess sim;
  std::string ptyPath;
  MemorySettingsStore store;
  std::unique_ptr<ConfigDialog> dialog;
};

TEST_F(SimExchangeTest, ReadThenWriteThenReadBack) {
  Start();
  BoxAnswerer boxes;
  dialog->OnReadSettings();
  Settle(*dialog);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, Q(velkorin::Text(TextId::ReadDone, Language::Korean)));
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(Text(kMacEdit1 + 1), "1A");
  EXPECT_EQ(Address(kIpAddressCtrl)->Address(), 0x0A000002u);
  EXPECT_EQ(Address(kSubnetMaskCtrl)->Address(), 0xFFFF0000u);
  EXPECT_EQ(Text(kServerPortEdit), "5020");
  EXPECT_EQ(Text(kBaudRateList), "19200 BPS");
  EXPECT_EQ(Text(kTimeoutList), "700 msec");
  // Parity 1 in the state file appears in the list as "Even Parity".
  EXPECT_EQ(Text(kParityList), "Even Parity");
  EXPECT_EQ(Text(kRs485IdList), "42");
  EXPECT_EQ(Text(kMbtAduIdList), "7");

  Address(kIpAddressCtrl)->SetAddress(0x0A000807);
  qobject_cast<QLineEdit*>(Item(kServerPortEdit))->setText("6000");
  qobject_cast<QComboBox*>(Item(kBaudRateList))->setCurrentIndex(3);  // 57600 BPS
  dialog->OnWriteSettings();
  Settle(*dialog);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, Q(velkorin::Text(TextId::WriteDone, Language::Korean)));
  const std::string state = State();
  EXPECT_NE(state.find("\"10.0.8.7\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"serverPort\": 6000"), std::string::npos) << state;
  EXPECT_NE(state.find("\"baudRate\": 57600"), std::string::npos) << state;

  // The field is cleared first, so the value checked below must come from the device and not from
  // what was left in the field.
  Address(kIpAddressCtrl)->ClearAddress();
  dialog->OnReadSettings();
  Settle(*dialog);
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[2].text, Q(velkorin::Text(TextId::ReadDone, Language::Korean)));
  EXPECT_EQ(Address(kIpAddressCtrl)->Address(), 0x0A000807u);
  EXPECT_EQ(Text(kBaudRateList), "57600 BPS");
}

TEST_F(SimExchangeTest, BadChecksumIsReportedWhileThePortIsStillHeld) {
  // The fault passed to the simulator makes this read fail with the bad-data box.
  Start({"P:badsum"});
  // A second open of the same terminal fails while the window holds it: that is how the test
  // sees, from the box, that the port is still held.
  bool heldDuringBox = false;
  BoxAnswerer boxes;
  boxes.onBox = [&](QMessageBox&) {
    SerialLink probe;
    // A successful second open would mean the window had already let the terminal go before the
    // box appeared.
    heldDuringBox = !probe.Open(ptyPath, 115200);
  };
  dialog->OnReadSettings();
  Settle(*dialog);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, Q(velkorin::Text(TextId::BadData, Language::Korean)));
  EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(heldDuringBox);
  // The sixth MAC byte from the state file, "5E", still shows in its field after the error.
  EXPECT_EQ(Text(kMacEdit1 + 5), "5E");
  SerialLink after;
  EXPECT_TRUE(after.Open(ptyPath, 115200));  // released once the box was answered
}

}  // namespace
}  // namespace velkorin
