/*
 * Checks how port numbers become device paths: by default number n maps to /dev/ttyUSB(n-1) for 1
 * to 1024 and to an empty path outside that range. An override replaces the path of one number
 * until ClearOverrides, and a refused override leaves the default in place.
 */
#include "link/port_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace trainradio {
namespace {

// Worked numbers: port 1 gives /dev/ttyUSB0 and 1024 gives /dev/ttyUSB1023, while 0 and 1025 fall
// outside and give an empty path; the instance and the static default must agree.
TEST(PortMappingTest, DefaultMapsComNumbersToUsbAdaptersFromZero) {
  const struct {
    std::uint32_t port;
    std::string path;
  } cases[] = {
      {0, ""},
      {1, "/dev/ttyUSB0"},
      {4, "/dev/ttyUSB3"},
      {1024, "/dev/ttyUSB1023"},
      {1025, ""},
  };
  const PortMapping mapping;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(mapping.DevicePath(c.port), c.path);
    EXPECT_EQ(PortMapping::DefaultDevicePath(c.port), c.path);
  }
}

TEST(PortMappingTest, OverrideReplacesOnlyItsNumberUntilCleared) {
  PortMapping mapping;
  ASSERT_TRUE(mapping.SetOverride(2, "/dev/ttyS0"));
  EXPECT_EQ(mapping.DevicePath(2), "/dev/ttyS0");
  EXPECT_EQ(mapping.DevicePath(1), "/dev/ttyUSB0");
  EXPECT_EQ(mapping.DevicePath(3), "/dev/ttyUSB2");

  // A second override of the same number replaces the first rather than being refused.
  ASSERT_TRUE(mapping.SetOverride(2, "/dev/serial/by-id/usb-adapter"));
  EXPECT_EQ(mapping.DevicePath(2), "/dev/serial/by-id/usb-adapter");

  mapping.ClearOverrides();
  EXPECT_EQ(mapping.DevicePath(2), "/dev/ttyUSB1");
}

// The embedded-NUL case is built with an explicit length of 13, so the '\0' stays in the string
// instead of ending the literal.
TEST(PortMappingTest, RejectsOverridesThatAreNotAbsoluteOrOutOfRange) {
  const struct {
    std::uint32_t port;
    std::string path;
  } cases[] = {
      {1, ""},
      {1, "ttyUSB0"},
      {1, "./ttyUSB0"},
      {1, "~/tty"},
      {1, std::string("/dev/tty\0USB0", 13)},
      {0, "/dev/ttyS0"},
      {1025, "/dev/ttyS0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PortMapping mapping;
    EXPECT_FALSE(mapping.SetOverride(c.port, c.path));
    // After a refusal the mapping still gives the default, the empty path for 0 and 1025 included.
    EXPECT_EQ(mapping.DevicePath(c.port), PortMapping::DefaultDevicePath(c.port));
  }
}

}  // namespace
}  // namespace trainradio
