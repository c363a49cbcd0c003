#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/exchange.h"
#include "gateway/gateway_settings.h"
#include "protocol/link.h"
#include "settings/profile_store.h"
#include "window/config_window.h"
#include "window/window_view.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velkorin {

class IpAddressEdit;

// The main window, as Qt draws it. What it decides lives in `ConfigWindow` (window/); this class
// moves text, selections and clicks across, keyed by the item ids of the dialog table.
//
// An exchange runs on a worker thread while this window takes no input (it still paints and
// shows a busy cursor); the exchange's reports come back to this thread, one at a time, and the
// worker waits for each, so the message order of the exchanges holds as written.
class ConfigDialog : public QDialog, public WindowView {
  Q_OBJECT

 public:
  // `store` must outlive the window. `link` is the serial link of every exchange.
  // `requestedPort`, when not empty, is selected over the stored port. Every text is shown in
  // `language`.
  ConfigDialog(ProfileStore& store, std::vector<std::string> portNames, std::unique_ptr<Link> link,
               QWidget* parent = nullptr, std::string requestedPort = {},
               Language language = Language::Korean);
  ~ConfigDialog() override;

  void OnReadSettings();
  void OnWriteSettings();
  bool ValidateAddressInputs() { return rules_.ValidateAddressInputs(); }
  void ControlsToSettings() { rules_.ControlsToSettings(); }
  void ShowAbout();
  // Closes the window as its close box does; during an exchange, as soon as it has ended.
  void RequestClose();

  const GatewaySettings& Settings() const { return rules_.Settings(); }
  const std::string& SelectedPortName() const { return rules_.SelectedPortName(); }
  QAction* AboutAction() const { return aboutAction_; }
  bool IsBusy() const { return rules_.IsBusy(); }
  // Keeps the port list current: `discover` is run now and again whenever `events` says a serial
  // device came or went. False with `why` when the source gives no events.
  // Adds "find the gateway" to the context menu: every listed port but the console gets one MAC
  // query, each over its own link from `makeLink`, on a worker; the first that answers is chosen.
  void EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink);
  // Writes are recorded until their save is accepted (see ConfigWindow::KeepUnfinishedWrites).
  void KeepUnfinishedWrites(UnfinishedWrites& record) { rules_.KeepUnfinishedWrites(record); }
  void FindGateway();
  QAction* FindGatewayAction() const { return findGatewayAction_; }
  bool FollowPorts(std::unique_ptr<DeviceEventSource> events,
                   std::function<std::vector<PortEntry>()> discover, std::string& why);

  // WindowView.
  std::string Text(int id) const override;
  void SetText(int id, std::string_view text) override;
  void SetReadOnly(int id, bool readOnly) override;
  void LimitText(int id, int characters) override;
  void AddString(int id, std::string_view text) override;
  int Count(int id) const override;
  std::string String(int id, int index) const override;
  int Selected(int id) const override;
  void Select(int id, int index) override;
  void ClearList(int id) override;
  void SetEntryNote(int id, int index, std::string_view note) override;
  std::uint32_t Address(int id) const override;
  int FilledFields(int id) const override;
  void SetAddress(int id, std::uint32_t address) override;
  void SetBusy(bool busy) override;
  void ShowMessageBox(std::string_view text, MessageIcon icon, std::string_view detail) override;
  bool AskYesNo(std::string_view text) override;

 public slots:
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RunExchange(ExchangeJob job);
  bool IsOwnWidget(const QObject* object) const;
  bool IsMacEdit(const QObject* object) const;
  QComboBox* List(int id) const;
  QLineEdit* Edit(int id) const;
  IpAddressEdit* AddressCtrl(int id) const;

  std::unique_ptr<Link> link_;
  ConfigWindow rules_;
  std::unique_ptr<DeviceEventSource> deviceEvents_;
  std::function<std::vector<PortEntry>()> discoverPorts_;
  std::function<std::unique_ptr<Link>()> makeProbeLink_;
  QAction* findGatewayAction_ = nullptr;
  std::array<QLineEdit*, 6> macEdits_{};
  QAction* aboutAction_ = nullptr;
  bool cursorShown_ = false;  // the wait cursor is ours to take back
};

}  // namespace velkorin
