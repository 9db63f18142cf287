#pragma once
// The simulated radio's state as a text file: one "key=values" line per field,
// values as hexadecimal numbers separated by spaces.

#include <cstddef>
#include <ctime>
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

// Far above any state the radio can have; a larger file is not one of ours.
inline constexpr std::size_t kMaxStateFileSize = 1024 * 1024;

enum class LoadOutcome {
  kLoaded,
  kAbsent,
  kBroken,    // the file is there but its contents are no state (or too large)
  kUnusable,  // a directory, device or FIFO is in the way, or it cannot be read
};

struct StateLoadResult {
  LoadOutcome outcome = LoadOutcome::kAbsent;
  std::string message;   // human sentence naming the file (empty when loaded)
  RadioState state;      // loaded state, or DefaultRadioState()
};

// Reads `path` (a regular file of at most kMaxStateFileSize bytes). A missing
// file gives the defaults; an unusable or broken one gives the defaults and a
// message that says what is wrong.
StateLoadResult LoadStateFile(const std::string& path);

// Moves a damaged state file aside as `<path>.broken-YYYYMMDD-HHMMSS` (local
// time `now`), with "-2", "-3", ... behind it when that name is taken: an
// earlier copy is never replaced. Returns the new name, or "" with `error`.
std::string KeepDamagedStateFile(const std::string& path, std::time_t now, std::string& error);

struct StateStart {
  enum class Kind {
    kLoaded,     // the file's state
    kFresh,      // no file yet: a default radio
    kRecovered,  // the damaged file was kept aside: a default radio
    kRefused,    // the simulator must not start
  };
  Kind kind = Kind::kFresh;
  std::string message;  // what happened, naming the file (and the kept copy)
  RadioState state;
};

// What the simulator starts from with --state `path`: the loaded state; the
// defaults when there is no file; the defaults after keeping a damaged file
// aside; or a refusal when a directory or other non-file is in the way, the
// file cannot be read, or the damaged file cannot be kept.
StateStart StartFromStateFile(const std::string& path, std::time_t now);

// Replaces `path` atomically (temporary file in the same folder, flushed, then
// renamed). Returns "" on success, else a sentence naming the file and reason.
std::string SaveStateFile(const std::string& path, const RadioState& state);

}  // namespace trainradio::sim
