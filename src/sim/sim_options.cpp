/*
 * Turns the simulator's argument list into SimOptions and builds the starting radio model from
 * them. ParseSimCommandLine walks the arguments once, left to right, taking each option's value
 * from the next argument and stopping at the first unknown, bad or missing one, or at help or
 * version. All fault count options share one table of member pointers into the FaultPlan and one
 * parser branch. StartingModel applies the parsed seed and reading script to a state loaded
 * elsewhere.
 */
#include "sim/sim_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace trainradio::sim {

namespace {

// Accepts only a whole base-10 number within low..high; an empty text, trailing characters, an
// overflow reported through errno or an out-of-range value give nullopt. errno is cleared first
// because strtol sets it only on failure.
std::optional<long> Number(const std::string& text, long low, long high) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

// Upper bounds for the fault counts and for the two pause options in milliseconds (ten minutes).
constexpr long kMaxCount = 1'000'000;
constexpr long kMaxPauseMs = 600'000;

}  // namespace

const char* SimUsage() {
  return "usage: trainradio-sim [options]\n"
         "Serves a simulated single-channel train radio on a pseudo-terminal.\n"
         "\n"
         "  --link PATH        make PATH a symbolic link to the terminal (removed on exit;\n"
         "                     an existing file that is not a symbolic link is left alone)\n"
         "  --state FILE       keep the radio's state in FILE (loaded at start, saved\n"
         "                     after every write command and at exit); a damaged FILE\n"
         "                     is kept as FILE.broken-<date>-<time> and a default radio starts\n"
         "  --verbose          print every request and response in hexadecimal\n"
         "  --baud RATE        9600 (default) or 19200, for --wire-timing\n"
         "  --wire-timing      hold every byte for 10 bit times, as a real line does\n"
         "  --seed N           seed of the varying readings (repeatable runs)\n"
         "  --readings F,S,Q,T,W  answer readings requests with exactly these numbers:\n"
         "                     field-strength voltage, supply level, data quality (0-255),\n"
         "                     SQ threshold value, standing wave (each 0-65535); given\n"
         "                     again, the next answer's, the last repeating (kept in --state)\n"
         "faults (each counts the next responses):\n"
         "  --drop N           swallow N responses\n"
         "  --corrupt N        send N responses with a wrong check byte\n"
         "  --delay N          hold N responses back (see --delay-ms, default 2500)\n"
         "  --delay-ms MS\n"
         "  --noise N          put noise bytes before N responses\n"
         "  --split N          send N responses in two writes (see --split-ms, default 300)\n"
         "  --split-ms MS\n"
         "  --long N           send N responses as long frames (see --long-form)\n"
         "  --long-form FORM   ea (default), ec or nocheck\n"
         "  --hang-up-after N  close the line instead of sending response N+1\n"
         "  --stale N          glue a stale answer behind the next N responses of the\n"
         "                     --stale-after code, in the same write\n"
         "  --stale-after CODE the response code (hex, default 1F)\n"
         "  --stale-frame HEX  the stale answer (default 96 06 80 7B 00 00 00 6B, a manual\n"
         "                     power of 0x00)\n"
         "  --alter-writes N   keep the next N frequency or parameter-set writes altered: the\n"
         "                     first programmed transmit frequency one step (6.25 kHz) lower,\n"
         "                     the set's first value one higher\n"
         "  --version          show the program's version\n"
         "  --help             show this text\n";
}

namespace {

// Options that set how many of the next requests a fault hits.
struct CountOption {
  const char* name;
  // Member pointer into FaultPlan, so one parser branch fills whichever count the option names.
  int FaultPlan::*field;
};
constexpr CountOption kCounts[] = {
    {"--drop", &FaultPlan::dropNext},   {"--corrupt", &FaultPlan::corruptNext},
    {"--delay", &FaultPlan::delayNext}, {"--noise", &FaultPlan::noiseNext},
    {"--split", &FaultPlan::splitNext}, {"--long", &FaultPlan::longNext},
    {"--stale", &FaultPlan::staleNext},
    {"--alter-writes", &FaultPlan::alterNextWrites}, {"--hang-up-after", &FaultPlan::hangUpAfter},
};

std::optional<LongForm> LongFormOf(const std::string& value) {
  if (value == "ea") return LongForm::kEa;
  if (value == "ec") return LongForm::kEc;
  if (value == "nocheck") return LongForm::kNoCheck;
  return std::nullopt;
}

// "1850,742,236,480,0": five decimal readings; nullopt for anything else.
std::optional<ReadingSet> ReadingSetOf(const std::string& text) {
  std::vector<long> numbers;
  std::size_t start = 0;
  // The loop runs once more after the last comma, so "1,2,3,4,5" yields five numbers, while an
  // empty text or a trailing comma leaves an empty piece that Number rejects. Every piece is first
  // held to 0..FFFF; data quality is checked against FF afterwards.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto v = Number(text.substr(start, comma - start), 0, 0xFFFF);
    if (!v) return std::nullopt;
    numbers.push_back(*v);
    start = comma + 1;
  }
  if (numbers.size() != 5 || numbers[2] > 0xFF) return std::nullopt;
  return ReadingSet{static_cast<std::uint16_t>(numbers[0]), static_cast<std::uint16_t>(numbers[1]),
                    static_cast<std::uint8_t>(numbers[2]), static_cast<std::uint16_t>(numbers[3]),
                    static_cast<std::uint16_t>(numbers[4])};
}

