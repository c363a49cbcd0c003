#pragma once

// Stand-ins for the window's surroundings: a settings store in memory, a scripted serial link and
// a hand that answers the message boxes.

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/memory_settings_store.h"
#include "tests/support/scripted_link.h"
#include "tests/support/window_fakes.h"
#include "text/result_words.h"
#include "ui/message_box.h"

namespace velkorin::testing {

// Answers every message box with OK once it is running, and keeps what each one showed.
class BoxAnswerer {
 public:
  struct Box {
    QString title, text, detail;
    QMessageBox::Icon icon;
    int buttonCount;
    bool linkOpen;  // whether the link was held while the box was shown
    QStringList buttonTexts;
    QMessageBox::StandardButton defaultButton;
  };
  // How a question (a box without OK) is answered: Yes, No, or Escape pressed.
  enum class Answer { Yes, No, Escape };
  Answer questionAnswer = Answer::No;

  explicit BoxAnswerer(std::function<bool()> linkOpen = [] { return false; })
      : linkOpen_(std::move(linkOpen)) {
    previous_ = SetMessageBoxHook([this](QMessageBox& box) {
      QStringList texts;
      for (const QPushButton* button : box.findChildren<QPushButton*>())
        texts << button->text();
      boxes.push_back(
          {box.windowTitle(), box.text(), box.detailedText(), box.icon(),
           static_cast<int>(box.buttons().size()), linkOpen_(), texts,
           box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton});
      if (onBox)
        onBox(box);
      QTimer::singleShot(0, &box, [&box, answer = questionAnswer] {
        if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
          ok->click();
        } else if (answer == Answer::Escape) {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QCoreApplication::sendEvent(&box, &escape);
        } else {
          box.button(answer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }
      });
    });
  }
  ~BoxAnswerer() { SetMessageBoxHook(std::move(previous_)); }

  std::vector<Box> boxes;
  std::function<void(QMessageBox&)> onBox;

 private:
  std::function<bool()> linkOpen_;
  MessageBoxHook previous_;
};

// An exchange runs on the window's worker while the window's thread goes on: this serves the
// window's thread (its reports, its boxes) until the window is no longer busy.
template <typename Window>
void Settle(const Window& window) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.IsBusy(); }, 15000)) << "still busy";
}

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace velkorin::testing
