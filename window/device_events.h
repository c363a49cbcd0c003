#pragma once

// Serial devices appearing and going while the window is open: the port list follows them.

#include <functional>
#include <string>

namespace velkorin {

// Tells when a serial device has appeared or gone. `Start` arranges for `changed` to be called on
// the window's own thread, once per burst of events or more; false with `why` filled when the
// system gives no events (no udev, no window to notify), and the list then stays as it was built.
class DeviceEventSource {
 public:
  virtual ~DeviceEventSource() = default;
  virtual bool Start(std::function<void()> changed, std::string& why) = 0;
};

}  // namespace velkorin
