/*
 * Checks the Windows serial layer: FaultOfSystemCode mapping GetLastError codes to a LinkFault,
 * SystemDevicePath adding the device prefix only to bare names, and three opens through
 * MakePlatformSerialPort that must fail with the right fault. The opens use a temporary file or
 * names no port should carry, so no real COM port is needed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/serial_link.h"

namespace velkorin {
namespace {

// Every bad-name code gives InvalidName, and a removed device, a general failure or an aborted
// operation all read as HungUp.
TEST(SystemFault, GetLastErrorMapsToOneFault) {
  const struct {
    DWORD code;
    LinkFault fault;
  } cases[] = {
      {ERROR_SUCCESS, LinkFault::None},
      {ERROR_INVALID_NAME, LinkFault::InvalidName},
      {ERROR_BAD_PATHNAME, LinkFault::InvalidName},
      {ERROR_FILENAME_EXCED_RANGE, LinkFault::InvalidName},
      {ERROR_FILE_NOT_FOUND, LinkFault::NotFound},
      {ERROR_PATH_NOT_FOUND, LinkFault::NotFound},
      {ERROR_DEV_NOT_EXIST, LinkFault::NotFound},
      {ERROR_SHARING_VIOLATION, LinkFault::Busy},
      {ERROR_BUSY, LinkFault::Busy},
      {ERROR_ACCESS_DENIED, LinkFault::PermissionDenied},
      {ERROR_INVALID_FUNCTION, LinkFault::NotASerialPort},
      {ERROR_NOT_SUPPORTED, LinkFault::NotASerialPort},
      {ERROR_DEVICE_REMOVED, LinkFault::HungUp},
      {ERROR_GEN_FAILURE, LinkFault::HungUp},
      {ERROR_OPERATION_ABORTED, LinkFault::HungUp},
      {ERROR_TIMEOUT, LinkFault::TimedOut},
      {ERROR_SEM_TIMEOUT, LinkFault::TimedOut},
      {ERROR_INVALID_PARAMETER, LinkFault::Other},
      {ERROR_NOT_ENOUGH_MEMORY, LinkFault::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The cast matches the int the shared mapping takes.
    EXPECT_EQ(FaultOfSystemCode(static_cast<int>(c.code)), c.fault);
  }
}

TEST(SystemDevicePath, OnlyBareNamesGetTheDevicePrefix) {
  // Ports above COM9 open only through the device namespace, so COM42 gets the same prefix as
  // COM3.
  EXPECT_EQ(SystemDevicePath("COM3"), "\\\\.\\COM3");
  EXPECT_EQ(SystemDevicePath("COM42"), "\\\\.\\COM42");
  // A name already in the device namespace passes unchanged, never prefixed twice.
  EXPECT_EQ(SystemDevicePath("\\\\.\\COM3"), "\\\\.\\COM3");
  EXPECT_EQ(SystemDevicePath("\\\\?\\GLOBALROOT\\Device\\Serial0"),
            "\\\\?\\GLOBALROOT\\Device\\Serial0");
}

// A file that opens but is no serial port: refused as such, and the refused open keeps no
// handle, so the file can be opened exclusively again at once.
TEST(Win32SerialPort, AFailedOpenHoldsNothing) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  char path[MAX_PATH];
  // With 0 as the unique number the call creates an empty file, so Open meets a real file.
  ASSERT_NE(GetTempFileNameA(folder, "vlk", 0, path), 0u);
  const std::unique_ptr<SerialPort> port = MakePlatformSerialPort();
  EXPECT_FALSE(port->Open(path, 115200));
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(port->LastError().fault, LinkFault::NotASerialPort);
  // Share mode 0 asks for exclusive access; it succeeds only if the refused Open left no handle.
  const HANDLE again =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << GetLastError();
  if (again != INVALID_HANDLE_VALUE)
    CloseHandle(again);
  DeleteFileA(path);
}

// A name longer than a path may be is never cut short to a name that would open something else.
TEST(Win32SerialPort, AnOverlongNameIsRefusedWhole) {
  const std::unique_ptr<SerialPort> port = MakePlatformSerialPort();
  EXPECT_FALSE(port->Open("NUL" + std::string(400, ' '), 115200));
  EXPECT_FALSE(port->IsOpen());
  // Either fault is accepted, as the system may report the name as invalid or as not found.
  const LinkFault fault = port->LastError().fault;
  EXPECT_TRUE(fault == LinkFault::InvalidName || fault == LinkFault::NotFound)
      << port->LastError().text;
}

TEST(Win32SerialPort, AMissingPortIsNotFound) {
  const std::unique_ptr<SerialPort> port = MakePlatformSerialPort();
  EXPECT_FALSE(port->Open("COM199", 115200));
  EXPECT_EQ(port->LastError().fault, LinkFault::NotFound);
  // A non-zero code shows the fault came from a real system error.
  EXPECT_NE(port->LastError().code, 0);
}

}  // namespace
}  // namespace velkorin
