// Command-line transcripts: each command run in-process against the simulated
// radio on a pseudo-terminal (the command line runs on the real clock), with
// its exit status, standard output and error, the requests the radio
// received and the file it wrote, compared with the references under
// tests/data/cli_transcripts (see tests/data/README.md to re-record).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "cli/commands.h"
#include "reference/reference_radios.h"
#include "sim/pty_endpoint.h"
#include "support/reference_file.h"
#include "support/temp_dir.h"

namespace trainradio::testing {
namespace {

constexpr const char* kProductionTestPassword = "4quart";
constexpr const char* kMonitorPassword = "plumb7";

// Which runs of a command are recorded: as given, with --verbose, with --quiet.
enum Variants : unsigned { kPlain = 1, kVerbose = 2, kQuiet = 4, kAll = 7 };

// The words of one command line; "{in}" becomes the input file `prepare`
// makes, "{dir}" the run's folder.
struct CliCommand {
  const char* name;
  const char* pins;
  std::vector<std::string> words;
  std::string (*prepare)(const std::string& folder);  // nullptr: no input file
  const char* password = nullptr;                      // the file --password-file names, if any
  // A write or restore takes two seconds a run: only its --verbose run is
  // recorded, whose standard output is the plain run's, and one --quiet run
  // for the lines a write leaves out.
  unsigned variants = kAll;
};

struct CliCase {
  std::string name;  // the reference tests/data/cli_transcripts/<name>.txt
  CliCommand command;
  const char* variant;  // "", "--verbose" or "--quiet"
};

void PrintTo(const CliCase& c, std::ostream* os) {
  *os << c.name << " (" << c.command.pins << (*c.variant ? "; " : "") << c.variant << ")";
}

const std::vector<CliCommand>& Commands() {
  static const std::vector<CliCommand> commands{
      {"TerminalRead", "the three read chains and the saved file", {"terminal", "read", "--out", "{dir}/read.ini"},
       nullptr},
      {"TerminalWrite", "reads, backup, the file's values written, read-back",
       {"--yes", "terminal", "write", "--in", "{in}"}, ChangedTerminalFile, nullptr, kVerbose | kQuiet},
      {"TerminalDiff", "reads, then every value that differs from the file", {"terminal", "diff", "--in", "{in}"},
       ChangedTerminalFile},
      {"TerminalRestore", "reads, backup, the backup's answers written, read-back",
       {"--yes", "terminal", "restore", "{in}"}, ChangedTerminalBackup, nullptr, kVerbose},
      {"ProtestReadAll", "read all and the saved parameter file", {"protest", "read-all", "--out", "{dir}/read.ini"},
       nullptr, "pw"},
      {"ProtestWriteAll", "backup, band and six sets from the file, read-back",
       {"--yes", "protest", "write-all", "--in", "{in}"}, ChangedProtestFile, "pw", kVerbose},
      {"ProtestDiff", "band and sets read, then every value that differs", {"protest", "diff", "--in", "{in}"},
       ChangedProtestFile, "pw"},
      {"ProtestRestore", "backup, the backup's band and sets written, read-back",
       {"--yes", "protest", "restore", "{in}"}, ChangedProtestBackup, "pw", kVerbose},
      {"ProtestInit", "a machine code claimed and sent", {"protest", "init", "26", "1", "4"}, nullptr, "pw"},
      {"Send", "a hand-typed frame and the answer in monitor form",
       {"--timeout", "300", "send", "96", "05", "80", "99", "00", "01", "8b"}, nullptr, "monitor-pw"},
  };
  return commands;
}

std::vector<CliCase> Cases() {
  std::vector<CliCase> cases;
  for (const CliCommand& command : Commands()) {
    if (command.variants & kPlain) cases.push_back({command.name, command, ""});
    if (command.variants & kVerbose) cases.push_back({std::string(command.name) + "Verbose", command, "--verbose"});
    if (command.variants & kQuiet) cases.push_back({std::string(command.name) + "Quiet", command, "--quiet"});
  }
  return cases;
}

// What varies from run to run: the folder, the terminal's path, the real
// time in frame texts and backup headers, and a backup name's time.
class Masks {
 public:
  Masks(std::string folder, std::string pty) : folder_(std::move(folder)), pty_(std::move(pty)) {}

