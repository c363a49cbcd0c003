#pragma once

// What the system knows about a port beyond its name, read without opening it.

#include <string>
#include <vector>

namespace velkorin {

struct PortDetails {
  bool isConsole = false;    // the kernel console writes here: never a gateway by default
  std::string usbVendorId;   // "0403", empty for ports not on USB
  std::string usbProductId;  // "6001"
  std::string serialNumber;  // the USB serial number, empty when the device has none
  std::string byIdLink;      // "/dev/serial/by-id/usb-FTDI_..." naming this port, else empty
  friend bool operator==(const PortDetails&, const PortDetails&) = default;
};

// This system's answer for `portName` ("ttyUSB0"). On Windows nothing is known: all empty.
PortDetails DescribePort(const std::string& portName);

// The ports the kernel console writes to; none on Windows.
std::vector<std::string> ConsolePortNames();

}  // namespace velkorin
