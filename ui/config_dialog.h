#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gateway/gateway_settings.h"
#include "protocol/link.h"
#include "settings/settings_store.h"
#include "window/config_window.h"
#include "window/device_events.h"
#include "window/window_view.h"

class QComboBox;
class QLineEdit;
class QMenu;

namespace velkorin {

class IpAddressEdit;

// The main window, as Qt draws it. What it decides lives in `ConfigWindow` (window/); this class
// moves text, choices and clicks across, keyed by the item ids of the dialog table, and hands
// the rules Qt's way of running a task on this thread.
class ConfigDialog : public QDialog, public WindowView {
  Q_OBJECT

 public:
  // `store` must outlive the window. `link` is the serial link of every exchange.
  // `requestedPort`, when not empty, is selected over the stored port. Every text is shown in
  // `language`.
  ConfigDialog(SettingsStore& store, std::vector<std::string> portNames, std::unique_ptr<Link> link,
               QWidget* parent = nullptr, std::string requestedPort = {},
               Language language = Language::Korean);
  ~ConfigDialog() override;

  // The buttons: each starts its exchange and returns; the window is busy until it ends.
  void OnReadSettings() { rules_.Command(WindowCommand::Read); }
  void OnWriteSettings() { rules_.Command(WindowCommand::Write); }
  bool ValidateAddressInputs() { return rules_.ValidateAddressInputs(); }
  void ControlsToSettings() { rules_.ControlsToSettings(); }
  // Closes the window as its close box does (a termination signal): an open box is dismissed
  // as Escape would; during an exchange the window closes as soon as it has ended.
  void RequestClose();

  const GatewaySettings& Settings() const { return rules_.Settings(); }
  const std::string& SelectedPortName() const { return rules_.SelectedPortName(); }
  const ConfigWindow& Rules() const { return rules_; }
  bool IsBusy() const { return rules_.IsBusy(); }
  // Adds "find the gateway" to the context menu: every listed port but the console gets one MAC
  // query, each over its own link from `makeLink`, on a worker; the first that answers is chosen.
  void EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink) {
    rules_.EnableGatewaySearch(std::move(makeLink));
  }
  // Writes are recorded until their save is accepted (see ConfigWindow::KeepUnfinishedWrites).
  void KeepUnfinishedWrites(UnfinishedWrites& record) { rules_.KeepUnfinishedWrites(record); }
  // Keeps the port list current: `discover` is run now and again whenever `events` says a serial
  // device came or went. False with `why` when the source gives no events.
  bool FollowPorts(std::unique_ptr<DeviceEventSource> events,
                   std::function<std::vector<PortEntry>()> discover, std::string& why);
  // The context menu as the rules have it now, each item doing its command when triggered.
  std::unique_ptr<QMenu> MakeContextMenu();

  // WindowView.
  std::string Text(int id) const override;
  void SetText(int id, std::string_view text) override;
  void SetEntries(int id, const std::vector<ListEntry>& entries) override;
  int Chosen(int id) const override;
  void Choose(int id, int index) override;
  std::uint32_t Address(int id) const override;
  int FilledFields(int id) const override;
  void SetAddress(int id, std::uint32_t address) override;
  void SetBusy(bool busy) override;
  void ShowMessageBox(std::string_view text, MessageIcon icon, std::string_view detail) override;
  bool AskYesNo(std::string_view text) override;
  void ShowAbout() override;
  std::optional<std::string> AskNetworkPort(std::string_view initial) override;
  void CloseWindow() override;

 public slots:
  // Escape, "종료", the close box and Alt+F4 all end here, as the rules' close.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool IsOwnWidget(const QObject* object) const;
  bool IsMacEdit(const QObject* object) const;
  QComboBox* List(int id) const;
  QLineEdit* Edit(int id) const;
  IpAddressEdit* AddressCtrl(int id) const;

  std::unique_ptr<Link> link_;
  ConfigWindow rules_;
  std::unique_ptr<DeviceEventSource> deviceEvents_;
  std::function<std::vector<PortEntry>()> discoverPorts_;
  std::array<QLineEdit*, 6> macEdits_{};
  bool cursorShown_ = false;  // the wait cursor is ours to take back
};

}  // namespace velkorin
