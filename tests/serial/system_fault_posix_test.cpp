/*
 * Table-driven checks of the Linux device layer: FaultOfSystemCode turning an errno into a single
 * LinkFault, SystemDevicePath deciding when a name goes under /dev, and AdviseAccess choosing a
 * fix from a device's owner, group and mode and from the user's and session's groups. Each row
 * runs on its own, tagged with its case, so one failing row does not hide the rest.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "serial/device_access_linux.h"
#include "serial/serial_link.h"

namespace velkorin {
namespace {

// Several codes share one fault: ENOENT, ENODEV, ENXIO and ENOTDIR all read as NotFound, while
// EINVAL and ENOMEM stand for codes that fall through to Other.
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
    // The trace shows the code's system text, naming the row that failed.
    SCOPED_TRACE(std::strerror(c.code));
    EXPECT_EQ(FaultOfSystemCode(c.code), c.fault);
  }
}

TEST(SystemDevicePath, BareNamesLiveInDev) {
  EXPECT_EQ(SystemDevicePath("ttyUSB0"), "/dev/ttyUSB0");
  // A path with a folder in it is the working folder's, as any program reads a path.
  EXPECT_EQ(SystemDevicePath("links/ttyA"), "links/ttyA");
  // A leading "./" counts as a folder, so the name is kept rather than looked up in /dev.
  EXPECT_EQ(SystemDevicePath("./velkorin-a"), "./velkorin-a");
  EXPECT_EQ(SystemDevicePath("/dev/serial/by-id/usb-x"), "/dev/serial/by-id/usb-x");
}

// The advice follows the device: its group, its mode, and whether the user and the session are in
// the group. uid 1000 is the user; the dialout group is 20, the user's own group 1000.
TEST(AdviseAccess, FollowsTheDeviceAndTheGroups) {
  // userGroups are the account's groups, sessionGroups those the running session holds; a group
  // joined after login is only in the first, which separates JoinGroup from LogInAgain.
  const struct Case {
    const char* what;
    unsigned owner, group;
    const char* groupName;
    unsigned mode;
    std::vector<unsigned> userGroups, sessionGroups;
    AccessFix fix;
    std::string name;
  } cases[] = {
      {"not in the group", 0, 20, "dialout", 0660, {1000}, {1000}, AccessFix::JoinGroup, "dialout"},
      {"another system's group", 0, 14, "uucp", 0660, {1000}, {1000}, AccessFix::JoinGroup, "uucp"},
      {"a group without a name", 0, 4242, "", 0660, {1000}, {1000}, AccessFix::JoinGroup, "4242"},
      {"joined, session older",
       0,
       20,
       "dialout",
       0660,
       {1000, 20},
       {1000},
       AccessFix::LogInAgain,
       "dialout"},
      {"session has the group",
       0,
       20,
       "dialout",
       0660,
       {1000, 20},
       {1000, 20},
       AccessFix::Unknown,
       ""},
      {"owner only (a pseudo-terminal)",
       0,
       5,
       "tty",
       0620,
       {1000},
       {1000},
       AccessFix::OwnerOnly,
       "root"},
      {"owner only, mode 0600", 0, 0, "root", 0600, {1000}, {1000}, AccessFix::OwnerOnly, "root"},
      {"root's group: no group to join",
       0,
       0,
       "root",
       0660,
       {1000},
       {1000},
       AccessFix::Unknown,
       ""},
      {"the user owns it", 1000, 20, "dialout", 0060, {1000}, {1000}, AccessFix::Unknown, ""},
  };
  for (const Case& c : cases) {
    DeviceAccessFacts facts;
    facts.ownerUid = c.owner;
    // The owner rows expect "root" as the name, the owner to ask, so uid 0 maps to it.
    facts.ownerName = c.owner == 0 ? "root" : "me";
    facts.groupGid = c.group;
    facts.groupName = c.groupName;
    facts.mode = c.mode;
    // Fixed at 1000, so only the last row, owner 1000, is the user's own device, and it expects
    // Unknown.
    facts.userUid = 1000;
    facts.userGroups = c.userGroups;
    facts.sessionGroups = c.sessionGroups;
    const AccessAdvice advice = AdviseAccess(facts);
    EXPECT_EQ(advice.fix, c.fix) << c.what;
    EXPECT_EQ(advice.name, c.name) << c.what;
  }
}

}  // namespace
}  // namespace velkorin
