#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

#include "window/address_typing.h"

class QLabel;
class QLineEdit;

namespace velkorin {

// An IPv4 address in four fields of 0 to 255, as the Windows address control behaves. What a key
// does is decided by the shared typing rules (window/address_typing.h); this widget only moves
// the fields' text, caret and focus across them. Addresses hold the first field in the most
// significant byte.
class IpAddressEdit : public QFrame {
  Q_OBJECT

 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);
  ~IpAddressEdit() override;

  void SetAddress(std::uint32_t address);
  void ClearAddress();
  // The address with every empty field taken as 0.
  std::uint32_t Address() const;
  // How many of the four fields hold a number: 4 means the address is complete.
  int FilledFieldCount() const;
  bool IsBlank() const { return FilledFieldCount() == 0; }

  QLineEdit* Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int IndexOf(const QObject* field) const;
  AddressEditState State(int index) const;
  void Show(const AddressEditState& state);
  void ClampField(int index);
  void LayOut();

  std::array<QLineEdit*, 4> fields_{};
  std::array<QLabel*, 3> dots_{};
  bool movedOnByItself_ = false;  // a full field moved the caret on into field movedInto_
  int movedInto_ = 0;
};

}  // namespace velkorin
