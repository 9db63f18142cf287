/*
 * Turns the argument vector into a CliOptions and supplies the help text. ParseCommandLine walks
 * the arguments once, matching each against three tables of member pointers (flags, text values,
 * optional text values) plus the special cases --port, --baud, --timeout and --sequence. Anything
 * else that starts with "--" is refused, and every remaining word goes to TakeWord to fill the
 * command and its rest. An error ends the walk at once with a one-line message and no options.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace trainradio::cli {

namespace {

// Accepts only a whole decimal string: from_chars must succeed and consume every character, so
// "9600x", "" and " 9600" fail. A value beyond long's range fails too, because ec is then
// result_out_of_range.
bool ParseNumber(const std::string& text, long& out) {
  const auto* first = text.data();
  const auto* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && ptr == last;
}

}  // namespace

// The help text for -h and --help, kept as a raw string so its column layout stays exactly as
// written.
std::string UsageText() {
  return R"(usage: trainradio-cli [options] COMMAND ...

Commands:
  ports [--json]                 every serial device: names, driver, adapter, serial number,
                                 who holds it, whether you may open it, ModemManager, the COM
                                 number mapped to it and the last radio seen on it
  ports map N PATH               let COM N open PATH (best a /dev/serial/by-path or by-id name)
  doctor [--port P]... [--json]  why a radio does not answer: device, driver, permission, busy,
                                 ModemManager, then asks the radio who it is at 9600 and 19200;
                                 without --port every USB serial adapter and mapped COM port
  send HEX...                    send one frame typed as in the monitor ("96 03 80 21 34"),
                                 then print the frames received within the time-out
  monitor [--log FILE]           print every received frame with its time until interrupted;
                                 --log also appends each one to FILE as the monitor records
  terminal read --out FILE       run the basic and user read chains, save the settings file
  terminal write --in FILE       back up the radio, put the file's values over what it holds,
                                 write them and read them back to verify
  terminal diff --in FILE        read the radio and list where it differs from the file
  terminal restore BACKUP        write a backup back to the radio, then verify
  protest read-all --out FILE    read band and all tuning sets, save the parameter file
  protest write-all --in FILE    back up the radio, write band and all sets from the file,
                                 read them back to verify
  protest diff --in FILE         read band and all sets and list where they differ from the file
  protest restore BACKUP         write a backup's band and sets back, then verify
  protest init YEAR BATCH TYPE [--sequence N]
                                 assign a machine code: YEAR 2 digits, BATCH 1 digit, TYPE the
                                 machine-type index 0..22; the sequence is the journal's next in
                                 this bench's range, or N (1 to 4 digits) used as typed
  protest run --plan FILE [YEAR BATCH TYPE] [--json]
                                 carry out a test plan on the radio: one line per step and
                                 measurement with its limits and verdict; exit 0 when the radio
                                 passed (or is marginal), 1 when it failed, 2 when the plan is
                                 refused (nothing sent). YEAR BATCH TYPE: for InitMachineType steps
                                 that leave them out. --json: one radio and one summary object
  records list [--code C] [--since DATE] [--tests]
                                 the journal of machine codes (or the test results), oldest first
  records export --csv FILE [--code C] [--since DATE] [--tests]
                                 the same as CSV (UTF-8 with BOM) for spreadsheet programs
  records check                  duplicated codes, skipped sequences, codes no radio confirmed
  records report --radio CODE --html FILE
                                 the test report of one radio: its latest test plan run, every
                                 measurement with its limits and verdict, as one HTML page
  records report --html FILE [--since DATE] [--until DATE] [--code C] [--plan NAME]
                 [--bench B] [--slot S]
                                 the yield report of the plan runs chosen: first-pass and final
                                 yield by day and bench, failing measurements, every measurement's
                                 mean, standard deviation, Cp, Cpk, histogram and run chart
                                 (docs/yield.md)

Options:
  --port N|PATH      COM number (mapped as in the program's settings) or a device path [1];
                     terminal and protest commands take it several times and then run on
                     every radio at once, one result per radio
  --station FILE     the ports of the [Station] section's Slot1=, Slot2=, ... (best
                     /dev/serial/by-path names), instead of --port
  --baud 9600|19200  line speed [9600]
  --timeout MS       how long `send` waits for frames [2000]
  --yes              answer confirmation questions with OK (otherwise they are declined)
  --no-verify        writes: do not read the radio back and compare afterwards
  --password-file F  the password a command needs (protest: production test; send and
                     monitor: monitor)
                     from the first line of F (else asked without echo)
  --code C           records: machine codes starting with the digits C (a batch: year and
                     batch digits, "261")
  --since DATE       records: from DATE on ("2025-06-01" or "2025-06-01 08:00", local time)
  --until DATE       records report: up to and including DATE (before the time, when given)
  --plan FILE|NAME   protest run: the test plan file; records report: the runs of the
                     test plan of this name
  --bench B          records report: the runs of bench B ...
  --slot S           records report: ... and of its slot S ("" outside a station)
  --csv FILE         records export: the file to write
  --radio CODE       records report: the radio's 7-digit machine code
  --html FILE        records report: the file to write
  --log FILE         monitor: the regular file to append the received frames to
  --tests            records: production-test results instead of the machine-code journal
  --json             ports, doctor: one JSON object per device or port (docs/json-ports.md);
                     terminal, protest: one object per radio as each ends, then a summary
                     (docs/json-schema.md); progress goes to stderr
  --sequence N       protest init: use sequence N (1 to 4 digits) as typed instead of the
                     journal's next; refused when the journal holds its machine code
  --quiet            no progress lines
  --verbose          hex trace of every frame on stderr
  --version          the program's version
  -h, --help         this text

Every write first saves what the radio holds in $XDG_DATA_HOME/trainradio/backups
(settings: [Backup] Directory, Keep).

Exit status: 0 success, 1 the radio did not answer or refused, a verify or diff found
differences (records check: findings; doctor: a problem on any port), 2 usage, file,
backup or records-database error.
)";
}

namespace {

// Maps an option word to a bool member of CliOptions. ParseCommandLine sets the member through the
// pointer when the word matches, and a flag given twice just sets it again.
struct FlagOption {
  const char* name;
  bool CliOptions::*field;
};
// -h and --help point at the same member, so either one sets help.
constexpr FlagOption kFlags[] = {
    {"-h", &CliOptions::help},       {"--help", &CliOptions::help},   {"--version", &CliOptions::version},
    {"--tests", &CliOptions::tests}, {"--quiet", &CliOptions::quiet}, {"--verbose", &CliOptions::verbose},
    {"--no-verify", &CliOptions::noVerify}, {"--yes", &CliOptions::yes}, {"--json", &CliOptions::json},
};

// An option whose value is stored as typed into a string member. A later repeat overwrites an
// earlier one, except --port, which ParseCommandLine handles itself.
struct TextOption {
  const char* name;
  std::string CliOptions::*field;
};
constexpr TextOption kTexts[] = {
    {"--port", &CliOptions::port},  {"--out", &CliOptions::outFile}, {"--in", &CliOptions::inFile},
    {"--password-file", &CliOptions::passwordFile}, {"--code", &CliOptions::code},
    {"--since", &CliOptions::since}, {"--csv", &CliOptions::csvFile}, {"--log", &CliOptions::logFile},
    {"--radio", &CliOptions::radio}, {"--html", &CliOptions::htmlFile}, {"--until", &CliOptions::until},
    {"--plan", &CliOptions::plan}, {"--station", &CliOptions::stationFile},
};

// Options whose absence differs from an empty value.
struct MaybeTextOption {
  const char* name;
  std::optional<std::string> CliOptions::*field;
};
// Storing even an empty value makes the optional engaged, so --slot "" selects the empty slot
// while leaving --slot out selects none.
constexpr MaybeTextOption kMaybeTexts[] = {{"--bench", &CliOptions::bench}, {"--slot", &CliOptions::slot}};

// --baud and --timeout: "" when `value` is good for `name`, else the sentence.
std::string TakeNumber(const std::string& name, const std::string& value, CliOptions& o) {
  // Only --baud and --timeout reach here, so any name other than --baud is taken as --timeout.
  // Example: --baud 19200 sets baud and returns ""; --baud 4800 or --baud fast returns the
  // sentence and leaves baud at 9600.
  long n = 0;
  const bool number = ParseNumber(value, n);
  if (name == "--baud") {
    if (!number || (n != 9600 && n != 19200)) return "--baud must be 9600 or 19200";
    o.baud = static_cast<std::uint32_t>(n);
    return {};
  }
  // The range is checked on the long before narrowing to int, so 600000 fits while "-5" and
  // "700000" are refused.
  if (!number || n < 0 || n > 600000) return "--timeout must be milliseconds from 0 to 600000";
  o.timeoutMs = static_cast<int>(n);
  return {};
}

// A word that is no option: the command, its verb, or what follows them.
void TakeWord(const std::string& word, CliOptions& o) {
  // The first word is always the command. Only terminal, protest and records take a second word as
  // their verb, so "send 96 03" puts both hex words in rest, while "protest init 25 1 3" gives
  // command {protest, init} and rest {25, 1, 3}.
  if (o.command.empty()) {
    o.command.push_back(word);
  } else if ((o.command[0] == "terminal" || o.command[0] == "protest" || o.command[0] == "records") &&
             o.command.size() == 1) {
    o.command.push_back(word);
  } else {
    o.rest.push_back(word);
  }
}

}  // namespace

// Flags are matched first, then value options. An option's value is always the next argument, even
// when it begins with "--", so "--out --yes" stores "--yes" as the out file.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const FlagOption& f) { return a == f.name; });
    if (flag != std::end(kFlags)) {
      o.*(flag->field) = true;
      continue;
    }
    const auto text = std::find_if(std::begin(kTexts), std::end(kTexts), [&](const TextOption& t) { return a == t.name; });
    // --baud and --timeout are absent from kTexts, so text is the end iterator for them and must
    // not be dereferenced. The number flag routes them to TakeNumber instead.
    const bool number = a == "--baud" || a == "--timeout";
    if (text != std::end(kTexts) || number) {
      // An option at the very end of the arguments has no value, and that fails the whole parse.
      if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
      const std::string& value = args[++i];
      if (a == "--port") {
        // The first names the port of a one-radio command; all of them the station's.
        if (!o.portGiven) o.port = value;
        // Every --port, the first included, is kept in ports in order. portGiven tells an explicit
        // "1" apart from the default one.
        o.portGiven = true;
        o.ports.push_back(value);
      } else if (!number) {
        o.*(text->field) = value;
      } else if (std::string error = TakeNumber(a, value, o); !error.empty()) {
        return {std::nullopt, error};
      }
      continue;
    }
    // --sequence is accepted anywhere here but judged after the walk, once the command is known.
    if (a == "--sequence") {
      if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
      o.sequence = args[++i];
      continue;
    }
    const auto maybe = std::find_if(std::begin(kMaybeTexts), std::end(kMaybeTexts),
                                    [&](const MaybeTextOption& t) { return a == t.name; });
    if (maybe != std::end(kMaybeTexts)) {
      if (i + 1 >= args.size()) return {std::nullopt, a + " needs a value"};
      o.*(maybe->field) = args[++i];
      continue;
    }
    // Only words starting with "--" are refused as unknown. A single-dash word other than -h, such
    // as "-5", passes as a plain word into the command or rest.
    if (a.size() > 1 && a[0] == '-' && a[1] == '-') return {std::nullopt, "unknown option " + a};
    TakeWord(a, o);
  }
  // Help and version need no command; without either of them, an empty command is a usage error.
  if (o.command.empty() && !o.help && !o.version) return {std::nullopt, "no command given (try --help)"};
  const bool init = o.command.size() == 2 && o.command[0] == "protest" && o.command[1] == "init";
  // --sequence with any command other than "protest init" is refused, unless help was asked for,
  // so --help still works alongside it.
  if (o.sequence && !init && !o.help) return {std::nullopt, "--sequence belongs to protest init only"};
  return {o, {}};
}

}  // namespace trainradio::cli
