#include "cli/commands.h"

#include "cli/station.h"
#include "core/build_info.h"

namespace trainradio::cli {

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.options) {
    err << "trainradio-cli: " << parsed.error << '\n';
    return kExitUsage;
  }
  const CliOptions& options = *parsed.options;
  if (options.help) {
    out << UsageText();
    return kExitOk;
  }
  if (options.version) {
    out << "trainradio-cli " << kVersion << '\n';
    return kExitOk;
  }
  // Settings that cannot be used stop every command: a port mapping dropped in
  // silence would send the radio's bytes to another device.
  // One settings object for the whole run, so that the file is read once.
  const UserSettings settings;
  if (const ProfileResult usable = settings.Check(); !usable.ok()) {
    err << "trainradio-cli: " << usable.message << '\n';
    return kExitUsage;
  }
  for (const std::string& warning : settings.Warnings()) err << "trainradio-cli: " << warning << '\n';
  const std::string& command = options.command[0];
  // Said once; the locks themselves hold in every settings read.
  if (const SystemSettings& system = settings.System(); !system.Problem().empty()) {
    err << "trainradio-cli: " << system.Problem() << '\n';
    if (system.Broken() && (command == "protest" || command == "monitor" || command == "send")) return kExitUsage;
  }
  if (options.ports.size() > 1 && (command == "send" || command == "monitor" || command == "ports" || command == "records")) {
    err << "trainradio-cli: " << command << " works on one port: --port given " << options.ports.size() << " times\n";
    return kExitUsage;
  }
  if (IsStationRun(options, settings)) return RunStation(options, settings, out, err);
  if (command == "ports") return RunPorts(options, settings, out, err);
  if (command == "doctor") return RunDoctor(options, settings, out, err);
  if (command == "records") return RunRecords(options, settings, out, err);
  CliContext session(options, settings, out, err);
  if (command == "send") return RunSend(session);
  if (command == "monitor") return RunMonitor(session);
  if (command == "terminal") return RunTerminal(session);
  if (command == "protest") return RunProtest(session);
  err << "trainradio-cli: unknown command " << command << " (try --help)\n";
  return kExitUsage;
}

}  // namespace trainradio::cli
