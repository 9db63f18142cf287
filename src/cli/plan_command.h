#pragma once
// `protest run --plan FILE [YEAR BATCH TYPE] [--json]`: the test plan carried
// out on the radio of --port. The plan is read and checked before anything is
// sent (exit 2 with every problem and its line); then a line per step and
// measurement, the verdict, and one record of the run. Exit 0 when the radio
// passed or is marginal, 1 when it failed.

#include "cli/cli_context.h"
#include "protest/protest_page.h"

namespace trainradio::cli {

int RunPlan(CliContext& session, protest::ProTestPage& page);

}  // namespace trainradio::cli
