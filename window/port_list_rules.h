#pragma once

// The window's port list while the hardware changes under it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velkorin {

// One entry of the port list: the name is what is shown, stored and opened; the note says what
// the port is ("FT232R USB UART (ttyUSB0)", its by-id link) and goes beside it or in its tooltip.
struct PortEntry {
  std::string name;
  std::string note;
  bool console = false;  // the kernel console: listed, but never chosen for the person
  friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

// Tells when a serial device has appeared or gone. `Start` arranges for `changed` to be called on
// the window's own thread, once per burst of events or more; false with `why` filled when the
// system gives no events (no udev, no window to notify), and the list then stays as it was built.
class DeviceEventSource {
 public:
  virtual ~DeviceEventSource() = default;
  virtual bool Start(std::function<void()> changed, std::string& why) = 0;
};

}  // namespace velkorin
