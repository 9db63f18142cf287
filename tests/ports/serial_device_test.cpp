// How recorded udev properties read as a device, and which are serial devices.

#include "ports/serial_device.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ports/port_listing.h"
#include "recorded_devices.h"

namespace trainradio::ports {
namespace {

using testing::Recorded;

// One recorded device and what it should read as. model, driver and stableName are checked only
// when serial is true.
struct DeviceCase {
  const char* name;
  const char* properties;
  bool serial;
  std::string model;
  std::string driver;
  std::string stableName;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceFromPropertiesTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceFromPropertiesTest, ReadsModelDriverAndTheStablestName) {
  const DeviceCase& c = GetParam();
  const DeviceProperties p = Recorded(c.properties);
  EXPECT_EQ(IsSerialDevice(p), c.serial);
  // A device that is not serial has nothing more to check.
  if (!c.serial) return;
  const SerialDevice d = DeviceFromProperties(p);
  EXPECT_EQ(d.ModelText(), c.model);
  EXPECT_EQ(d.driver, c.driver);
  EXPECT_EQ(d.StableName(), c.stableName);
  // Answers must accept both the node and the stable name, which for the adapters is one of their
  // DEVLINKS, and it must reject an empty name.
  EXPECT_TRUE(d.Answers(d.devNode));
  EXPECT_TRUE(d.Answers(c.stableName));
  EXPECT_FALSE(d.Answers(""));
}

// The lambda makes each case's name the test's suffix, so names must keep to letters, digits and
// underscores. The built-in port has no DEVLINKS, so its stable name is its node /dev/ttyS0. The
// cases that are not serial are two virtual tty nodes and a node of subsystem usb.
INSTANTIATE_TEST_SUITE_P(
    Recorded, DeviceFromPropertiesTest,
    ::testing::Values(
        // Without a serial number the by-id name is shared by every CH340:
        // the socket's by-path name is the one that stays this adapter's.
        DeviceCase{"ch340_without_serial", testing::kCh340, true, "CH340 serial converter", "ch341",
                   "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
        DeviceCase{"ftdi_with_serial", testing::kFtdi, true, "FT232 Serial (UART) IC", "ftdi_sio",
                   "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        DeviceCase{"built_in", testing::kBuiltIn, true, "", "serial", "/dev/ttyS0"},
        DeviceCase{"virtual_console", testing::kConsole, false, "", "", ""},
        DeviceCase{"pseudo_terminal", "DEVPATH=/devices/virtual/tty/ptmx\nDEVNAME=/dev/ptmx\nSUBSYSTEM=tty\n", false,
                   "", "", ""},
        DeviceCase{"not_a_tty", "DEVPATH=/devices/pci0000:00/usb1/1-2\nDEVNAME=/dev/bus/usb/001/002\nSUBSYSTEM=usb\n",
                   false, "", "", ""}),
    [](const ::testing::TestParamInfo<DeviceCase>& param) { return std::string(param.param.name); });

// Without the USB id database udev gives the device's own strings, escaped.
TEST(DeviceFromPropertiesTest, FallsBackToTheDevicesOwnStringsAndIds) {
  DeviceProperties p = Recorded(testing::kCh340);
  p.erase("ID_MODEL_FROM_DATABASE");
  // With the database name gone, ModelText reads ID_MODEL_ENC and undoes its \x20 escape, giving
  // "USB Serial" rather than ID_MODEL's "USB_Serial".
  EXPECT_EQ(DeviceFromProperties(p).ModelText(), "USB Serial");
  p.erase("ID_MODEL_ENC");
  p.erase("ID_MODEL");
  // With no model string left, the text falls back to the vendor and model ids: 1a86 and 7523 give
  // "1a86:7523".
  EXPECT_EQ(DeviceFromProperties(p).ModelText(), "1a86:7523");
}

TEST(ParsePropertiesTest, TakesPropertyLinesOfBothUdevadmForms) {
  const DeviceProperties p = ParseProperties("P: /devices/x/tty/ttyUSB0\r\nN: ttyUSB0\nE: DEVNAME=/dev/ttyUSB0\nA=b=c\n=x\n");
  // Only key=value lines survive. The "E: " prefix is stripped, the P: and N: lines with no "="
  // are dropped, "=x" is dropped for its empty key, and a value keeps every "=" after the first,
  // so A maps to "b=c".
  EXPECT_EQ(p, (DeviceProperties{{"DEVNAME", "/dev/ttyUSB0"}, {"A", "b=c"}}));
}

// Each case must give exactly as many warnings as expected, and each expected text must appear in
// the warning at the same position.
TEST(SerialNumberWarningsTest, NamesAdaptersWhoseByIdNamesCollide) {
  struct Case {
    const char* name;
    std::vector<const char*> devices;
    std::vector<std::string> expected;  // a part of each warning, in order
  };
  DeviceProperties secondCh340 = Recorded(testing::kCh340);
  secondCh340["DEVNAME"] = "/dev/ttyUSB5";
  secondCh340["ID_PATH"] = "pci-0000:00:14.0-usb-0:5:1.0";
  // It has kFtdi's serial number and USB socket, and only the interface in ID_PATH changes, from
  // 1.0 to 1.1. The empty result at the end shows this is read as one adapter.
  DeviceProperties secondPortOfFtdi = Recorded(testing::kFtdi);  // one dual adapter, two ports
  secondPortOfFtdi["DEVNAME"] = "/dev/ttyUSB6";
  secondPortOfFtdi["ID_PATH"] = "pci-0000:00:14.0-usb-0:3:1.1";
  const std::vector<Case> cases = {
      {"serial numbers all distinct", {testing::kFtdi, testing::kBuiltIn}, {}},
      {"two adapters share one", {testing::kFtdi, testing::kFtdiTwin}, {"/dev/ttyUSB1、/dev/ttyUSB2 的 USB 序列号相同（A50285BI）"}},
      {"one adapter without one", {testing::kCh340}, {"适配器 /dev/ttyUSB0（1a86:7523）没有 USB 序列号"}},
  };
  // SCOPED_TRACE adds the case name to any failure inside this loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SerialDevice> devices;
    for (const char* d : c.devices) devices.push_back(DeviceFromProperties(Recorded(d)));
    const std::vector<std::string> warnings = SerialNumberWarnings(devices);
    ASSERT_EQ(warnings.size(), c.expected.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) EXPECT_NE(warnings[i].find(c.expected[i]), std::string::npos) << warnings[i];
  }
  // Two CH340s without serial numbers: one warning naming both.
  const auto both = SerialNumberWarnings({DeviceFromProperties(Recorded(testing::kCh340)), DeviceFromProperties(secondCh340)});
  // Two adapters without serial numbers give one warning naming both nodes, not one warning each.
  ASSERT_EQ(both.size(), 1u);
  EXPECT_NE(both[0].find("/dev/ttyUSB0、/dev/ttyUSB5 都没有 USB 序列号"), std::string::npos) << both[0];
  // Two ports of one adapter share its serial number rightly.
  EXPECT_TRUE(SerialNumberWarnings({DeviceFromProperties(Recorded(testing::kFtdi)), DeviceFromProperties(secondPortOfFtdi)}).empty());
}

}  // namespace
}  // namespace trainradio::ports
