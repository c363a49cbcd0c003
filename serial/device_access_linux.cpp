/*
 * Explains why a serial device refuses this user, from the device's owner, group and mode bits and
 * the groups of the user and of this process. ReadDeviceAccess gathers those facts with stat, the
 * passwd and group databases, getgrouplist and getgroups. AdviseAccess then turns them into one
 * fix, a group or owner name, or no advice.
 */
#include "serial/device_access_linux.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace velkorin {
namespace {

// Read (4) and write (2) together, in one octal permission triple.
constexpr unsigned kReadWrite = 06;

bool Has(const std::vector<unsigned>& groups, unsigned gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace

AccessAdvice AdviseAccess(const DeviceAccessFacts& facts) {
  const unsigned ownerBits = (facts.mode >> 6) & 07;
  const unsigned groupBits = (facts.mode >> 3) & 07;
  const unsigned otherBits = facts.mode & 07;
  if (facts.userUid == facts.ownerUid)
    return {};  // the owner was refused for another reason
  // Joining root's group is no advice to give.
  if ((groupBits & kReadWrite) == kReadWrite && facts.groupGid != 0) {
    const std::string group =
        facts.groupName.empty() ? std::to_string(facts.groupGid) : facts.groupName;
    // This process already runs with the group, so the group bits cannot be the refusal.
    if (Has(facts.sessionGroups, facts.groupGid))
      return {};
    if (Has(facts.userGroups, facts.groupGid))
      return {AccessFix::LogInAgain, group};
    return {AccessFix::JoinGroup, group};
  }
  // Owner-only advice needs the owner to have both read and write while neither the group nor
  // others do; any other mix gives no advice.
  if ((groupBits & kReadWrite) != kReadWrite && (otherBits & kReadWrite) != kReadWrite &&
      (ownerBits & kReadWrite) == kReadWrite) {
    return {AccessFix::OwnerOnly,
            facts.ownerName.empty() ? std::to_string(facts.ownerUid) : facts.ownerName};
  }
  return {};
}

std::optional<DeviceAccessFacts> ReadDeviceAccess(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return std::nullopt;
  DeviceAccessFacts facts;
  facts.ownerUid = st.st_uid;
  facts.groupGid = st.st_gid;
  facts.mode = st.st_mode & 07777;
  if (const passwd* owner = getpwuid(st.st_uid))
    facts.ownerName = owner->pw_name;
  if (const group* g = getgrgid(st.st_gid))
    facts.groupName = g->gr_name;
  facts.userUid = getuid();
  if (const passwd* user = getpwuid(getuid())) {
    const std::string name = user->pw_name;
    const gid_t primary = user->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // getgrouplist fails when 64 entries are too few and sets count to the size it needs. One
    // retry at that size follows, and a second failure leaves the list empty.
    if (getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      if (getgrouplist(name.c_str(), primary, groups.data(), &count) < 0)
        count = 0;
    }
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    facts.userGroups.assign(groups.begin(), groups.end());
  }
  // The effective group goes in explicitly, since the list getgroups returns need not contain it.
  facts.sessionGroups.push_back(getegid());
  const int n = getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = getgroups(n, groups.data());
    if (got > 0)
      facts.sessionGroups.insert(facts.sessionGroups.end(), groups.begin(), groups.begin() + got);
  }
  return facts;
}

}  // namespace velkorin
