#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace trainradio::sim {
namespace {

using namespace std::chrono_literals;

struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  std::function<bool(const SimOptions&)> holds;
};
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class SimCommandLineGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SimCommandLineGood, Parses) {
  const auto parsed = ParseSimCommandLine(GetParam().args);
  ASSERT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.showHelp);
  EXPECT_TRUE(GetParam().holds(parsed.options));
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimCommandLineGood,
    ::testing::Values(
        GoodCase{"Defaults", {},
                 [](const SimOptions& o) {
                   return o.link.empty() && o.stateFile.empty() && !o.verbose && o.pty.baud == 9600 &&
                          !o.pty.wireTiming && o.pty.faults == FaultPlan{};
                 }},
        GoodCase{"LinkStateVerbose", {"--link", "/tmp/radio", "--state", "s.txt", "--verbose"},
                 [](const SimOptions& o) { return o.link == "/tmp/radio" && o.stateFile == "s.txt" && o.verbose; }},
        GoodCase{"WireTiming19200", {"--baud", "19200", "--wire-timing"},
                 [](const SimOptions& o) { return o.pty.baud == 19200 && o.pty.wireTiming; }},
        GoodCase{"Faults",
                 {"--drop", "2", "--corrupt", "1", "--delay", "3", "--delay-ms", "2100", "--noise", "4", "--split",
                  "5", "--split-ms", "50", "--long", "6", "--long-form", "nocheck", "--hang-up-after", "7",
                  "--alter-writes", "8"},
                 [](const SimOptions& o) {
                   const FaultPlan& f = o.pty.faults;
                   return f.dropNext == 2 && f.corruptNext == 1 && f.delayNext == 3 && f.delay == 2100ms &&
                          f.noiseNext == 4 && f.splitNext == 5 && f.splitPause == 50ms && f.longNext == 6 &&
                          f.longForm == LongForm::kNoCheck && f.hangUpAfter == 7 &&
                          f.alterNextWrites == 8;
                 }},
        GoodCase{"StaleAnswer", {"--stale", "2", "--stale-after", "9e", "--stale-frame", "96 03 80 21 34"},
                 [](const SimOptions& o) {
                   const FaultPlan& f = o.pty.faults;
                   return f.staleNext == 2 && f.staleAfter == 0x9E && f.staleAnswer == Bytes{0x96, 0x03, 0x80, 0x21, 0x34};
                 }},
        GoodCase{"LongFormEc", {"--long-form", "ec"},
                 [](const SimOptions& o) { return o.pty.faults.longForm == LongForm::kEc; }},
        GoodCase{"Seed", {"--seed", "42"}, [](const SimOptions& o) { return o.seed == 42u; }}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* errorContains;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class SimCommandLineBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimCommandLineBad, IsRefusedWithTheOptionNamed) {
  const auto parsed = ParseSimCommandLine(GetParam().args);
  EXPECT_NE(parsed.error.find(GetParam().errorContains), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimCommandLineBad,
    ::testing::Values(BadCase{"Unknown", {"--colour"}, "unknown option --colour"},
                      BadCase{"BaudNotOffered", {"--baud", "4800"}, "--baud"},
                      BadCase{"BaudMissing", {"--baud"}, "missing value for --baud"},
                      BadCase{"NegativeCount", {"--drop", "-1"}, "--drop"},
                      BadCase{"TrailingGarbage", {"--drop", "3x"}, "--drop"},
                      BadCase{"LinkMissing", {"--link"}, "--link"},
                      BadCase{"LongFormUnknown", {"--long-form", "xx"}, "--long-form"},
                      BadCase{"DelayTooLong", {"--delay-ms", "9999999"}, "--delay-ms"},
                      BadCase{"SeedZero", {"--seed", "0"}, "--seed"},
                      BadCase{"StaleAfterTwoBytes", {"--stale-after", "1F20"}, "--stale-after"},
                      BadCase{"StaleFrameOddDigits", {"--stale-frame", "96 0"}, "--stale-frame"},
                      BadCase{"StaleFrameNotHex", {"--stale-frame", "96 zz"}, "--stale-frame"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SimCommandLine, HelpWins) {
  EXPECT_TRUE(ParseSimCommandLine({"--drop", "1", "--help"}).showHelp);
  EXPECT_NE(std::string(SimUsage()).find("--hang-up-after"), std::string::npos);
}

}  // namespace
}  // namespace trainradio::sim
