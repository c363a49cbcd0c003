#include "ui/config_dialog.h"

#include <QAbstractItemView>

#include "ports/port_details.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <thread>

#include "text/result_words.h"
#include "ui/about_dialog.h"
#include "ui/app_icon.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/template_builder.h"
#include "window/dialog_templates.h"
#include "window/window_thread_view.h"

namespace velkorin {
namespace {

// Whether a key typed into a MAC edit reaches it: hexadecimal digits and Backspace do, and the
// keys that type nothing (arrows, Tab, Escape and the like, which move the focus or end the
// window). Every other character is dropped, control characters and non-ASCII ones included.
bool MacKeyPasses(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
      return true;
    default:
      break;
  }
  const QString text = key.text();
  if (text.isEmpty())
    return true;
  // The whole character is judged, so a surrogate pair or Hangul can't pass as a digit.
  return text.size() == 1 && MacCharacterPasses(text.front().unicode());
}

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:  // text committed by an input method (Hangul, for one)
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

ConfigDialog::ConfigDialog(ProfileStore& store, std::vector<std::string> portNames,
                           std::unique_ptr<Link> link, QWidget* parent, std::string requestedPort,
                           Language language)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      link_(std::move(link)),
      rules_(*this, store, std::move(portNames), std::move(requestedPort)) {
  rules_.SetLanguage(language);
  BuildFromTemplate(*this, ConfigDialogTemplate(), AppIcon(), language);
  for (int i = 0; i < 6; ++i)
    macEdits_[static_cast<std::size_t>(i)] = Edit(kMacEdit1 + i);
  connect(qobject_cast<QPushButton*>(FindItem(*this, kWriteButton)), &QPushButton::clicked, this,
          &ConfigDialog::OnWriteSettings);
  connect(qobject_cast<QPushButton*>(FindItem(*this, kReadButton)), &QPushButton::clicked, this,
          &ConfigDialog::OnReadSettings);
  connect(qobject_cast<QPushButton*>(FindItem(*this, kIdCancel)), &QPushButton::clicked, this,
          &QDialog::reject);
  // The closed list shows the chosen port's whole name and note on hover.
  if (QComboBox* ports = List(kPortList)) {
    connect(ports, &QComboBox::currentIndexChanged, ports, [ports](int index) {
      ports->setToolTip(index >= 0 ? ports->itemData(index, Qt::ToolTipRole).toString()
                                   : QString());
    });
  }

  // The About item: in the window's context menu and on F1, since X11 and Wayland window managers
  // keep the window menu to themselves (the Win32 window puts it in its system menu).
  aboutAction_ = new QAction(ToQString(velkorin::Text(TextId::AboutItem, language)), this);
  aboutAction_->setShortcut(QKeySequence(Qt::Key_F1));
  aboutAction_->setShortcutContext(Qt::WindowShortcut);
  connect(aboutAction_, &QAction::triggered, this, &ConfigDialog::ShowAbout);
  addAction(aboutAction_);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  setWindowIcon(AppIcon());
  rules_.SetConsolePorts(ConsolePortNames());
  rules_.FillControls();
  FindItem(*this, kWriteButton)->setFocus(Qt::OtherFocusReason);

  // Sees every event of this window's controls first: the Enter and MAC filters, and the input
  // that an exchange in progress must not get.
  qApp->installEventFilter(this);
}

ConfigDialog::~ConfigDialog() {
  qApp->removeEventFilter(this);
  // The window was never closed (the application was told to quit, or it was never shown): the
  // controls still exist here, so save what they show.
  rules_.OnDestroy(*link_);
}

QComboBox* ConfigDialog::List(int id) const {
  return qobject_cast<QComboBox*>(FindItem(*this, id));
}
QLineEdit* ConfigDialog::Edit(int id) const {
  return qobject_cast<QLineEdit*>(FindItem(*this, id));
}
IpAddressEdit* ConfigDialog::AddressCtrl(int id) const {
  return qobject_cast<IpAddressEdit*>(FindItem(*this, id));
}

std::string ConfigDialog::Text(int id) const {
  if (const QComboBox* list = List(id))
    return list->currentText().toStdString();
  if (const QLineEdit* edit = Edit(id))
    return edit->text().toStdString();
  return {};
}

void ConfigDialog::SetText(int id, std::string_view text) {
  if (QLineEdit* edit = Edit(id))
    edit->setText(ToQString(text));
}

void ConfigDialog::SetReadOnly(int id, bool readOnly) {
  if (QLineEdit* edit = Edit(id))
    edit->setReadOnly(readOnly);
}

void ConfigDialog::LimitText(int id, int characters) {
  if (QLineEdit* edit = Edit(id))
    edit->setMaxLength(characters);
}

namespace {

// A port entry's hover text is its whole name (a by-id path does not fit the closed list) with
// its note; the popup grows to show the longest name with the first line of its note beside it.
void FitPortEntry(QComboBox& list, int index, const QString& note) {
  const QString name = list.itemText(index);
  list.setItemData(index, note.isEmpty() ? name : name + QLatin1Char('\n') + note,
                   Qt::ToolTipRole);
  const QString shown =
      note.isEmpty() ? name : name + QStringLiteral("    ") + note.section('\n', 0, 0);
  const int width = list.fontMetrics().horizontalAdvance(shown) + 40;
  if (list.view()->minimumWidth() < width)
    list.view()->setMinimumWidth(width);
  if (index == list.currentIndex())
    list.setToolTip(list.itemData(index, Qt::ToolTipRole).toString());
}

}  // namespace

void ConfigDialog::AddString(int id, std::string_view text) {
  QComboBox* list = List(id);
  if (list == nullptr)
    return;
  list->addItem(ToQString(text));
  if (id == kPortList)
    FitPortEntry(*list, list->count() - 1, {});
}

int ConfigDialog::Count(int id) const {
  const QComboBox* list = List(id);
  return list != nullptr ? list->count() : 0;
}

std::string ConfigDialog::String(int id, int index) const {
  const QComboBox* list = List(id);
  return list != nullptr ? list->itemText(index).toStdString() : std::string();
}

int ConfigDialog::Selected(int id) const {
  const QComboBox* list = List(id);
  return list != nullptr ? list->currentIndex() : -1;
}

void ConfigDialog::Select(int id, int index) {
  if (QComboBox* list = List(id))
    list->setCurrentIndex(index);
}

void ConfigDialog::ClearList(int id) {
  if (QComboBox* list = List(id))
    list->clear();
}

void ConfigDialog::SetEntryNote(int id, int index, std::string_view note) {
  QComboBox* list = List(id);
  if (list == nullptr)
    return;
  FitPortEntry(*list, index, ToQString(note));
}

bool ConfigDialog::FollowPorts(std::unique_ptr<DeviceEventSource> events,
                               std::function<std::vector<PortEntry>()> discover, std::string& why) {
  discoverPorts_ = std::move(discover);
  rules_.PortsChanged(discoverPorts_());
  deviceEvents_ = std::move(events);
  return deviceEvents_->Start([this] { rules_.PortsChanged(discoverPorts_()); }, why);
}

std::uint32_t ConfigDialog::Address(int id) const {
  const IpAddressEdit* edit = AddressCtrl(id);
  return edit != nullptr ? edit->Address() : 0;
}

int ConfigDialog::FilledFields(int id) const {
  const IpAddressEdit* edit = AddressCtrl(id);
  return edit != nullptr ? edit->FilledFieldCount() : 0;
}

void ConfigDialog::SetAddress(int id, std::uint32_t address) {
  if (IpAddressEdit* edit = AddressCtrl(id))
    edit->SetAddress(address);
}

void ConfigDialog::SetBusy(bool busy) {
  if (busy && !cursorShown_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (!busy && cursorShown_) {
    QApplication::restoreOverrideCursor();
  }
  cursorShown_ = busy;
}

bool ConfigDialog::AskYesNo(std::string_view text) {
  return velkorin::AskYesNo(this, text);
}

void ConfigDialog::ShowMessageBox(std::string_view text, MessageIcon icon,
                                  std::string_view detail) {
  velkorin::ShowMessageBox(this, text, icon, ToQString(detail), rules_.TextLanguage());
}

void ConfigDialog::OnReadSettings() {
  if (auto job = rules_.BeginRead())
    RunExchange(std::move(*job));
}

void ConfigDialog::OnWriteSettings() {
  if (auto job = rules_.BeginWrite())
    RunExchange(std::move(*job));
}

void ConfigDialog::RunExchange(ExchangeJob job) {
  // The worker works on the job's own copy of the record and the rules take it back at the end;
  // the controls are only touched on this thread, through the view.
  std::atomic<bool> finished{false};
  WindowThreadView view(
      [this](const std::function<void()>& work) {
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
      },
      rules_);
  std::thread worker([&] {
    ConfigWindow::RunJob(job, *link_, view);
    finished.store(true);
    QMetaObject::invokeMethod(
        this, [] {}, Qt::QueuedConnection);  // wakes the loop below
  });
  // Not a QEventLoop: after the application has been told to quit, new event loops return at
  // once, and this one must keep serving the worker until it is done.
  while (!finished.load())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  if (rules_.FinishExchange(job))
    close();
}

void ConfigDialog::EnableGatewaySearch(std::function<std::unique_ptr<Link>()> makeLink) {
  makeProbeLink_ = std::move(makeLink);
  if (findGatewayAction_ != nullptr)
    return;
  findGatewayAction_ =
      new QAction(ToQString(velkorin::Text(TextId::FindGatewayItem, rules_.TextLanguage())), this);
  connect(findGatewayAction_, &QAction::triggered, this, &ConfigDialog::FindGateway);
  insertAction(aboutAction_, findGatewayAction_);
}

void ConfigDialog::FindGateway() {
  if (!makeProbeLink_)
    return;
  const auto ports = rules_.BeginScan();
  if (!ports)
    return;
  // As with an exchange: the worker only talks to the ports, and the window's thread keeps
  // painting until it is done.
  std::atomic<bool> finished{false};
  std::vector<ProbeResult> results;
  std::thread worker([&] {
    results = ProbeGateways(*ports, makeProbeLink_);
    finished.store(true);
    QMetaObject::invokeMethod(
        this, [] {}, Qt::QueuedConnection);
  });
  while (!finished.load())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  if (rules_.FinishScan(results))
    close();
}

void ConfigDialog::RequestClose() {
  // A termination request must not wait for somebody to answer a box: the box is dismissed as
  // Escape would, and the window closes, and saves, as soon as nothing runs any more.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
    if (auto* box = qobject_cast<QDialog*>(modal))
      box->reject();
  }
  if (rules_.RequestClose())
    close();
}

void ConfigDialog::ShowAbout() {
  if (rules_.IsBusy())
    return;
  AboutDialog box(this, rules_.TextLanguage());
  box.exec();
}

void ConfigDialog::done(int result) {
  // Escape, "종료", the close box and Alt+F4 all end here; none of them while an exchange runs.
  if (rules_.IsBusy())
    return;
  rules_.OnDestroy(*link_);
  QDialog::done(result);
}

void ConfigDialog::closeEvent(QCloseEvent* event) {
  if (rules_.IsBusy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void ConfigDialog::showEvent(QShowEvent* event) {
  rules_.Reopen();
  QDialog::showEvent(event);
}

bool ConfigDialog::IsOwnWidget(const QObject* object) const {
  return object->isWidgetType() && static_cast<const QWidget*>(object)->window() == this;
}

bool ConfigDialog::IsMacEdit(const QObject* object) const {
  return std::find(macEdits_.begin(), macEdits_.end(), object) != macEdits_.end();
}

bool ConfigDialog::eventFilter(QObject* watched, QEvent* event) {
  if (!IsOwnWidget(watched))
    return false;
  if (rules_.IsBusy())
    return IsInputEvent(event->type());
  if (event->type() != QEvent::KeyPress)
    return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (IsKeyConsumed(enter ? WindowKey::Enter : WindowKey::Other))
    return true;
  if (IsMacEdit(watched))
    return !MacKeyPasses(*key);
  return false;
}

}  // namespace velkorin
