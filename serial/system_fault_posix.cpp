// errno as a link fault.
#include <cerrno>

#include "serial/serial_link.h"

namespace velkorin {

// Maps an errno value to the link fault callers act on: 0 is None, and any code not listed here is
// Other.
LinkFault FaultOfSystemCode(int code) {
  switch (code) {
    case 0:
      return LinkFault::None;
    case ENAMETOOLONG:
      return LinkFault::InvalidName;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return LinkFault::NotFound;
    case EBUSY:
    case EAGAIN:  // a lock that is held
      return LinkFault::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
      return LinkFault::PermissionDenied;
    case ENOTTY:
      return LinkFault::NotASerialPort;
    // An input/output error and a broken pipe both count as HungUp, the fault the socket code also
    // gives for EPIPE.
    case EIO:
    case EPIPE:
      return LinkFault::HungUp;
    case ETIMEDOUT:
      return LinkFault::TimedOut;
    default:
      return LinkFault::Other;
  }
}

}  // namespace velkorin
