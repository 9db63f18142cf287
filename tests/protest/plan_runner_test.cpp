// A test plan carried out on the simulated radio: limits, samples, retries,
// stopping, the transmitter at the end, and the record of the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plans/plan_parser.h"
#include "protest/machine_types.h"
#include "protest/operation_rig.h"
#include "protest/plan_runner.h"
#include "protest/protest_operations.h"
#include "records/store_fixture.h"
#include "support/temp_dir.h"

namespace trainradio::protest {
namespace {

using plans::Verdict;
using testing::OperationRig;

// Parses the plan text and reports each parse problem as its own test failure, so a slip in a
// test's plan shows up as readable text. When parsing yields no plan, an empty default Plan is
// returned and run instead.
plans::Plan PlanOf(const std::string& text) {
  const plans::ParsedPlan parsed = plans::ParsePlan(text);
  for (const plans::PlanProblem& p : parsed.problems) ADD_FAILURE() << plans::ProblemText(p);
  return parsed.plan.value_or(plans::Plan{});
}

// Holds one OperationRig whose simulated radio and link every Run in a test shares. Writes and
// code counts therefore add up across runs unless a test clears rig.link.writes itself.
class PlanRunnerTest : public ::testing::Test {
 protected:
  // Runs `text` on the rig's radio to its end.
  PlanRunResult Run(const std::string& text, PlanRunSettings settings = {}) {
    // The test channel is always set here, overriding whatever the caller passed, so every run
    // switches with the start channel.
    settings.testChannel = StartTestChannel();
    PlanRunner runner(rig.context, PlanOf(text), settings,
                      {.stepStarted = {},
                       .stepEnded =
                           [this](const plans::Step& step, const std::string& problem) {
                             // Each ended step is logged as its name. When the step reports a
                             // problem, that text is appended after the separator; steps without a
                             // problem log the bare name.
                             ended.push_back(StepName(step) + (problem.empty() ? "" : "：" + problem));
                           },
                       .measured = {}});
    std::optional<PlanRunResult> result;
    EXPECT_TRUE(runner.Start([&](PlanRunResult r) { result = std::move(r); }));
    // RunUntil drives the rig's clock and queued events until the completion callback has stored a
    // result. If the run never ends, value_or below returns a default result, so the remaining
    // expectations fail instead of reading an empty optional.
    rig.RunUntil([&] { return result.has_value(); });
    EXPECT_TRUE(result.has_value()) << "the run never ended";
    return result.value_or(PlanRunResult{});
  }
  // Replaces the model's scripted reading sets. As the tests below show, the first value of a set
  // is read as FieldStrengthVoltage and the second as SupplyLevel.
  void Readings(std::vector<sim::ReadingSet> sets) { rig.link.model.SetReadingScript(std::move(sets)); }
  // Counts the frames carrying `code` among all writes made since the rig was built or its writes
  // were last cleared.
  std::size_t Count(std::uint8_t code) const {
    const std::vector<std::uint8_t> codes = rig.Codes();
    return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
  }

