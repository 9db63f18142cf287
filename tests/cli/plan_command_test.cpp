// `protest run --plan FILE`: exit statuses, the lines a person reads, the
// JSON Lines a program reads, and the record of the run.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/record_store.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "support/temp_dir.h"
#include "cli/cli_fixture.h"

namespace trainradio::cli {
namespace {

using nlohmann::json;

sim::RadioModel ScriptedRadio() {
  sim::RadioModel model;
  model.SetReadingScript({{1850, 742, 236, 480, 3}});
  return model;
}

// Each test gets its own temporary config directory, a password file in it and a started simulated
// radio whose requests are counted. Tests check that count to prove a refused command sent
// nothing.
class PlanCommandTest : public ::testing::Test {
 protected:
  // TRAINRADIO_CONFIG_DIR is set before the radio starts and before any CLI run, so the CLI reads
  // its settings from the temporary directory and writes its records there. The value 1 replaces
  // any value the environment already held.
  void SetUp() override {
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.path().c_str(), 1);
    std::ofstream(Path("pw")) << "4quart\n";
    // Only request events raise the count. Any other kind of traffic the log reports leaves it
    // unchanged.
    radio.SetTrafficLog([this](const sim::TrafficEvent& e) {
      if (e.kind == sim::TrafficEvent::Kind::kRequest) ++requests;
    });
    // ASSERT in SetUp ends the test before its body runs if the pseudo-terminal radio cannot
    // start.
    ASSERT_TRUE(radio.Start()) << radio.ErrorText();
  }
  // TearDown stops the radio first, then removes the variable so it cannot reach another test in
  // the same process.
  void TearDown() override {
    radio.Stop();
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
  }

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  // Always writes to the same plan.ini and replaces the previous plan. The three header lines take
  // the plan's first three lines, so the first line of `body` is the plan's fourth line.
  std::string Plan(const std::string& body) {
    const std::string path = Path("plan.ini");
    std::ofstream(path) << "[Plan]\nName=idle\nVersion=2\n" << body;
    return path;
  }
  // The words given go after `protest run`. The port, the password file and the subcommand are put
  // in front, so callers pass only what follows `run`.
  testing::CliRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", radio.SlavePath(), "--password-file", Path("pw"), "protest", "run"});
    return testing::RunCliCaptured(args);
  }

  // Declared before `radio`, so the directory exists before the radio is built and outlives it on
  // destruction.
  trainradio::testing::TempDir dir_{"trainradio-cli-plan"};
  sim::PtyRadio radio{ScriptedRadio()};
  // Atomic, so the test body can read the count that the traffic callback raises.
  std::atomic<int> requests{0};
};

// One verdict case: the extra [Limits] lines, the exit status expected and a line the human output
// must contain.
struct ExitCase {
  const char* name;
  const char* limits;
  int status;
  const char* verdictLine;
};
// gtest calls this to print the parameter in failure messages, instead of dumping raw bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name << ": " << c.limits; }

class PlanExit : public PlanCommandTest, public ::testing::WithParamInterface<ExitCase> {};

// Every case allows a margin of 5 and checks a scripted SupplyLevel of 742. Against 700..800 the
// value is 42 above the low limit, a pass. Against 740..800 it is only 2 above the low limit,
// which the case expects to be marginal, still exit 0. Against 743..800 it is below the low limit,
// which fails with exit 1.
TEST_P(PlanExit, TheVerdictDecidesTheExitStatus) {
  const testing::CliRun r = Run({"--plan", Plan(std::string("[Limits]\nMarginal=5\n") + GetParam().limits)});
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_NE(r.out.find(GetParam().verdictLine), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("机器编码: 0810001"), std::string::npos) << r.out;
}

// The name generator turns each case's name into the test suffix, for example
// Verdicts/PlanExit.TheVerdictDecidesTheExitStatus/Pass.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, PlanExit,
    ::testing::Values(ExitCase{"Pass", "SupplyLevel=700..800\n", 0, "判定: 通过 (pass)"},
                      ExitCase{"Marginal", "SupplyLevel=740..800\n", 0, "判定: 临界 (marginal)"},
                      ExitCase{"Fail", "SupplyLevel=743..800\n", 1, "判定: 不合格 (fail)"}),
    [](const ::testing::TestParamInfo<ExitCase>& param) { return std::string(param.param.name); });

