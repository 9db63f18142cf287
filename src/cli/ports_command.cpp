/*
 * Handles the `ports` command. With no further words it lists the serial devices present, printing
 * either one JSON object per device or a table for people. That listing is built from the COM
 * mapping, the overridden COM numbers and a last-radio lookup, all taken from the settings. With
 * `map N PATH` it sets a port override instead and reports the profile it belongs to.
 */
#include <charconv>
#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "cli/port_report.h"
#include "ports/device_source.h"

namespace trainradio::cli {
namespace {

// `ports map N PATH`: what the port dialog's adapter list does, for scripts.
int RunPortsMap(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  if (options.rest.size() != 3) {
    err << "usage: trainradio-cli ports map N PATH\n";
    return kExitUsage;
  }
  std::uint32_t port = 0;
  const std::string& n = options.rest[1];
  // from_chars alone would accept a prefix such as "3x"; the end-pointer test makes anything short
  // of a whole decimal number fall back to 0, leaving SetPortOverride to accept or refuse it.
  const auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), port);
  if (ec != std::errc() || ptr != n.data() + n.size()) port = 0;
  // The settings arrive const, so the override is set on a copy and its ProfileResult alone
  // decides success or a usage exit.
  UserSettings writable = settings;
  if (const ProfileResult stored = writable.SetPortOverride(port, options.rest[2]); !stored.ok()) {
    err << stored.message << '\n';
    return kExitUsage;
  }
  out << "COM" << port << " -> " << options.rest[2] << "（" << settings.ProfilePath() << "）\n";
  return kExitOk;
}

}  // namespace

int RunPorts(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  // `map` is recognised only as the first word; any other first word is refused below rather than
  // ignored.
  if (!options.rest.empty() && options.rest[0] == "map") return RunPortsMap(options, settings, out, err);
  if (!options.rest.empty()) {
    err << "ports takes no word but map (try --help): " << options.rest[0] << '\n';
    return kExitUsage;
  }
  ports::ListingInput input;
  input.mapping = MappedPorts(settings, err);
  input.overridden = OverriddenPorts(settings);
  input.lastRadio = LastRadioLookup(settings, err);
  // BuildListing dereferences the source, so it must exist for the whole call.
  const std::unique_ptr<ports::DeviceSource> source = ports::MakeSystemDeviceSource();
  const ports::PortListing listing = ports::BuildListing(*source, input);
  if (options.json) {
    for (const auto& port : listing.ports) out << PortJson(port, listing) << '\n';
    // Warnings go to err so that out carries nothing but the JSON lines.
    for (const auto& warning : listing.warnings) err << warning << '\n';
    return kExitOk;
  }
  out << "port mapping (" << settings.ProfilePath() << "):\n";
  for (const auto& [com, path] : listing.mapping) {
    // The error_code overload keeps a path that cannot be checked from throwing; such a path is
    // marked absent.
    std::error_code ec;
    out << "  COM" << com << " -> " << path << (std::filesystem::exists(path, ec) ? "" : " (absent)") << '\n';
  }
  out << "serial devices present:\n" << PortsTableText(listing);
  return kExitOk;
}

}  // namespace trainradio::cli