  OperationRig rig;
  std::vector<std::string> ended;
};

constexpr const char* kHead = "[Plan]\nName=t\nVersion=1\n";

// --- one reading against its limits ------------------------------------------------------

struct LimitCase {
  // Used as the gtest instance name.
  const char* name;
  // Either end may be left empty for an open limit, as in "700.." or "..".
  const char* limits;   // SupplyLevel=...
  // Placed second in the scripted reading set, where SupplyLevel is read.
  std::uint16_t supply;
  // Expected both for the single measurement and for the whole run.
  Verdict verdict;
};
// Lets gtest print a failing case as its name, limit text and value rather than as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name << ": SupplyLevel=" << c.limits << " value " << c.supply;
}

class ReadingAgainstLimits : public PlanRunnerTest, public ::testing::WithParamInterface<LimitCase> {};

// The plan has no steps and only plan-wide limits, so the one scripted set is read once. Only
// SupplyLevel, the one quantity given a limit, becomes a measurement.
TEST_P(ReadingAgainstLimits, IsJudgedAndDecidesTheRadio) {
  const LimitCase& c = GetParam();
  Readings({{1800, c.supply, 220, 500, 3}});
  // With Marginal=10 and 700..800, a value on either limit is marginal, and so is 709 just above
  // the low limit. 711 already passes, while 699 and 801 fall outside and fail.
  const PlanRunResult r = Run(std::string(kHead) + "[Limits]\nMarginal=10\nSupplyLevel=" + c.limits + "\n");
  ASSERT_EQ(r.measurements.size(), 1u);
  EXPECT_EQ(r.measurements[0].name, "SupplyLevel");
  EXPECT_EQ(r.measurements[0].value, c.supply);
  EXPECT_EQ(r.measurements[0].verdict, c.verdict);
  EXPECT_EQ(r.verdict, c.verdict);
  EXPECT_TRUE(r.error.empty()) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ReadingAgainstLimits,
    ::testing::Values(LimitCase{"Inside", "700..800", 750, Verdict::kPass},
                      LimitCase{"AtLow", "700..800", 700, Verdict::kMarginal},
                      LimitCase{"AtHigh", "700..800", 800, Verdict::kMarginal},
                      LimitCase{"InMarginalBand", "700..800", 709, Verdict::kMarginal},
                      LimitCase{"JustPastMarginalBand", "700..800", 711, Verdict::kPass},
                      LimitCase{"BelowLow", "700..800", 699, Verdict::kFail},
                      LimitCase{"AboveHigh", "700..800", 801, Verdict::kFail},
                      LimitCase{"OpenHighAbove", "700..", 5000, Verdict::kPass},
                      LimitCase{"OpenLowBelow", "..800", 801, Verdict::kFail},
                      LimitCase{"BothOpen", "..", 0, Verdict::kPass}),
    [](const ::testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

// --- plans of their own -------------------------------------------------------------------

TEST_F(PlanRunnerTest, APlanWithoutStepsReadsTheMachineAndTheReadingsOnce) {
  // Sets the number the simulated radio reports as its machine code. The result must carry it back
  // as the text "2410042".
  rig.link.model.MutableState().production.machineCode = 2410042;
  Readings({{1800, 750, 220, 500, 3}});
  const PlanRunResult r =
      Run(std::string(kHead) + "[Limits]\nFieldStrengthVoltage=1500..2200\nStandingWave=..10\n");
  // Even with no steps, the runner sends two requests: a machine read first, then one readings
  // request.
  EXPECT_EQ(rig.Codes(), (std::vector<std::uint8_t>{0x99, 0x95}));
  EXPECT_EQ(r.machineCode, "2410042");
  ASSERT_EQ(r.measurements.size(), 2u);
  EXPECT_EQ(r.measurements[0].name, "FieldStrengthVoltage");
  // The implied machine read counts as step 1, so the readings taken after it are recorded under
  // step 2.
  EXPECT_EQ(r.measurements[0].step, 2);
  EXPECT_EQ(r.measurements[1].name, "StandingWave");
  EXPECT_EQ(r.verdict, Verdict::kPass);
  EXPECT_EQ(r.planName, "t");
  // 64 characters is the length of a 256-bit digest written in hex.
  EXPECT_EQ(r.planSha256.size(), 64u);
}

struct JudgeCase {
  const char* judge;
  // Expected measurement values, in the order the runner records them.
  std::vector<double> values;
};
void PrintTo(const JudgeCase& c, std::ostream* os) { *os << "Judge=" << c.judge; }

class JudgeModes : public PlanRunnerTest, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(JudgeModes, SamplesAreJudgedAsTheStepSays) {
  // Sorted, the four supplies are 700, 740, 760, 900. Median gives (740 + 760) / 2 = 750 and mean
  // gives 3100 / 4 = 775, while "each" keeps all four in the order taken.
  Readings({{0, 700, 0, 0, 0}, {0, 900, 0, 0, 0}, {0, 740, 0, 0, 0}, {0, 760, 0, 0, 0}});
  const PlanRunResult r = Run(std::string(kHead) + "[Limits]\nSupplyLevel=600..800\n[Step1]\nKind=Readings\nSamples=4\nJudge=" +
                              GetParam().judge + "\n");
  // Every judge mode sends one readings request per sample; the modes differ only in how the
  // samples are reduced.
  EXPECT_EQ(Count(0x95), 4u);
  std::vector<double> values;
  for (const PlanMeasurement& m : r.measurements) values.push_back(m.value);
  EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Judge, JudgeModes,
                         ::testing::Values(JudgeCase{"each", {700, 900, 740, 760}}, JudgeCase{"mean", {775}},
                                           JudgeCase{"median", {750}}),
                         [](const ::testing::TestParamInfo<JudgeCase>& param) { return std::string(param.param.judge); });

TEST_F(PlanRunnerTest, EachSampleIsMeasuredWithAllItsReadingsInTheOrderTaken) {
  Readings({{1600, 700, 0, 0, 0}, {1700, 710, 0, 0, 0}});
  const PlanRunResult r = Run(std::string(kHead) +
                              "[Limits]\nFieldStrengthVoltage=1500..\nSupplyLevel=600..\n[Step1]\nKind=Readings\nSamples=2\n");
  std::vector<std::string> taken;
  for (const PlanMeasurement& m : r.measurements) taken.push_back(m.name + "=" + std::to_string(static_cast<int>(m.value)));
  EXPECT_EQ(taken, (std::vector<std::string>{"FieldStrengthVoltage=1600", "SupplyLevel=700", "FieldStrengthVoltage=1700",
                                             "SupplyLevel=710"}));
}

TEST_F(PlanRunnerTest, AStepLimitOverridesThePlansForThatStepOnly) {
  // 690 passes step 1's own limit of 680.. but fails the plan's 700.. in step 2. One failing
  // measurement is enough to fail the whole run.
  Readings({{0, 690, 0, 0, 0}});
  const PlanRunResult r = Run(std::string(kHead) +
                              "[Limits]\nSupplyLevel=700..\n[Step1]\nKind=Readings\nSupplyLevel=680..\n"
                              "[Step2]\nKind=Readings\n");
  ASSERT_EQ(r.measurements.size(), 2u);
  EXPECT_EQ(r.measurements[0].verdict, Verdict::kPass);
  // The recorded limits are the step's own, not the plan's.
  EXPECT_EQ(r.measurements[0].limits.low, 680);
  EXPECT_EQ(r.measurements[1].verdict, Verdict::kFail);
  EXPECT_EQ(r.verdict, Verdict::kFail);
}

TEST_F(PlanRunnerTest, ARetriedStepThatIsAnsweredTheSecondTimeIsCarriedOut) {
  // The link leaves the first request unanswered, so the step's single retry is the one that gets
  // an answer.
  rig.link.silent = 1;
  const PlanRunResult r = Run(std::string(kHead) + "[Step1]\nKind=ReadMachine\nRetries=1\n");
  EXPECT_EQ(Count(0x99), 2u);
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.verdict, Verdict::kPass);
  EXPECT_TRUE(r.machineCode.has_value());
}

TEST_F(PlanRunnerTest, AStepThatIsNeverAnsweredFailsTheRadioNamingTheStep) {
  // Three unanswered requests use up the first try and both retries. The error then names the
  // step's number and kind, followed by the operation failure text.
  rig.link.silent = 3;
  const PlanRunResult r =
      Run(std::string(kHead) + "[Step1]\nKind=ReadMachine\nRetries=2\n[Step2]\nKind=FieldStrength\nLevel=first\n");
  EXPECT_EQ(Count(0x99), 3u);
  EXPECT_EQ(Count(0xA0), 0u) << "StopOnFail=yes by default";
  EXPECT_EQ(r.verdict, Verdict::kFail);
  EXPECT_EQ(r.error, std::string("步骤1 ReadMachine：") + kOperationFailedText);
  EXPECT_FALSE(r.machineCode.has_value());
}

TEST_F(PlanRunnerTest, StopOnFailDecidesWhetherTheStepsBehindAFailureRun) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "StopOnFail=yes" : "StopOnFail=no");
    // Both settings run on one rig, so each pass clears the writes and sets the reading script
    // again. A supply of 100 fails the step's 700.. limit.
    rig.link.writes.clear();
    Readings({{0, 100, 0, 0, 0}});
    const PlanRunResult r = Run(std::string(kHead) + "[Step1]\nKind=Readings\nSupplyLevel=700..\nStopOnFail=" +
                                (stop ? "yes" : "no") + "\n[Step2]\nKind=SqThreshold\nSet=default\n");
    // With StopOnFail=no, the SqThreshold step behind the failure still sends its one request;
    // with yes it sends none.
    EXPECT_EQ(Count(0xA4), stop ? 0u : 1u);
    EXPECT_EQ(r.verdict, Verdict::kFail);
    // A failed measurement only sets the verdict; error stays empty because every step was carried
    // out.
    EXPECT_TRUE(r.error.empty()) << "a failed measurement is no communication failure";
  }
}

