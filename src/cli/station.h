#pragma once
// A radio command on several ports at once, in one process: each radio on a
// thread of its own with its own session, its lines behind its port's name
// (and machine code once read), its own result; and the JSON objects of
// radios and of the whole run.

#include <ostream>

#include "app/user_settings.h"
#include "cli/cli_options.h"

namespace trainradio::cli {

// Whether `options` name a station run: a terminal or protest command with
// --port several times or --station, or with --json (one radio then, with
// its lines and frames as without it).
bool IsStationRun(const CliOptions& options, const UserSettings& settings);

// Runs it: 0 when every radio succeeded, 1 when any failed, 2 for a usage or
// file error before anything was sent (or when every radio's command was
// refused so).
int RunStation(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace trainradio::cli
