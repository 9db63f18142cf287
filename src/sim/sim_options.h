#pragma once
// Command line of trainradio-sim.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"

namespace trainradio::sim {

struct SimOptions {
  std::string link;        // symbolic link to the terminal; "" for none
  std::string stateFile;   // "" keeps the state in memory only
  bool verbose = false;
  std::uint32_t seed = 0;  // 0 keeps the built-in seed
  // --readings, in the order given: the radio's answers to readings requests,
  // replacing the state file's; empty keeps the state's.
  std::vector<ReadingSet> readings;
  PtyOptions pty;
};

struct ParsedCommandLine {
  SimOptions options;
  bool showHelp = false;
  bool showVersion = false;
  std::string error;       // names the bad option; "" when the line is good
};

// Parses the arguments after the program name.
ParsedCommandLine ParseSimCommandLine(const std::vector<std::string>& args);

// The radio the simulator serves: `state` (from the state file or the
// defaults) with the options' seed and readings applied.
RadioModel StartingModel(const SimOptions& options, RadioState state);

const char* SimUsage();

}  // namespace trainradio::sim
