// The simulator's state file: a text is either refused whole (the defaults,
// a line-numbered reason) or read into a state that writes and reads back the same.

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "sim/state_file.h"

using namespace trainradio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sim::StateParseResult parsed = sim::ParseState(text);
  if (!parsed.ok) {
    FUZZ_CHECK(parsed.state == sim::DefaultRadioState(), "a refused text changed the state");
    FUZZ_CHECK(parsed.error.rfind("line ", 0) == 0 || parsed.error.rfind("key ", 0) == 0,
               "reason without a place: %s", parsed.error.c_str());
    return 0;
  }
  const std::string written = sim::SerializeState(parsed.state);
  const sim::StateParseResult again = sim::ParseState(written);
  FUZZ_CHECK(again.ok, "a written state was refused: %s", again.error.c_str());
  FUZZ_CHECK(again.state == parsed.state, "the state changed on its way through the file");
  FUZZ_CHECK(sim::SerializeState(again.state) == written, "writing is not stable");
  return 0;
}
