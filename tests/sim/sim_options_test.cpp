/*
 * Checks ParseSimCommandLine with two parameterized tables. Each GoodCase argument list must parse
 * with an empty error and no help request, and the case's predicate then checks the resulting
 * SimOptions. Each BadCase list must give an error containing a set fragment, usually the option's
 * name. Further tests pass parsed readings and a seed through StartingModel to see them reach a
 * RadioModel's answers. The last test checks that --help wins even after other options and that
 * SimUsage names the options.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace trainradio::sim {
namespace {

using namespace std::chrono_literals;

// One accepting case: the arguments to parse and a predicate that must return true for the parsed
// options; name also becomes the test's suffix through the instantiation's name generator.
struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  std::function<bool(const SimOptions&)> holds;
};
// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class SimCommandLineGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SimCommandLineGood, Parses) {
  // The error must be empty before the predicate runs, because the options of a refused parse are
  // not worth checking; ASSERT ends the case at that point.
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
                   // With no arguments, every field the other cases set keeps its initial value:
                   // 9600 baud, no wire timing, and a FaultPlan equal to a default-built one.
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
                   // Each count option lands in its own FaultPlan field, and the two millisecond
                   // options become chrono durations, so "2100" on the command line compares equal
                   // to 2100ms.
                   const FaultPlan& f = o.pty.faults;
                   return f.dropNext == 2 && f.corruptNext == 1 && f.delayNext == 3 && f.delay == 2100ms &&
                          f.noiseNext == 4 && f.splitNext == 5 && f.splitPause == 50ms && f.longNext == 6 &&
                          f.longForm == LongForm::kNoCheck && f.hangUpAfter == 7 &&
                          f.alterNextWrites == 8;
                 }},
        GoodCase{"StaleAnswer", {"--stale", "2", "--stale-after", "9e", "--stale-frame", "96 03 80 21 34"},
                 [](const SimOptions& o) {
                   // --stale-after takes one byte in hex without a prefix, so "9e" becomes 0x9E;
                   // --stale-frame takes space-separated hex pairs that become the frame's bytes
                   // in order.
                   const FaultPlan& f = o.pty.faults;
                   return f.staleNext == 2 && f.staleAfter == 0x9E && f.staleAnswer == Bytes{0x96, 0x03, 0x80, 0x21, 0x34};
                 }},
        GoodCase{"LongFormEc", {"--long-form", "ec"},
                 [](const SimOptions& o) { return o.pty.faults.longForm == LongForm::kEc; }},
        GoodCase{"Seed", {"--seed", "42"}, [](const SimOptions& o) { return o.seed == 42u; }},
        GoodCase{"ReadingsInTheOrderGiven", {"--readings", "1850,742,236,480,0", "--readings", "0,65535,255,1,2"},
                 [](const SimOptions& o) {
                   // Each --readings adds one ReadingSet of five values, kept in command-line
                   // order; the later option does not replace the earlier one.
                   return o.readings ==
                          std::vector<ReadingSet>{{1850, 742, 236, 480, 0}, {0, 65535, 255, 1, 2}};
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

// One refusing case: parsing args must produce an error text that contains errorContains. Only
// containment is checked, so the wording around the fragment may change.
struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* errorContains;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class SimCommandLineBad : public ::testing::TestWithParam<BadCase> {};

// Only the error is checked here; streaming parsed.error after the expectation shows the whole
// message when the fragment is missing.
TEST_P(SimCommandLineBad, IsRefusedWithTheOptionNamed) {
  const auto parsed = ParseSimCommandLine(GetParam().args);
  EXPECT_NE(parsed.error.find(GetParam().errorContains), std::string::npos) << parsed.error;
}

// The cases cover an unknown option, a baud that is not offered, a value missing at the end of the
// list, a sign or trailing characters on a count, a delay above the limit, a zero seed, a
// stale-after of two bytes, and malformed hex frames. They also cover readings with four or six
// fields, an empty field, a third field above 255, and a value above 65535 or below zero.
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
                      BadCase{"StaleFrameNotHex", {"--stale-frame", "96 zz"}, "--stale-frame"},
                      BadCase{"ReadingsFour", {"--readings", "1,2,3,4"}, "bad value \"1,2,3,4\" for --readings"},
                      BadCase{"ReadingsSix", {"--readings", "1,2,3,4,5,6"}, "--readings"},
                      BadCase{"ReadingsEmptyOne", {"--readings", "1,,3,4,5"}, "--readings"},
                      BadCase{"ReadingsDataQualityAboveAByte", {"--readings", "1,2,256,4,5"}, "--readings"},
                      BadCase{"ReadingsAboveSixteenBits", {"--readings", "65536,2,3,4,5"}, "--readings"},
                      BadCase{"ReadingsNegative", {"--readings", "-1,2,3,4,5"}, "--readings"},
                      BadCase{"ReadingsMissing", {"--readings"}, "missing value for --readings"}),
    [](const auto& p) { return std::string(p.param.name); });

// The state carries a 9,9,9,9,9 script that the command-line readings must replace. Two requests
// of code 0x95 then step through the two sets, read big-endian. Bytes 6 and 7 of the first answer
// give 1500, the first value of the first set. Bytes 13 and 14 of the second answer give 90, the
// fifth value of the second set.
TEST(SimCommandLine, TheReadingsOfTheCommandLineReplaceTheStatesAndTheSeedIsKept) {
  RadioState state = DefaultRadioState();
  state.production.readingScript = {{9, 9, 9, 9, 9}};
  const auto parsed = ParseSimCommandLine({"--readings", "1500,700,200,400,0", "--readings", "2200,800,250,500,90"});
  ASSERT_EQ(parsed.error, "");
  RadioModel model = StartingModel(parsed.options, state);
  EXPECT_EQ(model.State().production.readingScript, parsed.options.readings);
  // The same request is sent twice; .at(0) takes the first frame that Handle returns for it.
  const Bytes request = ShortFrame::Build(0x95, Bytes{0x00, 0x01});
  const Bytes first = model.Handle(request).at(0);
  const Bytes second = model.Handle(request).at(0);
  EXPECT_EQ((first[6] << 8 | first[7]), 1500);
  EXPECT_EQ((second[13] << 8 | second[14]), 90);

  // Without --readings the state's script stays; a seed makes the varying readings repeatable.
  EXPECT_EQ(StartingModel({}, state).State().production.readingScript, state.production.readingScript);
  // Two models built from the same seeded options and default state must answer five identical
  // requests identically, so the seed fixes whatever varies between answers.
  SimOptions seeded;
  seeded.seed = 42;
  RadioModel a = StartingModel(seeded, DefaultRadioState());
  RadioModel b = StartingModel(seeded, DefaultRadioState());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Handle(request), b.Handle(request));
}

// --help is reported even after a valid option. The usage text must mention the hang-up option and
// show the readings option with its five-field placeholder.
TEST(SimCommandLine, HelpWins) {
  EXPECT_TRUE(ParseSimCommandLine({"--drop", "1", "--help"}).showHelp);
  EXPECT_NE(std::string(SimUsage()).find("--hang-up-after"), std::string::npos);
  EXPECT_NE(std::string(SimUsage()).find("--readings F,S,Q,T,W"), std::string::npos);
}

}  // namespace
}  // namespace trainradio::sim
