#pragma once
// The commands of trainradio-cli; each returns the exit status.

#include <ostream>

#include "cli/cli_options.h"
#include "cli/cli_context.h"

namespace trainradio::cli {

int RunPorts(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);
// `doctor [--port P] [--json]`: 0 when every port looked at has a radio that
// answered, 1 when any has a problem.
int RunDoctor(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);
int RunSend(CliContext& session);
int RunMonitor(CliContext& session);
int RunTerminal(CliContext& session);
int RunProtest(CliContext& session);
// `records list|export|check`: reads the factory records the settings name.
int RunRecords(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);

// Runs a whole command line; the program's main is this and nothing more.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace trainradio::cli
