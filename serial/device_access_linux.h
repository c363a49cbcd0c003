#pragma once

// Why the system refuses this user a serial device, as far as the device and the user's groups
// tell: a person told only "permission denied" has to guess which group, or whether to log in
// again.

#include <optional>
#include <string>
#include <vector>

#include "protocol/link.h"

namespace velkorin {

// The device's owner, group and mode, and the groups of the user and of this session.
struct DeviceAccessFacts {
  unsigned ownerUid = 0;
  std::string ownerName;  // empty when the user database does not know the owner
  unsigned groupGid = 0;
  std::string groupName;  // empty when the group database does not know the group
  unsigned mode = 0;      // the permission bits
  unsigned userUid = 0;
  // The groups the user database gives the user (the primary one included): what a new login
  // session would have.
  std::vector<unsigned> userGroups;
  // The groups this process runs with (its effective group and the supplementary ones).
  std::vector<unsigned> sessionGroups;
};

// What would let the user open the device: join its group when the group may read and write it
// and the user is not in it; log in again when the user is in that group but this session started
// before; its owner when only the owner may. Unknown when the device does not say (a group of
// root's, say, or a session that has the group already).
AccessAdvice AdviseAccess(const DeviceAccessFacts& facts);

// The facts of `path` for the user running this process; nullopt when the device cannot be
// examined.
std::optional<DeviceAccessFacts> ReadDeviceAccess(const std::string& path);

}  // namespace velkorin