TEST_F(PlanRunnerTest, TheTransmitterIsSwitchedOffAfterAFailedStep) {
  // Step 2 fails and stops the plan before step 3 runs. The runner itself still sends the digital2
  // off frame, the same frame step 3 would have sent.
  Readings({{0, 100, 0, 0, 0}});
  const PlanRunResult r = Run(std::string(kHead) +
                              "[Step1]\nKind=Transmitter\nMode=digital2\nOn=yes\n"
                              "[Step2]\nKind=Readings\nSupplyLevel=700..\n"
                              "[Step3]\nKind=Transmitter\nMode=digital2\nOn=no\n");
  const std::vector<std::uint8_t> codes = rig.Codes();
  ASSERT_EQ(codes, (std::vector<std::uint8_t>{0x97, 0x95, 0x97}));
  EXPECT_EQ(rig.link.writes.back(), ShortFrame::Build(code::kTransmitTest, TransmitPayload(TransmitMode::kDigital2, false)));
  EXPECT_EQ(r.verdict, Verdict::kFail);
  // An off request that goes through leaves no transmitter note.
  EXPECT_TRUE(r.transmitterNote.empty());
}

TEST_F(PlanRunnerTest, ATransmitterSwitchedOffByThePlanIsNotSwitchedOffAgain) {
  const PlanRunResult r = Run(std::string(kHead) +
                              "[Step1]\nKind=Transmitter\nMode=analog\nOn=yes\n"
                              "[Step2]\nKind=Transmitter\nMode=analog\nOn=no\n");
  // The plan's own off step is the last transmitter request; the runner adds no further one.
  EXPECT_EQ(Count(0x97), 2u);
  EXPECT_EQ(r.verdict, Verdict::kPass);
}

