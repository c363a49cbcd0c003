// The Qt window under the window's conformance suite: offscreen, driven through its widgets.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/window_driver.h"
#include "tests/ui/ui_fakes.h"
#include "ui/about_dialog.h"
#include "ui/config_dialog.h"
#include "ui/ip_address_edit.h"
#include "ui/template_builder.h"
#include "window/dialog_templates.h"

namespace velkorin::testing {
namespace {

// Implements WindowDriver over a real ConfigDialog. Its constructor installs a message-box hook
// that records each box as a ShownBox and answers it, and its destructor puts the earlier hook
// back.
class QtWindowDriver final : public WindowDriver {
 public:
  QtWindowDriver(SettingsStore& store, LinkScript& link) : store_(store), link_(link) {
    // The earlier hook is kept so the destructor can restore it.
    previousHook_ = SetMessageBoxHook([this](QMessageBox& box) { Answer(box); });
  }
  ~QtWindowDriver() override {
    // The dialog is destroyed while the hook still points at this driver, so boxes raised during
    // its teardown are still recorded and answered.
    dialog_.reset();
    SetMessageBoxHook(std::move(previousHook_));
  }

  void Open(const WindowSetup& setup) override {
    // Each Open replaces and destroys any earlier dialog, and gives the new one a ScriptedLink
    // built over the shared link_ script.
    dialog_ =
        std::make_unique<ConfigDialog>(store_, setup.ports, std::make_unique<ScriptedLink>(link_),
                                       nullptr, setup.requestedPort, setup.language);
    if (setup.probeLinks)
      dialog_->EnableGatewaySearch(setup.probeLinks);
    if (setup.record != nullptr)
      dialog_->KeepUnfinishedWrites(*setup.record);
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  bool IsOpen() override { return dialog_->isVisible(); }
  bool IsBusy() override { return dialog_->IsBusy(); }
  bool TakesInput() override {
    // The window counts as taking input only when it is not busy and no override cursor is set.
    return !dialog_->IsBusy() && QApplication::overrideCursor() == nullptr;
  }

  // Click waits until the window is idle, while StartClick returns at once so a test can watch the
  // window while it is busy.
  void Click(int id) override {
    StartClick(id);
    WaitUntilIdle();
  }
  void StartClick(int id) override {
    // As the mouse does: while busy the window takes no click.
    QTest::mouseClick(FindItem(*dialog_, id), Qt::LeftButton);
  }
  void WaitUntilIdle() override { Settle(*dialog_); }

  std::string Text(int id) override {
    // Combo boxes report their selected text, and every other item is read through the dialog's
    // own Text.
    if (auto* list = qobject_cast<QComboBox*>(FindItem(*dialog_, id)))
      return list->currentText().toStdString();
    return dialog_->Text(id);
  }
  std::vector<std::string> Entries(int id) override {
    std::vector<std::string> entries;
    if (auto* list = qobject_cast<QComboBox*>(FindItem(*dialog_, id))) {
      // Items that are not combo boxes give an empty list.
      for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    }
    return entries;
  }
  void SetText(int id, const std::string& text) override {
    qobject_cast<QLineEdit*>(FindItem(*dialog_, id))->setText(Q(text));
  }
  void Choose(int id, int index) override {
    qobject_cast<QComboBox*>(FindItem(*dialog_, id))->setCurrentIndex(index);
  }
  std::uint32_t Address(int id) override { return AddressEdit(id)->Address(); }
  void SetAddress(int id, std::uint32_t address) override { AddressEdit(id)->SetAddress(address); }
  void ClearAddress(int id) override { AddressEdit(id)->ClearAddress(); }

  void Press(int id, Key key) override {
    QWidget* target = FindItem(*dialog_, id);
    // The window is activated and the target given focus so that the key click reaches it.
    dialog_->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
    // Enter maps to Return and Escape to Escape, and any other Key maps to F1.
    const Qt::Key qtKey = key == Key::Enter    ? Qt::Key_Return
                          : key == Key::Escape ? Qt::Key_Escape
                                               : Qt::Key_F1;
    // Keys run under WatchForAbout so an About box opened by F1 is closed and counted, and the key
    // press can return.
    WatchForAbout([&] { QTest::keyClick(target, qtKey); });
  }
  void CloseBox() override {
    dialog_->close();
    // Events are processed so the close is handled before this returns.
    QCoreApplication::processEvents();
  }
  void CloseBy(Way way) override {
    switch (way) {
      case Way::ExitButton:
        // This uses StartClick rather than Click, so only the processEvents below runs before
        // returning.
        StartClick(kIdCancel);
        break;
      case Way::Escape:
        Press(kIdCancel, Key::Escape);
        break;
      case Way::CloseBox:
        CloseBox();
        break;
      case Way::EveryWindowOfTheProgram:
      case Way::SessionEnd:
        dialog_->RequestClose();  // what SIGTERM, SIGINT and SIGHUP do
        break;
    }
    QCoreApplication::processEvents();
  }
  int ListPopups() override { return 6; }
  std::vector<std::string> ContextMenu() override {
    std::vector<std::string> items;
    // A new menu is built on each call and freed on return. It is never shown; only its action
    // texts are read.
    const std::unique_ptr<QMenu> menu = dialog_->MakeContextMenu();
    for (const QAction* action : menu->actions())
      items.push_back(action->text().toStdString());
    return items;
  }
  void ChooseFromContextMenu(std::size_t index) override {
    const std::unique_ptr<QMenu> menu = dialog_->MakeContextMenu();
    // An index past the last action fails the test instead of triggering anything.
    ASSERT_LT(index, static_cast<std::size_t>(menu->actions().size()));
    // Triggering the action directly is like choosing it, and it may open an About box, hence the
    // watch.
    WatchForAbout([&] { menu->actions()[static_cast<qsizetype>(index)]->trigger(); });
    WaitUntilIdle();
  }
  int AboutBoxesShown() override { return abouts_; }
  // Opens the list's popup, moves down one entry and presses Return, then reports whether the
  // popup had already closed. hidePopup afterwards leaves the list closed either way.
  bool EnterInOpenList(int id) override {
    auto* list = qobject_cast<QComboBox*>(FindItem(*dialog_, id));
    list->showPopup();
    QCoreApplication::processEvents();
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    const bool closed = !list->view()->isVisible();
    list->hidePopup();
    return closed;
  }

 private:
  IpAddressEdit* AddressEdit(int id) {
    return qobject_cast<IpAddressEdit*>(FindItem(*dialog_, id));
  }
  // Closes an About box that `act` opens, once it runs, and counts it.
  void WatchForAbout(const std::function<void()>& act) {
    // The timer checks every 5 ms for an About box as the active modal widget. If act opens one
    // modally, the timer keeps firing inside its event loop, so the box is rejected and act can
    // return.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [this] {
      if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
        ++abouts_;
        about->reject();
      }
    });
    watch.start();
    act();
    watch.stop();
  }
  void Answer(QMessageBox& box) {
    ShownBox shown;
    shown.body = box.text().toStdString();
    if (!box.detailedText().isEmpty())
      shown.body += "\n\n" + box.detailedText().toStdString();
    // A box counts as a question when it has a Yes button. noIsDefault is only set for questions.
    shown.question = box.button(QMessageBox::Yes) != nullptr;
    shown.noIsDefault = box.defaultButton() == box.button(QMessageBox::No) && shown.question;
    shown.error = box.icon() == QMessageBox::Critical;
    shown.warning = box.icon() == QMessageBox::Warning;
    // Records whether the scripted link was open at the moment the box appeared.
    shown.linkOpen = link_.open.load();
    shown.titledWithTheApp = box.windowTitle() == QApplication::applicationName();
    shown.windowTakesInput = QApplication::overrideCursor() == nullptr;
    boxes.push_back(shown);
    // The click is deferred until the box's own event loop runs. answerYes is read now, not when
    // the click happens, and an Ok button takes priority over Yes or No.
    QTimer::singleShot(0, &box, [&box, yes = answerYes] {
      if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->click();
      else
        box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
  }

  SettingsStore& store_;
  LinkScript& link_;
  std::unique_ptr<ConfigDialog> dialog_;
  MessageBoxHook previousHook_;
  // Counts the About boxes that WatchForAbout closed.
  int abouts_ = 0;
};

}  // namespace

// Gives the conformance suite a Qt driver bound to the given store and link script.
std::unique_ptr<WindowDriver> MakeWindowDriver(SettingsStore& store, LinkScript& link) {
  return std::make_unique<QtWindowDriver>(store, link);
}

}  // namespace velkorin::testing
