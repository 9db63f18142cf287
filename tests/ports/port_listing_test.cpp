// The listing put together: devices, the COM numbers that open them, mapped
// paths that are no device, the modem manager and the last radio seen.

#include "ports/port_listing.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "recorded_devices.h"
#include "support/temp_dir.h"

namespace trainradio::ports {
namespace {

using testing::Recorded;

// Searches the listing for a device node. The pointer points into listing.ports, so it is valid
// only while that listing lives; it is nullptr when no entry has that node.
const ListedPort* Find(const PortListing& listing, const std::string& node) {
  const auto it = std::find_if(listing.ports.begin(), listing.ports.end(),
                               [&](const ListedPort& p) { return p.device.devNode == node; });
  return it == listing.ports.end() ? nullptr : &*it;
}

TEST(PortListingTest, PutsTheComNumbersModemManagerAndLastRadioBesideEachDevice) {
  RecordedDeviceSource source;
  source.Add(Recorded(testing::kCh340));
  source.Add(Recorded(testing::kFtdi));
  int master = -1, slave = -1;
  char pty[64];
  // openpty writes the slave's node name into pty; the node exists and this test has it open,
  // which is why it reads as present and openable below.
  ASSERT_EQ(::openpty(&master, &slave, pty, nullptr, nullptr), 0);
  trainradio::testing::TempDir proc;  // a process table with a modem manager in it
  std::filesystem::create_directories(proc.path() + "/700/fd");
  std::ofstream(proc.path() + "/700/comm") << "ModemManager\n";

  ListingInput input;
  // COM1 names the CH340 by one of its DEVLINKS, COM2 names the terminal, COM3 names a node that
  // no recorded device has, and COM4 names a path that does not exist.
  input.mapping = {{1, "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"}, {2, pty}, {3, "/dev/ttyUSB7"},
                   {4, "/dev/serial/by-path/gone"}};
  // COM3 is left out of the overridden set, so it counts as a default mapping and adds no row;
  // COM4 is overridden and is listed even though it is absent.
  input.overridden = {1, 2, 4};
  input.procRoot = proc.path();
  std::vector<std::string> asked;
  // The stub keeps every name it is asked with and knows a radio only when the CH340's node is
  // among them.
  input.lastRadio = [&](const std::vector<std::string>& names) -> std::optional<LastRadio> {
    asked.insert(asked.end(), names.begin(), names.end());
    if (std::find(names.begin(), names.end(), "/dev/ttyUSB0") != names.end()) return LastRadio{"0810007", "t"};
    return std::nullopt;
  };
  const PortListing listing = BuildListing(source, input);

  EXPECT_EQ(listing.source, "recorded");
  // Four rows: the two recorded adapters, the terminal and the missing by-path name.
  ASSERT_EQ(listing.ports.size(), 4u) << "COM3 opens its default device, which is not there: not listed";
  const ListedPort* ch340 = Find(listing, "/dev/ttyUSB0");
  ASSERT_NE(ch340, nullptr);
  EXPECT_EQ(ch340->comPorts, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(ch340->modemManagerProbes);
  ASSERT_TRUE(ch340->lastRadio);
  EXPECT_EQ(ch340->lastRadio->machineCode, "0810007");
  const ListedPort* ftdi = Find(listing, "/dev/ttyUSB1");
  ASSERT_NE(ftdi, nullptr);
  EXPECT_TRUE(ftdi->comPorts.empty());
  EXPECT_FALSE(ftdi->modemManagerProbes) << "ID_MM_DEVICE_IGNORE=1 keeps it away";
  EXPECT_FALSE(ftdi->lastRadio);
  const ListedPort* terminal = Find(listing, pty);
  ASSERT_NE(terminal, nullptr);
  EXPECT_TRUE(terminal->present);
  EXPECT_EQ(terminal->comPorts, (std::vector<std::uint32_t>{2}));
  EXPECT_FALSE(terminal->modemManagerProbes) << "not USB";
  EXPECT_TRUE(terminal->access.mayOpen);
  const ListedPort* gone = Find(listing, "/dev/serial/by-path/gone");
  ASSERT_NE(gone, nullptr);
  EXPECT_FALSE(gone->present);
  // Found only through the made process table passed as procRoot, with its pid taken from the
  // folder name and its name from comm.
  EXPECT_EQ(listing.modemManager, (std::vector<ProcessRef>{{700, "ModemManager"}}));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"), asked.end())
      << "the records are asked by every name of a device";
  // The one warning is for the CH340, which has no ID_SERIAL_SHORT; the FTDI has one.
  ASSERT_EQ(listing.warnings.size(), 1u);
  EXPECT_NE(listing.warnings[0].find("/dev/ttyUSB0"), std::string::npos);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace trainradio::ports