TEST_F(PlanRunnerTest, APortLostOnAirIsSaidAndFailsTheRadio) {
  // The readings request after the transmitter is never answered: the adapter is pulled.
  rig.link.model.SetReadingScript({{0, 750, 0, 0, 0}});
  // The stepStarted hook pulls the link as step 2 begins, before its first request goes out.
  PlanRunner runner(rig.context,
                    PlanOf(std::string(kHead) + "[Step1]\nKind=Transmitter\nMode=digital1\nOn=yes\n"
                                                "[Step2]\nKind=Readings\nSupplyLevel=700..\nRetries=3\n"),
                    {.testChannel = StartTestChannel()},
                    {.stepStarted =
                         [&](const plans::Step& step, int) {
                           if (step.number == 2) {
                             rig.link.Lose("设备已拔出");
                           }
                         },
                     .stepEnded = {},
                     .measured = {}});
  std::optional<PlanRunResult> result;
  ASSERT_TRUE(runner.Start([&](PlanRunResult r) { result = std::move(r); }));
  rig.RunUntil([&] { return result.has_value(); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->verdict, Verdict::kFail);
  // rfind with position 0 checks that the error starts with step 2's prefix.
  EXPECT_EQ(result->error.rfind("步骤2 Readings：", 0), 0u) << result->error;
  // The note records that the transmitter was on when the port was lost.
  EXPECT_EQ(result->transmitterNote, kTransmitterLostText);
  // Not a single readings request goes out, despite Retries=3.
  EXPECT_EQ(Count(0x95), 0u);
}

TEST_F(PlanRunnerTest, ARadioOfAnotherTypeFailsTheReadMachineStep) {
  // The radio reports the code of MachineTypes()[4]. A plan Type is checked against that index, so
  // Type=4 matches and Type=5 does not.
  rig.link.model.MutableState().production.machineType = MachineTypes()[4].code;
  // Both runs share the rig, so the counts after the loop cover both of them.
  for (const int type : {4, 5}) {
    SCOPED_TRACE(type);
    const PlanRunResult r = Run(std::string(kHead) + "Type=" + std::to_string(type) +
                                "\n[Step1]\nKind=ReadMachine\nRetries=3\n[Step2]\nKind=SqThreshold\nSet=present\n");
    if (type == 4) {
      EXPECT_EQ(r.verdict, Verdict::kPass) << r.error;
      continue;
    }
    EXPECT_EQ(r.verdict, Verdict::kFail);
    EXPECT_NE(r.error.find("机型不符"), std::string::npos) << r.error;
    // The mismatch error quotes the plan's type number, 5.
    EXPECT_NE(r.error.find("第 5 项"), std::string::npos) << r.error;
  }
  // The wrong type is not asked again, and the plan stops there.
  EXPECT_EQ(Count(0x99), 2u);
  // Only the run whose type matched went on to step 2's squelch request.
  EXPECT_EQ(Count(0xA4), 1u);
}

TEST_F(PlanRunnerTest, AParameterFileThatCannotBeReadSendsNothing) {
  // The temp directory exists but none.ini is never created. Reading the file fails before any
  // frame is built, and Retries=2 sends nothing either.
  trainradio::testing::TempDir dir("plan-runner");
  const PlanRunResult r =
      Run(std::string(kHead) + "[Step1]\nKind=WriteParameters\nFile=" + dir.path() + "/none.ini\nRetries=2\n");
  EXPECT_TRUE(rig.link.writes.empty());
  EXPECT_EQ(r.verdict, Verdict::kFail);
  EXPECT_EQ(r.error.rfind("步骤1 WriteParameters：", 0), 0u) << r.error;
}

TEST_F(PlanRunnerTest, InitMachineTypeWithoutRecordsIsRefusedWithoutSending) {
  // The settings give no store, and the step is refused before any frame is sent.
  const PlanRunResult r = Run(std::string(kHead) + "[Step1]\nKind=InitMachineType\nYear=24\nBatch=1\nType=2\n");
  EXPECT_TRUE(rig.link.writes.empty());
  EXPECT_EQ(r.verdict, Verdict::kFail);
}

// --- the run in the records, on both backends ---------------------------------------------

class PlanRunRecords : public records::testing::StoreTest {
 protected:
  // PlanRunRecords derives from StoreTest rather than PlanRunnerTest, so it holds its own rig.
  OperationRig rig;
};

TEST_P(PlanRunRecords, EveryRunIsOneRecordWithItsMeasurementsAndTheIssuedCode) {
  // Opens a store on the instance's backend. The bench and operator names given here must come
  // back in the stored run.
  std::unique_ptr<records::RecordStore> store = Store("bench-7", "li");
  trainradio::testing::TempDir dir("plan-records");
  // Two samples against 700..800 with Marginal=5: 705 lies within 5 of the low limit and is
  // marginal, and 650 fails. StopOnFail=no keeps both, and the run fails.
  rig.link.model.SetReadingScript({{1800, 705, 220, 500, 3}, {1800, 650, 220, 500, 3}});
  // Year "24" and batch "3" become the first three digits, "243", of the code that InitMachineType
  // issues.
  PlanRunSettings settings{.year = "24", .batch = "3", .typeIndex = 2, .testChannel = StartTestChannel(),
                           .store = store.get(), .serialNumberFilePath = dir.path() + "/ProTestSerial.ini",
                           .port = "/dev/ttyUSB3", .slot = ""};
  PlanRunner runner(rig.context,
                    PlanOf(std::string(kHead) + "[Limits]\nSupplyLevel=700..800\nMarginal=5\n"
                                                "[Step1]\nKind=InitMachineType\n"
                                                "[Step2]\nKind=Readings\nSamples=2\nStopOnFail=no\n"),
                    settings);
  std::optional<PlanRunResult> result;
  ASSERT_TRUE(runner.Start([&](PlanRunResult r) { result = std::move(r); }));
  rig.RunUntil([&] { return result.has_value(); });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->recordProblem.empty()) << result->recordProblem;
  ASSERT_TRUE(result->machineCode);
  EXPECT_EQ(result->machineCode->substr(0, 3), "243");
  // The code written into the radio, turned into text, equals the code the result reports.
  EXPECT_EQ(protest::MachineCodeText(rig.link.model.State().production.machineCode), *result->machineCode);

  std::vector<records::PlanRunEntry> runs;
  // An empty filter is used, and exactly one run must be stored for the whole plan.
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_EQ(runs.size(), 1u);
  const records::PlanRunEntry& run = runs[0];
  EXPECT_EQ(run.machineCode, result->machineCode);
  EXPECT_EQ(run.bench, "bench-7");
  EXPECT_EQ(run.operatorName, "li");
  EXPECT_EQ(run.port, "/dev/ttyUSB3");
  EXPECT_EQ(run.planSha256, result->planSha256);
  EXPECT_EQ(run.verdict, records::Verdict::kFail);
  // Only the two SupplyLevel samples are measurements; InitMachineType adds none. Each measurement
  // keeps its step kind and limits.
  ASSERT_EQ(run.measurements.size(), 2u);
  EXPECT_EQ(run.measurements[0].value, 705);
  EXPECT_EQ(run.measurements[0].verdict, records::Verdict::kMarginal);
  EXPECT_EQ(run.measurements[1].verdict, records::Verdict::kFail);
  EXPECT_EQ(run.measurements[1].stepKind, "Readings");
  EXPECT_EQ(run.measurements[1].low, 700);
  EXPECT_EQ(run.measurements[1].high, 800);
}

// Every record test runs once per backend, with the instance named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, PlanRunRecords,
                         ::testing::Values(records::testing::Backend::kSqlite, records::testing::Backend::kPostgres),
                         records::testing::BackendName);

}  // namespace
}  // namespace trainradio::protest
