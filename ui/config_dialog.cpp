#include "ui/config_dialog.h"

#include <QAbstractItemView>

#include "ports/port_details.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

#include "text/result_words.h"
#include "ui/about_dialog.h"
#include "ui/app_icon.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/template_builder.h"
#include "window/dialog_templates.h"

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

ConfigDialog::ConfigDialog(SettingsStore& store, std::vector<std::string> portNames,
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
  // A closed list shows its chosen entry's whole text and note on hover.
  for (int id :
       {kPortList, kMbtAduIdList, kBaudRateList, kParityList, kTimeoutList, kRs485IdList}) {
    if (QComboBox* list = List(id)) {
      connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
        list->setToolTip(index >= 0 ? list->itemData(index, Qt::ToolTipRole).toString()
                                    : QString());
      });
    }
  }
  // A choice by the person's hand (not the rules' own): the last entry asks for a network port.
  if (QComboBox* ports = List(kPortList))
    connect(ports, &QComboBox::activated, this, [this](int) { rules_.OnPortChosen(); });
  // What a person changes is the window's state from then on; a close saves that.
  for (QComboBox* list : findChildren<QComboBox*>())
    connect(list, &QComboBox::currentIndexChanged, this, [this] { rules_.ControlEdited(); });
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::textChanged, this, [this] { rules_.ControlEdited(); });
  // The exchanges' reports and ends come to this thread as queued calls; Qt drops those still
  // queued when the window goes.
  rules_.RunExchangesOn(*link_, [this](std::function<void()> task) {
    return QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
  });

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
  rules_.StopExchanges();
  // The window was never closed (the application was told to quit, or it was never shown): the
  // controls still exist here, so save what they show.
  rules_.OnDestroy();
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
  const QLineEdit* edit = Edit(id);
  return edit != nullptr ? edit->text().toStdString() : std::string();
}

void ConfigDialog::SetText(int id, std::string_view text) {
  if (QLineEdit* edit = Edit(id))
    edit->setText(ToQString(text));
}

// Each entry's hover text is its whole text and note; the opened list is as wide as the widest
// entry with the first line of its note beside it.
void ConfigDialog::SetEntries(int id, const std::vector<ListEntry>& entries) {
  QComboBox* list = List(id);
  if (list == nullptr)
    return;
  list->clear();
  int widest = 0;
  for (const ListEntry& entry : entries) {
    list->addItem(ToQString(EntryShown(entry)));
    list->setItemData(list->count() - 1, ToQString(EntryTip(entry)), Qt::ToolTipRole);
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(ToQString(EntryLine(entry))));
  }
  list->view()->setMinimumWidth(widest + kEntryLineMargin);
  list->setCurrentIndex(-1);
}

int ConfigDialog::Chosen(int id) const {
  const QComboBox* list = List(id);
  return list != nullptr ? list->currentIndex() : -1;
}

void ConfigDialog::Choose(int id, int index) {
  if (QComboBox* list = List(id))
    list->setCurrentIndex(index);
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

std::unique_ptr<QMenu> ConfigDialog::MakeContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  for (WindowCommand command : rules_.ContextMenu()) {
    QAction* item = menu->addAction(ToQString(rules_.CommandText(command)));
    connect(item, &QAction::triggered, this, [this, command] { rules_.Command(command); });
  }
  return menu;
}

void ConfigDialog::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu = MakeContextMenu();
  if (!menu->isEmpty())
    menu->exec(event->globalPos());
}

void ConfigDialog::RequestClose() {
  // A termination request must not wait for somebody to answer a box: the box is dismissed as
  // Escape would, and the window closes, and saves, as soon as nothing runs any more.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
    if (auto* box = qobject_cast<QDialog*>(modal))
      box->reject();
  }
  rules_.Command(WindowCommand::Close);
}

void ConfigDialog::ShowAbout() {
  AboutDialog box(this, rules_.TextLanguage());
  box.exec();
}

std::optional<std::string> ConfigDialog::AskNetworkPort(std::string_view initial) {
  QDialog box(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  box.setObjectName("networkPortBox");
  BuildFromTemplate(box, NetworkPortDialogTemplate(), AppIcon(), rules_.TextLanguage());
  auto* edit = qobject_cast<QLineEdit*>(FindItem(box, kNetworkPortEdit));
  if (auto* ok = qobject_cast<QPushButton*>(FindItem(box, kIdOk)))
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  if (auto* cancel = qobject_cast<QPushButton*>(FindItem(box, kIdCancel)))
    connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
  if (edit == nullptr)
    return std::nullopt;
  edit->setText(ToQString(initial));
  edit->selectAll();
  edit->setFocus();
  if (box.exec() != QDialog::Accepted)
    return std::nullopt;
  return edit->text().trimmed().toStdString();
}

void ConfigDialog::done(int) {
  rules_.Command(WindowCommand::Close);
}

void ConfigDialog::CloseWindow() {
  rules_.OnDestroy();
  QDialog::done(QDialog::Rejected);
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
  if (rules_.IsBusy()) {
    // The way out still counts while busy: Escape and the exit button ask for the close, which
    // waits for the exchange's end.
    if (event->type() == QEvent::KeyPress &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      rules_.Command(WindowCommand::Close);
      return true;
    }
    if (watched == FindItem(*this, kIdCancel) && event->type() != QEvent::KeyPress &&
        event->type() != QEvent::ShortcutOverride)
      return false;
    return IsInputEvent(event->type());
  }
  if (event->type() != QEvent::KeyPress)
    return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  WindowKey windowKey = WindowKey::Other;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
    windowKey = WindowKey::Enter;
  else if (key->key() == Qt::Key_F1)
    windowKey = WindowKey::F1;
  if (rules_.OnKey(windowKey))
    return true;
  if (IsMacEdit(watched))
    return !MacKeyPasses(*key);
  return false;
}

}  // namespace velkorin
