// The three built programs as a user meets them: their version, and a manual
// page that documents exactly the options they accept.

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/build_info.h"

namespace trainradio {
namespace {

// Wrapped in a struct so PrintTo can give each parameter a readable name.
struct Program {
  const char* name;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

struct ProgramRun {
  // Stays -1 when popen fails or the program does not exit normally.
  int status = -1;
  std::string out;  // standard output only
};

ProgramRun RunProgram(const std::string& name, const std::string& args) {
  // No display: --version and --help must not need one.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(TRAINRADIO_BINARY_DIR) + "/src/" + name + " " + args +
                              " 2>/dev/null";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads until end of file; pclose returns the wait status decoded below.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> options;
  // An option must start and end with a letter, so a bare -- or a trailing dash is not matched,
  // and "--version," yields "--version"; the set drops repeats.
  const std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

// The options named in the tags of the page's OPTIONS section.
std::set<std::string> ManPageOptions(const std::string& program) {
  std::ifstream in(std::string(TRAINRADIO_SOURCE_DIR) + "/packaging/man/" + program + ".1.in");
  std::string tags;
  bool inOptions = false;
  bool tagNext = false;
  for (std::string line; std::getline(in, line);) {
    // Each .SH heading switches the flag, so only lines under OPTIONS count, up to the next
    // section.
    if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    // The line after each .TP is its tag; descriptions are skipped, so options named only in
    // running text are not counted. A missing page gives an empty set.
    if (tagNext) tags += line + "\n";
    tagNext = line == ".TP";
  }
  // Roff spells a dash that must stay a dash as \-.
  return LongOptions(std::regex_replace(tags, std::regex(R"(\\-)"), "-"));
}

class ProgramTest : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramTest, PrintsTheBuildsVersion) {
  const ProgramRun run = RunProgram(GetParam().name, "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(GetParam().name) + " " + kVersion + "\n");
}

TEST_P(ProgramTest, ManualPageDocumentsEveryOptionOfTheHelpText) {
  const ProgramRun help = RunProgram(GetParam().name, "--help");
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> helped = LongOptions(help.out);
  ASSERT_THAT(helped, ::testing::Contains("--version"));
  // The sets must be equal, so the page may neither leave out an option nor list one the help text
  // lacks.
  EXPECT_EQ(ManPageOptions(GetParam().name), helped);
}

INSTANTIATE_TEST_SUITE_P(Built, ProgramTest,
                         ::testing::Values(Program{"trainradio"}, Program{"trainradio-cli"},
                                           Program{"trainradio-sim"}),
                         [](const auto& p) {
                           std::string name = p.param.name;
                           for (char& c : name) {
                             // Dashes become underscores because test parameter names may hold
                             // only letters, digits and underscores.
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace trainradio
