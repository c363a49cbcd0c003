#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "serial/serial_link.h"

namespace velkorin {
namespace {

TEST(SystemFault, ErrnoMapsToOneFault) {
  const struct {
    int code;
    LinkFault fault;
  } cases[] = {
      {0, LinkFault::None},
      {ENAMETOOLONG, LinkFault::InvalidName},
      {ENOENT, LinkFault::NotFound},
      {ENODEV, LinkFault::NotFound},
      {ENXIO, LinkFault::NotFound},
      {ENOTDIR, LinkFault::NotFound},
      {EBUSY, LinkFault::Busy},
      {EWOULDBLOCK, LinkFault::Busy},
      {EACCES, LinkFault::PermissionDenied},
      {EPERM, LinkFault::PermissionDenied},
      {EROFS, LinkFault::PermissionDenied},
      {ENOTTY, LinkFault::NotASerialPort},
      {EIO, LinkFault::HungUp},
      {EPIPE, LinkFault::HungUp},
      {ETIMEDOUT, LinkFault::TimedOut},
      {EINVAL, LinkFault::Other},
      {ENOMEM, LinkFault::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.code));
    EXPECT_EQ(FaultOfSystemCode(c.code), c.fault);
  }
}

TEST(SystemDevicePath, BareNamesLiveInDev) {
  EXPECT_EQ(SystemDevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SystemDevicePath("pts/3"), "/dev/pts/3");
  EXPECT_EQ(SystemDevicePath("/dev/serial/by-id/usb-x"), "/dev/serial/by-id/usb-x");
}

}  // namespace
}  // namespace velkorin
