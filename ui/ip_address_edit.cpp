#include "ui/ip_address_edit.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <optional>

#include "window/address_typing.h"

namespace velkorin {
namespace {

constexpr int kFieldDigits = 3;
constexpr int kFieldMax = 255;

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
  // Looks like one edit box: a sunken frame around four borderless fields on the base colour.
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(kFieldDigits);
    field->setValidator(validator);
    field->installEventFilter(this);
    // Tab leaves the whole control, as it does the Windows one: only the first field takes the
    // focus from the keyboard; the others are reached with a dot, a full field or the arrows.
    field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    connect(field, &QLineEdit::editingFinished, this, [this, i] { ClampField(i); });
    fields_[static_cast<std::size_t>(i)] = field;
    if (i < 3) {
      auto* dot = new QLabel(".", this);
      dot->setAlignment(Qt::AlignCenter);
      dots_[static_cast<std::size_t>(i)] = dot;
    }
  }
  // Keep the right creation order for the focus chain: fields first, so Tab goes field 0 -> next
  // control; the dots take no focus.
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(fields_[0]);
  LayOut();
}

IpAddressEdit::~IpAddressEdit() {
  // The fields outlive this part of the object: QWidget's destructor takes the focus from them
  // and they report it, but there is no address edit left to hear it.
  for (QLineEdit* field : fields_) {
    field->disconnect(this);
    field->removeEventFilter(this);
  }
}

void IpAddressEdit::SetAddress(std::uint32_t address) {
  movedOnByItself_ = false;
  for (int i = 0; i < 4; ++i) {
    const unsigned octet = (address >> (8 * (3 - i))) & 0xFFu;
    fields_[static_cast<std::size_t>(i)]->setText(QString::number(octet));
  }
}

void IpAddressEdit::ClearAddress() {
  for (QLineEdit* field : fields_)
    field->clear();
}

std::uint32_t IpAddressEdit::Address() const {
  std::uint32_t address = 0;
  for (QLineEdit* field : fields_) {
    const int value = std::min(field->text().toInt(), kFieldMax);  // empty gives 0
    address = (address << 8) | static_cast<std::uint32_t>(value);
  }
  return address;
}

int IpAddressEdit::FilledFieldCount() const {
  int filled = 0;
  for (QLineEdit* field : fields_)
    filled += field->text().isEmpty() ? 0 : 1;
  return filled;
}

int IpAddressEdit::IndexOf(const QObject* field) const {
  for (int i = 0; i < 4; ++i) {
    if (fields_[static_cast<std::size_t>(i)] == field)
      return i;
  }
  return -1;
}

void IpAddressEdit::ClampField(int index) {
  QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  const std::string clamped = ClampAddressField(field->text().toStdString());
  if (field->text().toStdString() != clamped)
    field->setText(QString::fromStdString(clamped));
}

namespace {

// The keys whose effect the shared typing rules decide; nullopt for the others (Tab, Escape,
// shortcuts, selecting with Shift), which keep the line edit's own handling.
std::optional<AddressKey> ModelledKey(const QKeyEvent& key) {
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return std::nullopt;
  switch (key.key()) {
    case Qt::Key_Backspace:
      return AddressKey::Backspace;
    case Qt::Key_Delete:
      return AddressKey::Delete;
    case Qt::Key_Left:
      return AddressKey::Left;
    case Qt::Key_Right:
      return AddressKey::Right;
    case Qt::Key_Home:
      return AddressKey::Home;
    case Qt::Key_End:
      return AddressKey::End;
    default:
      return std::nullopt;
  }
}

bool TypesText(const QKeyEvent& key) {
  if (key.text().isEmpty() || (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
    return false;
  return key.text().front().isPrint();
}

}  // namespace

AddressEditState IpAddressEdit::State(int index) const {
  AddressEditState state;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    state.fields[i] = fields_[i]->text().toStdString();
  const QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  state.field = index;
  state.cursor = field->cursorPosition();
  if (field->hasSelectedText()) {
    state.selectionStart = field->selectionStart();
    state.selectionLength = field->selectionLength();
  }
  state.movedOnByItself = movedOnByItself_ && movedInto_ == index;
  return state;
}

void IpAddressEdit::Show(const AddressEditState& state) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const QString text = QString::fromStdString(state.fields[i]);
    if (fields_[i]->text() != text)
      fields_[i]->setText(text);
  }
  QLineEdit* field = fields_[static_cast<std::size_t>(state.field)];
  if (!field->hasFocus())
    field->setFocus(Qt::OtherFocusReason);
  if (state.selectionLength > 0) {
    field->setSelection(state.selectionStart, state.selectionLength);
  } else {
    field->deselect();
    field->setCursorPosition(state.cursor);
  }
  movedOnByItself_ = state.movedOnByItself;
  movedInto_ = state.field;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0)
    return QFrame::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress)
    movedOnByItself_ = false;  // the person put the caret somewhere: no move to confirm
  if (event->type() == QEvent::FocusIn) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
      movedOnByItself_ = false;
  }
  if (event->type() != QEvent::KeyPress)
    return QFrame::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->matches(QKeySequence::Paste)) {
    Show(PasteIntoAddress(State(index), QGuiApplication::clipboard()->text().toStdString()));
    return true;
  }
  if (key->key() == Qt::Key_Backtab) {
    // Shift+Tab leaves the whole control, as Tab does, not just back to its first field.
    if (index > 0) {
      fields_[0]->setFocus(Qt::BacktabFocusReason);
      focusNextPrevChild(false);
      return true;
    }
    return QFrame::eventFilter(watched, event);
  }
  if (const auto modelled = ModelledKey(*key)) {
    Show(PressAddressKey(State(index), *modelled));
    return true;
  }
  if (TypesText(*key)) {
    const QString text = key->text();
    AddressEditState state = State(index);
    for (QChar c : text)
      state = TypeAddressCharacter(state, c.unicode());
    Show(state);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayOut();
}

void IpAddressEdit::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange)
    LayOut();
}

void IpAddressEdit::LayOut() {
  const QRect area = contentsRect();
  const int dotWidth = std::max(3, fontMetrics().horizontalAdvance('.') + 2);
  const int fieldWidth = std::max(1, (area.width() - 3 * dotWidth) / 4);
  int x = area.left();
  for (int i = 0; i < 4; ++i) {
    fields_[static_cast<std::size_t>(i)]->setGeometry(x, area.top(), fieldWidth, area.height());
    x += fieldWidth;
    if (i < 3) {
      dots_[static_cast<std::size_t>(i)]->setGeometry(x, area.top(), dotWidth, area.height());
      x += dotWidth;
    }
  }
}

}  // namespace velkorin
