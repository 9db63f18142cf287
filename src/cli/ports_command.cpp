#include <filesystem>
#include <system_error>

#include "app/user_settings.h"
#include "cli/commands.h"
#include "link/port_mapping.h"

namespace trainradio::cli {

namespace fs = std::filesystem;

int RunPorts(const CliOptions&, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  PortMapping mapping;
  for (const auto& warning : settings.ApplyPortOverrides(mapping)) err << warning << '\n';
  out << "port mapping (" << settings.ProfilePath() << "):\n";
  for (std::uint32_t n = 1; n <= 4; ++n) {
    const std::string path = mapping.DevicePath(n);
    std::error_code ec;
    const bool present = fs::exists(path, ec);
    out << "  COM" << n << " -> " << path << (present ? "" : " (absent)") << '\n';
  }
  out << "serial devices present:\n";
  bool any = false;
  std::error_code ec;
  const fs::path byId = "/dev/serial/by-id";
  if (fs::is_directory(byId, ec)) {
    for (const auto& entry : fs::directory_iterator(byId, ec)) {
      std::error_code ec2;
      const auto target = fs::canonical(entry.path(), ec2);
      out << "  " << entry.path().string() << (ec2 ? "" : " -> " + target.string()) << '\n';
      any = true;
    }
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    for (int i = 0; i < 64; ++i) {
      const std::string path = "/dev/" + std::string(prefix) + std::to_string(i);
      std::error_code ec2;
      if (fs::exists(path, ec2)) {
        out << "  " << path << '\n';
        any = true;
      }
    }
  }
  if (!any) out << "  none (no USB serial adapter found)\n";
  return kExitOk;
}

}  // namespace trainradio::cli
