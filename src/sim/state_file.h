#pragma once
// The simulated radio's state as a text file: one "key=values" line per field,
// values as hexadecimal numbers separated by spaces.

#include <string>
#include <string_view>

#include "sim/radio_state.h"

namespace trainradio::sim {

std::string SerializeState(const RadioState& state);

struct StateParseResult {
  bool ok = false;
  std::string error;     // "line 12: ..." when not ok
  RadioState state;      // the parsed state; DefaultRadioState() when not ok
};

// Every field must be present exactly once with the right number of values in
// range; anything else is refused as a whole, so a damaged file never yields a
// half-loaded radio.
StateParseResult ParseState(std::string_view text);

enum class LoadOutcome { kLoaded, kAbsent, kBroken };

struct StateLoadResult {
  LoadOutcome outcome = LoadOutcome::kAbsent;
  std::string message;   // human sentence naming the file (empty when loaded)
  RadioState state;      // loaded state, or DefaultRadioState()
};

// Reads `path`. A missing file gives the defaults; an unreadable or broken one
// gives the defaults and a message that says what is wrong.
StateLoadResult LoadStateFile(const std::string& path);

// Replaces `path` atomically (temporary file in the same folder, flushed, then
// renamed). Returns "" on success, else a sentence naming the file and reason.
std::string SaveStateFile(const std::string& path, const RadioState& state);

}  // namespace trainradio::sim