// Bytes as hexadecimal digit pairs, blanks allowed between them; nullopt
// for anything else or nothing.
std::optional<Bytes> HexBytesOf(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (const char c : text) {
    // A blank is skipped only between pairs: "96 06" gives two bytes, but "9 6" fails because the
    // blank splits a pair.
    if (c == ' ' && high < 0) continue;
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isxdigit(u) == 0) return std::nullopt;
    const int digit = std::isdigit(u) != 0 ? u - '0' : std::tolower(u) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  // An odd digit count leaves a half byte and fails, as does a text with no digits at all.
  if (high >= 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace

ParsedCommandLine ParseSimCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine result;
  SimOptions& o = result.options;
  FaultPlan& f = o.pty.faults;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // value is the next argument when there is one; an option that takes it moves i past it only
    // once it is accepted.
    const bool hasValue = i + 1 < args.size();
    const std::string value = hasValue ? args[i + 1] : std::string();
    // Reads the option's value as a number in range; false leaves it unread.
    auto number = [&](long low, long high, auto& target) {
      const auto v = Number(value, low, high);
      if (!v) return false;
      // Casts to the target's own type, so the one lambda fills int, long and uint32_t targets
      // alike.
      target = static_cast<std::remove_reference_t<decltype(target)>>(*v);
      ++i;
      return true;
    };
    const auto count = std::find_if(std::begin(kCounts), std::end(kCounts),
                                    [&](const CountOption& c) { return arg == c.name; });
    bool ok = true;
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      (arg == "--version" ? result.showVersion : result.showHelp) = true;
      return result;
    } else if (arg == "--verbose" || arg == "--wire-timing") {
      (arg == "--verbose" ? o.verbose : o.pty.wireTiming) = true;
    } else if (arg == "--link" || arg == "--state") {
      // An empty path given as the next argument is reported as a bad value rather than taken.
      ok = hasValue && !value.empty();
      if (ok) (arg == "--link" ? o.link : o.stateFile) = value, ++i;
    } else if (arg == "--baud") {
      // The string test lets only the two rates, spelled exactly, reach the number parser.
      ok = (value == "9600" || value == "19200") && number(9600, 19200, o.pty.baud);
    } else if (arg == "--seed") {
      // Seed 0 is refused here because SimOptions keeps 0 for the built-in seed.
      ok = number(1, 0x7FFFFFFF, o.seed);
    } else if (count != std::end(kCounts)) {
      ok = number(0, kMaxCount, f.*(count->field));
    } else if (arg == "--delay-ms" || arg == "--split-ms") {
      long ms = 0;
      ok = number(0, kMaxPauseMs, ms);
      if (ok) (arg == "--delay-ms" ? f.delay : f.splitPause) = std::chrono::milliseconds(ms);
    } else if (arg == "--stale-after" || arg == "--stale-frame") {
      const std::optional<Bytes> bytes = HexBytesOf(value);
      // --stale-after needs exactly one byte, such as "1F"; --stale-frame takes any non-empty byte
      // sequence.
      ok = bytes && (arg == "--stale-frame" || bytes->size() == 1);
      if (ok) {
        if (arg == "--stale-frame") {
          f.staleAnswer = *bytes;
        } else {
          f.staleAfter = bytes->front();
        }
        ++i;
      }
    } else if (arg == "--readings") {
      const std::optional<ReadingSet> set = ReadingSetOf(value);
      // Each --readings adds one answer in order; one beyond kMaxScriptedReadings sets is reported
      // as a bad value.
      ok = set && o.readings.size() < kMaxScriptedReadings;
      if (ok) o.readings.push_back(*set), ++i;
    } else if (arg == "--long-form") {
      const std::optional<LongForm> form = LongFormOf(value);
      ok = form.has_value();
      if (ok) f.longForm = *form, ++i;
    } else {
      result.error = "unknown option " + arg;
      return result;
    }
    if (!ok) {
      // hasValue only says that another argument follows, so "--drop --verbose" reports
      // "--verbose" as a bad value for --drop.
      result.error = hasValue ? "bad value \"" + value + "\" for " + arg : "missing value for " + arg;
      return result;
    }
  }
  return result;
}

RadioModel StartingModel(const SimOptions& options, RadioState state) {
  RadioModel model(std::move(state));
  // The model constructor has already placed any script from the state at its first set; a
  // non-empty --readings list replaces it, an empty one leaves the state's script in force.
  if (options.seed != 0) model.SeedReadings(options.seed);
  if (!options.readings.empty()) model.SetReadingScript(options.readings);
  return model;
}

}  // namespace trainradio::sim
