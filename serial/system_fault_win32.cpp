// GetLastError as a link fault.
#include <windows.h>

#include "serial/serial_link.h"

namespace velkorin {

// The code arrives as the int the error record keeps and is cast back to DWORD, so a code stored
// through static_cast<int> matches its constant again; 0 is None and an unlisted code Other.
LinkFault FaultOfSystemCode(int code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
      return LinkFault::None;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return LinkFault::InvalidName;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      return LinkFault::NotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return LinkFault::Busy;
    case ERROR_ACCESS_DENIED:
      return LinkFault::PermissionDenied;
    // ERROR_NOT_SUPPORTED is also what the serial port's open reports for a device that is not a
    // character device.
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return LinkFault::NotASerialPort;
    case ERROR_DEVICE_REMOVED:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_BAD_COMMAND:
    case ERROR_NOT_READY:
      return LinkFault::HungUp;
    case ERROR_TIMEOUT:
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
      return LinkFault::TimedOut;
    default:
      return LinkFault::Other;
  }
}

}  // namespace velkorin
