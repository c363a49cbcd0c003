#include "ui/udev_device_events.h"

#include <libudev.h>

#include <QSocketNotifier>

#include <cerrno>
#include <filesystem>

namespace velkorin {
namespace {

class UdevDeviceEvents final : public DeviceEventSource {
 public:
  explicit UdevDeviceEvents(QObject& owner) : owner_(owner) {}
  ~UdevDeviceEvents() override {
    delete notifier_;
    if (monitor_ != nullptr)
      udev_monitor_unref(monitor_);
    if (udev_ != nullptr)
      udev_unref(udev_);
  }
  UdevDeviceEvents(const UdevDeviceEvents&) = delete;
  UdevDeviceEvents& operator=(const UdevDeviceEvents&) = delete;

  bool Start(std::function<void()> changed, std::string& why) override {
    udev_ = udev_new();
    if (udev_ == nullptr) {
      why = "udev is not available";
      return false;
    }
    // "udev": events after udev has made the device node and its by-id links, so a discovery
    // run on the event finds what it should. Where no udevd runs (a container, a minimal
    // system) those never come; the kernel's own events do, and devtmpfs makes the node.
    const bool udevd = std::filesystem::exists("/run/udev/control");
    monitor_ = udev_monitor_new_from_netlink(udev_, udevd ? "udev" : "kernel");
    if (monitor_ == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      why = "the udev monitor could not be started";
      return false;
    }
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) {
      why = "the udev monitor has no descriptor";
      return false;
    }
    changed_ = std::move(changed);
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, &owner_);
    QObject::connect(notifier_, &QSocketNotifier::activated, &owner_, [this] { Drain(); });
    return true;
  }

 private:
  // One rebuild for all the events already queued: a hub plugged in brings several at once.
  void Drain() {
    bool any = false;
    errno = 0;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      const char* action = udev_device_get_action(device);
      if (action != nullptr &&
          (std::string_view(action) == "add" || std::string_view(action) == "remove" ||
           std::string_view(action) == "bind" || std::string_view(action) == "unbind"))
        any = true;
      udev_device_unref(device);
    }
    // Events were lost while the queue was full: one of them may have been a port.
    if (errno == ENOBUFS)
      any = true;
    if (any && changed_)
      changed_();
  }

  QObject& owner_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace

std::unique_ptr<DeviceEventSource> MakeUdevDeviceEvents(QObject& owner) {
  return std::make_unique<UdevDeviceEvents>(owner);
}

}  // namespace velkorin
