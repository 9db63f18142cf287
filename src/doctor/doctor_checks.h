#pragma once
// The single checks of the doctor, each from what it needs.

#include <optional>
#include <string>
#include <vector>

#include "doctor/doctor.h"
#include "ports/access_check.h"
#include "ports/process_scan.h"
#include "ports/serial_device.h"
#include "ports/usb_adapters.h"

namespace trainradio::doctor {

// `device` is what the listing knows of the port's path (nullopt: not listed).
Finding PresenceFinding(const DoctorTarget& target, bool exists, const std::optional<ports::SerialDevice>& device,
                        const std::vector<ports::SerialDevice>& present);
Finding DriverFinding(bool exists, const std::optional<ports::SerialDevice>& device,
                      const std::vector<ports::UnboundAdapter>& unbound);
Finding PermissionFinding(const std::string& path, const ports::AccessInfo& access, bool knownAdapter);
Finding BusyFinding(const std::string& path, const std::vector<ports::ProcessRef>& holders, int selfPid,
                    int unreadable);
Finding ModemManagerFinding(const std::vector<ports::ProcessRef>& running,
                            const std::optional<ports::SerialDevice>& device);
Finding IdentityFinding(const ProbeResult& probe);

}  // namespace trainradio::doctor
