#pragma once
// The port listing and the doctor's reports as the command line prints them:
// a table for people, one JSON object per line for programs.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "doctor/doctor.h"
#include "ports/port_listing.h"

namespace trainradio::cli {

// The table of devices, then each one's stable names, then the warnings.
std::string PortsTableText(const ports::PortListing& listing);
// One object per device: {"schema":1,"type":"port",...}.
std::string PortJson(const ports::ListedPort& port, const ports::PortListing& listing);
// One object per port looked at: {"schema":1,"type":"doctor",...}.
std::string DoctorJson(const doctor::PortReport& report);

// COM1..COM4 and the path each opens under these settings.
std::vector<std::pair<std::uint32_t, std::string>> MappedPorts(const UserSettings& settings, std::ostream& err);
// The COM numbers the settings map to a path of their own.
std::vector<std::uint32_t> OverriddenPorts(const UserSettings& settings);

// The last radio the records saw on a device, when the settings' records can
// be read; an empty function when they name no store that exists yet.
std::function<std::optional<ports::LastRadio>(const std::vector<std::string>&)> LastRadioLookup(
    const UserSettings& settings, std::ostream& err);

}  // namespace trainradio::cli
