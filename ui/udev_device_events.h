#pragma once

#include <QObject>

#include <memory>

#include "window/device_events.h"

namespace velkorin {

// Serial devices appearing and going, as udev announces them for the "tty" subsystem, watched on
// the event loop of the thread that starts it: no thread of its own, no polling.
std::unique_ptr<DeviceEventSource> MakeUdevDeviceEvents(QObject& owner);

}  // namespace velkorin