  std::string operator()(std::string text) const {
    static const std::regex kTime("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    static const std::regex kBackupStamp("-[0-9]{8}-[0-9]{6}-");
    text = Replaced(Replaced(std::move(text), folder_, "<dir>"), pty_, "<pty>");
    text = Replaced(std::move(text), backup::SafeNamePart(pty_), "<pty>");
    return std::regex_replace(std::regex_replace(text, kTime, "<time>"), kBackupStamp, "-<stamp>-");
  }

 private:
  std::string folder_;
  std::string pty_;
};

std::string Section(const std::string& title, const std::string& bytes, const Masks& mask) {
  std::string out = "# " + title + "\n";
  for (const std::string& line : SplitLines(mask(bytes))) out += EscapedLine(line) + "\n";
  return out;
}

class CliTranscriptReference : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.path().c_str(), 1);
    std::ofstream(dir_.path() + "/pw") << kProductionTestPassword << '\n';
    std::ofstream(dir_.path() + "/monitor-pw") << kMonitorPassword << '\n';
  }
  void TearDown() override { ::unsetenv("TRAINRADIO_CONFIG_DIR"); }

  // The command line of the case, on `port`.
  std::vector<std::string> Words(const std::string& port, const std::string& in) const {
    const CliCase& c = GetParam();
    std::vector<std::string> words{"--port", port};
    if (c.command.password != nullptr) {
      words.insert(words.end(), {"--password-file", dir_.path() + "/" + c.command.password});
    }
    if (*c.variant) words.emplace_back(c.variant);
    for (std::string word : c.command.words) {
      word = Replaced(Replaced(std::move(word), "{in}", in), "{dir}", dir_.path());
      words.push_back(std::move(word));
    }
    return words;
  }

  TempDir dir_{"trainradio-transcript"};
};

TEST_P(CliTranscriptReference, MatchesTheRecording) {
  const CliCase& c = GetParam();
  const std::string in = c.command.prepare ? c.command.prepare(dir_.path()) : "";
  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start()) << radio.ErrorText();
  std::mutex requestsMutex;
  std::string requests;
  radio.SetTrafficLog([&](const sim::TrafficEvent& e) {
    if (e.kind != sim::TrafficEvent::Kind::kRequest) return;
    std::lock_guard lock(requestsMutex);
    requests += HexLine(e.bytes) + "\n";
  });
  const std::vector<std::string> words = Words(radio.SlavePath(), in);
  std::ostringstream out, err;
  const int status = cli::RunCli(words, out, err);
  radio.SetTrafficLog({});
  radio.Stop();

  const Masks mask(dir_.path(), radio.SlavePath());
  std::string commandLine;
  for (const std::string& word : words) commandLine += (commandLine.empty() ? "" : " ") + word;
  std::string transcript = "# command: " + mask(commandLine) + "\n# exit: " + std::to_string(status) + "\n";
  transcript += Section("stdout", out.str(), mask) + Section("stderr", err.str(), mask);
  {
    std::lock_guard lock(requestsMutex);
    transcript += Section("requests the radio received", requests, mask);
  }
  if (const std::optional<std::string> file = ReadReference(dir_.path() + "/read.ini")) {
    transcript += Section("file <dir>/read.ini", *file, mask);
  }
  ExpectMatchesReference("cli_transcripts/" + c.name + ".txt", transcript);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliTranscriptReference, ::testing::ValuesIn(Cases()), CaseName<CliCase>);

}  // namespace
}  // namespace trainradio::testing