// `700..` has no high limit, so only the low bound is printed inside the brackets.
TEST_F(PlanCommandTest, PrintsEveryStepAndMeasurementWithItsLimits) {
  const testing::CliRun r =
      Run({"--plan", Plan("[Limits]\nSupplyLevel=700..\n[Step1]\nKind=ReadMachine\n[Step2]\nKind=Readings\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("步骤1 ReadMachine：完成\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("步骤2 SupplyLevel=742 [700..] 通过\n"), std::string::npos) << r.out;
}

// The plan's header takes its first three lines and [Limits] is the fourth. The reversed range
// 9..1 is therefore on the fifth line and the unknown step kind on the seventh. Both problems are
// reported in one refusal with status 2, and the radio receives no request.
TEST_F(PlanCommandTest, APlanWithProblemsIsRefusedBeforeAnythingIsSent) {
  const testing::CliRun r = Run({"--plan", Plan("[Limits]\nSupplyLevel=9..1\n[Step1]\nKind=Nap\n")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("第 5 行：SupplyLevel=9..1：下限高于上限"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("第 7 行：Kind=Nap"), std::string::npos) << r.err;
  EXPECT_EQ(requests.load(), 0);
}

// Three usage errors: no --plan at all, a plan file that does not exist, and extra words after a
// valid plan. Each must exit 2. The count is checked once after all three runs, so none of them
// may have sent a request.
TEST_F(PlanCommandTest, UsageErrorsSendNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--plan", Path("missing.ini")}, {"--plan", Plan("[Limits]\nSupplyLevel=..\n"), "2x", "1", "3"}}) {
    const testing::CliRun r = Run(args);
    EXPECT_EQ(r.status, 2) << r.err;
  }
  EXPECT_EQ(requests.load(), 0);
}

// StandingWave=..2 makes the second measurement fail, so the run's verdict is fail and the exit
// status is 1. With --json, stdout must hold exactly two JSON lines, the radio object and then the
// summary.
TEST_F(PlanCommandTest, JsonGivesOneRadioAndOneSummaryObjectOnStdout) {
  const testing::CliRun r =
      Run({"--json", "--plan", Plan("[Limits]\nSupplyLevel=700..\nStandingWave=..2\n")});
  EXPECT_EQ(r.status, 1) << r.err;
  std::istringstream lines(r.out);
  std::string radioLine, summaryLine, extra;
  ASSERT_TRUE(std::getline(lines, radioLine));
  ASSERT_TRUE(std::getline(lines, summaryLine));
  EXPECT_FALSE(std::getline(lines, extra)) << "stdout holds only the two objects: " << r.out;
  const json radioObject = json::parse(radioLine);
  EXPECT_EQ(radioObject["schema"], 1);
  EXPECT_EQ(radioObject["type"], "radio");
  EXPECT_EQ(radioObject["port"], radio.SlavePath());
  EXPECT_TRUE(radioObject["adapter"].is_null());
  EXPECT_EQ(radioObject["machine_code"], "0810001");
  EXPECT_EQ(radioObject["operation"], "protest run");
  EXPECT_EQ(radioObject["result"], "failed");
  EXPECT_EQ(radioObject["verdict"], "fail");
  EXPECT_EQ(radioObject["plan"]["name"], "idle");
  EXPECT_EQ(radioObject["plan"]["version"], "2");
  // Only the length is checked: a SHA-256 digest written as hex has 64 characters.
  EXPECT_EQ(radioObject["plan"]["sha256"].get<std::string>().size(), 64u);
  ASSERT_EQ(radioObject["measurements"].size(), 2u);
  const json& supply = radioObject["measurements"][0];
  // The plan has no [Step] sections, yet the test expects the measurements to be reported under
  // step 2.
  EXPECT_EQ(supply["step"], 2);
  EXPECT_EQ(supply["name"], "SupplyLevel");
  EXPECT_EQ(supply["value"], 742);
  EXPECT_EQ(supply["low"], 700);
  EXPECT_TRUE(supply["high"].is_null());
  EXPECT_FALSE(supply.contains("unit")) << "the radio's readings have no unit";
  EXPECT_EQ(supply["verdict"], "pass");
  EXPECT_EQ(radioObject["measurements"][1]["verdict"], "fail");
  EXPECT_TRUE(radioObject["seconds"].is_number());

  const json summary = json::parse(summaryLine);
  // The summary is compared as a whole object. The object's own `seconds` is copied into the
  // expected value because the run's time varies.
  EXPECT_EQ(summary, (json{{"schema", 1}, {"type", "summary"}, {"radios", 1}, {"ok", 0}, {"failed", 1},
                           {"seconds", summary["seconds"]}}));
  // Progress and the verdict for a person stay on stderr.
  EXPECT_NE(r.err.find("监测参数读取成功"), std::string::npos) << r.err;
}

// The record store is opened at records.sqlite3 inside the config directory, where the CLI wrote
// it because of TRAINRADIO_CONFIG_DIR. The bench is only checked to be non-empty, because this
// plan sets no bench.
TEST_F(PlanCommandTest, TheRunIsRecordedWithTheBenchAndThePort) {
  const testing::CliRun r = Run({"--plan", Plan("[Limits]\nSupplyLevel=700..\n")});
  ASSERT_EQ(r.status, 0) << r.err;
  records::StoreConfig config;
  config.sqlitePath = Path("records.sqlite3");
  const auto store = records::MakeRecordStore(config);
  std::vector<records::PlanRunEntry> runs;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].port, radio.SlavePath());
  EXPECT_EQ(runs[0].machineCode, "0810001");
  EXPECT_EQ(runs[0].planName, "idle");
  EXPECT_FALSE(runs[0].bench.empty());
}

}  // namespace
}  // namespace trainradio::cli
