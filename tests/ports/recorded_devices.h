#pragma once
// Serial devices as `udevadm info --query=property` printed them on a bench
// with two kinds of USB adapter, a built-in port and the virtual consoles.

#include <string>

#include "ports/device_source.h"

namespace trainradio::ports::testing {

// A CH340 adapter: no USB serial number, as most of them.
inline const char* const kCh340 = R"(DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0
DEVNAME=/dev/ttyUSB0
MAJOR=188
MINOR=0
SUBSYSTEM=tty
ID_BUS=usb
ID_VENDOR_ID=1a86
ID_MODEL_ID=7523
ID_VENDOR_FROM_DATABASE=QinHeng Electronics
ID_MODEL_FROM_DATABASE=CH340 serial converter
ID_VENDOR=1a86
ID_VENDOR_ENC=1a86
ID_MODEL=USB_Serial
ID_MODEL_ENC=USB\x20Serial
ID_SERIAL=1a86_USB_Serial
ID_USB_INTERFACES=:ff0102:
ID_USB_INTERFACE_NUM=00
ID_USB_DRIVER=ch341
ID_PATH=pci-0000:00:14.0-usb-0:2:1.0
ID_PATH_TAG=pci-0000_00_14_0-usb-0_2_1_0
ID_MM_CANDIDATE=1
DEVLINKS=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0
TAGS=:systemd:uaccess:
)";

// An FTDI adapter with a serial number, kept away from the modem manager.
inline const char* const kFtdi = R"(DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1
DEVNAME=/dev/ttyUSB1
SUBSYSTEM=tty
ID_BUS=usb
ID_VENDOR_ID=0403
ID_MODEL_ID=6001
ID_VENDOR_FROM_DATABASE=Future Technology Devices International, Ltd
ID_MODEL_FROM_DATABASE=FT232 Serial (UART) IC
ID_VENDOR=FTDI
ID_MODEL=FT232R_USB_UART
ID_SERIAL=FTDI_FT232R_USB_UART_A50285BI
ID_SERIAL_SHORT=A50285BI
ID_USB_INTERFACE_NUM=00
ID_USB_DRIVER=ftdi_sio
ID_PATH=pci-0000:00:14.0-usb-0:3:1.0
ID_MM_DEVICE_IGNORE=1
DEVLINKS=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 /dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0
)";

// A second FTDI adapter that carries the first one's serial number.
inline const char* const kFtdiTwin = R"(DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/ttyUSB2/tty/ttyUSB2
DEVNAME=/dev/ttyUSB2
SUBSYSTEM=tty
ID_BUS=usb
ID_VENDOR_ID=0403
ID_MODEL_ID=6001
ID_MODEL_FROM_DATABASE=FT232 Serial (UART) IC
ID_SERIAL_SHORT=A50285BI
ID_USB_INTERFACE_NUM=00
ID_USB_DRIVER=ftdi_sio
ID_PATH=pci-0000:00:14.0-usb-0:4:1.0
DEVLINKS=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 /dev/serial/by-path/pci-0000:00:14.0-usb-0:4:1.0-port0
)";

inline const char* const kBuiltIn = R"(DEVPATH=/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0
DEVNAME=/dev/ttyS0
SUBSYSTEM=tty
DRIVER=serial
)";

inline const char* const kConsole = R"(DEVPATH=/devices/virtual/tty/tty1
DEVNAME=/dev/tty1
SUBSYSTEM=tty
)";

inline DeviceProperties Recorded(const char* text) { return ParseProperties(text); }

}  // namespace trainradio::ports::testing
