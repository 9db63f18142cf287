/*
 * Checks ParsePlan, ReadPlanFile, StepsToRun, PlanSha256, ParameterFilePath and ProblemText
 * against plan texts built in memory, temporary files and the shipped examples. A text yields one
 * of two results. It is either a Plan, with its limits, its steps and the hash of its raw bytes,
 * or no plan and a list of problems, each with a line number (0 for the whole file) and a message.
 * The parameterised BadPlanTest holds one case per kind of refusal. It expects every problem, not
 * just the first, in ascending line order, as every case with several problems lists them.
 * StepsToRun turns a plan into the steps actually run, and adds two default steps when the plan
 * lists none.
 */
#include "plans/plan_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace trainradio::plans {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// With this option Type=23 is refused and Type=22 accepted, as the TypeBeyondTheList and full-plan
// cases show.
constexpr ParseOptions kTwentyThreeTypes{23};

// Every section and every kind of step with each of its keys, written as a
// person might: other cases, blanks, comments, CR LF, a byte-order mark.
constexpr const char* kFullPlan =
    "\xEF\xBB\xBF; factory test of the handheld\r\n"
    "[Plan]\r\n"
    "Name = 出厂检验 A\r\n"
    "version=2.1\r\n"
    "Type=4\r\n"
    "\r\n"
    "[Limits]\r\n"
    "FieldStrengthVoltage=1500..2200\r\n"
    "supplylevel=700..\r\n"
    "StandingWave=..200\r\n"
    "Marginal=5%\r\n"
    "# steps\r\n"
    "[Step1]\r\n"
    "Kind=ReadMachine\r\n"
    "[Step2]\r\n"
    "Kind=WriteParameters\r\n"
    "File=calibration/A 型.ini\r\n"
    "Retries=2\r\n"
    "[step3]\r\n"
    "Kind=SwitchPoint\r\n"
    "Point=TEST\r\n"
    "[Step4]\r\n"
    "Kind=Readings\r\n"
    "Samples=5\r\n"
    "Judge=median\r\n"
    "SupplyLevel=720..800\r\n"
    "DataQuality=..\r\n"
    "StopOnFail=no\r\n"
    "[Step5]\r\n"
    "Kind=Transmitter\r\n"
    "Mode=analog\r\n"
    "On=yes\r\n"
    "[Step6]\r\n"
    "Kind=FieldStrength\r\n"
    "Level=fifth\r\n"
    "[Step7]\r\n"
    "Kind=SqThreshold\r\n"
    "Set=default\r\n"
    "[Step8]\r\n"
    "Kind=InitMachineType\r\n"
    "Year=26\r\n"
    "Batch=3\r\n"
    "Type=22\r\n"
    "[Step9]\r\n"
    "Kind=InitMachineType\r\n";

TEST(PlanParserTest, AFullPlanBecomesItsStepsWithEveryKeyRead) {
  // The text starts with a byte-order mark and has CR LF endings, mixed-case keys and section
  // names, blank lines and both comment signs, yet none of it may raise a problem.
  const ParsedPlan parsed = ParsePlan(kFullPlan, kTwentyThreeTypes);
  // The streamed message is evaluated only when the assertion fails, so front() is never reached
  // on an empty list.
  ASSERT_TRUE(parsed.problems.empty()) << ProblemText(parsed.problems.front());
  ASSERT_TRUE(parsed.plan);
  const Plan& plan = *parsed.plan;
  EXPECT_EQ(plan.name, "出厂检验 A");
  EXPECT_EQ(plan.version, "2.1");
  EXPECT_EQ(plan.typeIndex, 4);
  // "5%" with a percent sign reads as 5.0, just as the bare "2.5" does in the idle-plan test.
  EXPECT_EQ(plan.marginalPercent, 5.0);
  // limits is indexed by Reading: here index 0 is FieldStrengthVoltage, 1 SupplyLevel and 4
  // StandingWave. An open end such as "700.." becomes nullopt, and a reading absent from [Limits]
  // is nullopt as a whole.
  EXPECT_EQ(plan.limits[0], (Limits{1500, 2200}));
  EXPECT_EQ(plan.limits[1], (Limits{700, std::nullopt}));
  EXPECT_EQ(plan.limits[2], std::nullopt);
  EXPECT_EQ(plan.limits[4], (Limits{std::nullopt, 200}));
  // The hash covers the whole text as given, including the byte-order mark and the CR LF endings.
  EXPECT_EQ(plan.sha256, PlanSha256(kFullPlan));

  ASSERT_EQ(plan.steps.size(), 9u);
  // Steps are numbered from 1 in file order, and the lower-case [step3] counts like the others.
  for (std::size_t i = 0; i < plan.steps.size(); ++i) EXPECT_EQ(plan.steps[i].number, static_cast<int>(i) + 1);
  EXPECT_EQ(plan.steps[0].kind(), StepKind::kReadMachine);
  EXPECT_EQ(plan.steps[0].line, 13);
  EXPECT_EQ(std::get<WriteParametersStep>(plan.steps[1].action).file, "calibration/A 型.ini");
  EXPECT_EQ(plan.steps[1].retries, 2);
  // A step without StopOnFail stops on failure, and one without Retries gets 0, as step 4 also
  // shows.
  EXPECT_TRUE(plan.steps[1].stopOnFail);
  EXPECT_EQ(std::get<SwitchPointStep>(plan.steps[2].action).point, BandPoint::kTest);

  const auto& readings = std::get<ReadingsStep>(plan.steps[3].action);
  EXPECT_EQ(readings.samples, 5);
  EXPECT_EQ(readings.judge, Judge::kMedian);
  // A Readings step inherits the plan's Marginal and takes each reading's limits from [Limits]
  // unless it names that reading itself.
  EXPECT_EQ(readings.marginalPercent, 5.0);
  EXPECT_EQ(readings.limits[0], (Limits{1500, 2200}));            // from [Limits]
  EXPECT_EQ(readings.limits[1], (Limits{720, 800}));              // the step's own
  // "DataQuality=.." leaves both ends open: the reading is taken and reported but can never fail.
  EXPECT_EQ(readings.limits[2], (Limits{std::nullopt, std::nullopt}));  // measured, not judged
  EXPECT_EQ(readings.limits[3], std::nullopt);                    // not measured
  EXPECT_FALSE(plan.steps[3].stopOnFail);
  EXPECT_EQ(plan.steps[3].retries, 0);

  const auto& transmitter = std::get<TransmitterStep>(plan.steps[4].action);
  EXPECT_EQ(transmitter.mode, TransmitMode::kAnalog);
  EXPECT_TRUE(transmitter.on);
  EXPECT_EQ(std::get<FieldStrengthStep>(plan.steps[5].action).level, FieldStrengthLevel::kFifth);
  EXPECT_EQ(std::get<SqThresholdStep>(plan.steps[6].action).set, SqSet::kDefault);
  const auto& init = std::get<InitMachineTypeStep>(plan.steps[7].action);
  EXPECT_EQ(init.year, "26");
  EXPECT_EQ(init.batch, "3");
  EXPECT_EQ(init.typeIndex, 22);
  const auto& bare = std::get<InitMachineTypeStep>(plan.steps[8].action);
  // An InitMachineType step with no keys leaves year, batch and type unset rather than giving them
  // defaults.
  EXPECT_FALSE(bare.year || bare.batch || bare.typeIndex);
}

TEST(PlanParserTest, APlanWithoutStepsReadsTheMachineAndTheReadingsOnceAgainstItsLimits) {
  // Marginal=2.5 has no percent sign and is still read as a percentage.
  const ParsedPlan parsed = ParsePlan("[Plan]\nName=idle\nVersion=1\n[Limits]\nSqThreshold=400..500\nMarginal=2.5\n");
  ASSERT_TRUE(parsed.plan) << ProblemText(parsed.problems.front());
  EXPECT_TRUE(parsed.plan->steps.empty());
  // For a plan with no steps, StepsToRun supplies a ReadMachine step and a single-sample Readings
  // step judged each, numbered 1 and 2. The Readings step carries the plan's marginal and all its
  // limits.
  const std::vector<Step> steps = StepsToRun(*parsed.plan);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].number, 1);
  EXPECT_EQ(steps[0].kind(), StepKind::kReadMachine);
  EXPECT_EQ(steps[1].number, 2);
  const auto& readings = std::get<ReadingsStep>(steps[1].action);
  EXPECT_EQ(readings.samples, 1);
  EXPECT_EQ(readings.judge, Judge::kEach);
  EXPECT_EQ(readings.marginalPercent, 2.5);
  EXPECT_EQ(readings.limits, parsed.plan->limits);
}

TEST(PlanParserTest, TheHashIsTheSha256OfTheFilesBytesAsTheyAre) {
  // The known SHA-256 digest of "abc", as lowercase hex.
  EXPECT_EQ(PlanSha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string lf = "[Plan]\nName=a\nVersion=1\n[Limits]\nSupplyLevel=1..2\n";
  // The same plan as lf but with CR LF line endings; both must parse before their hashes are
  // compared.
  std::string crlf = "[Plan]\r\nName=a\r\nVersion=1\r\n[Limits]\r\nSupplyLevel=1..2\r\n";
  ASSERT_TRUE(ParsePlan(lf).plan);
  ASSERT_TRUE(ParsePlan(crlf).plan);
  // The same plan in other bytes is another file: its hash differs.
  EXPECT_NE(ParsePlan(lf).plan->sha256, ParsePlan(crlf).plan->sha256);
}

struct BadPlanCase {
  const char* name;
  std::string text;
  // The test compares each expected line exactly and each text only as a substring, so a case
  // gives just the part of the message it cares about.
  std::vector<PlanProblem> problems;  // line and a part of the text
};
// Lets gtest print a case by its name instead of dumping its fields.
void PrintTo(const BadPlanCase& c, std::ostream* os) { *os << c.name; }

// These three lines make a valid [Plan] section, but alone they are refused, since a plan needs
// steps or [Limits].
const std::string kHead = "[Plan]\nName=p\nVersion=1\n";  // lines 1-3
// Appended to kHead this gives a complete valid plan, so each bad case adds one fault and the
// table's line numbers count on from 6.
const std::string kLimits = "[Limits]\nSupplyLevel=700..\n";  // lines 4-5 after kHead

class BadPlanTest : public ::testing::TestWithParam<BadPlanCase> {};

TEST_P(BadPlanTest, IsRefusedWithEveryProblemNamedAtItsLine) {
  const ParsedPlan parsed = ParsePlan(GetParam().text, kTwentyThreeTypes);
  // Any problem means no plan at all, not a partial one.
  EXPECT_FALSE(parsed.plan);
  // On a count mismatch, the failure message lists every problem the parser did find.
  ASSERT_EQ(parsed.problems.size(), GetParam().problems.size()) << [&] {
    std::string all;
    for (const PlanProblem& p : parsed.problems) all += ProblemText(p) + "\n";
    return all;
  }();
  for (std::size_t i = 0; i < parsed.problems.size(); ++i) {
    EXPECT_EQ(parsed.problems[i].line, GetParam().problems[i].line) << parsed.problems[i].text;
    EXPECT_THAT(parsed.problems[i].text, HasSubstr(GetParam().problems[i].text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPlanTest,
    ::testing::ValuesIn(std::vector<BadPlanCase>{
        {"NoPlanSection", kLimits, {{0, "没有 [Plan] 节"}}},
        {"NoStepsAndNoLimits", kHead, {{0, "既没有步骤也没有 [Limits]"}}},
        {"MissingName", "[Plan]\nVersion=1\n" + kLimits, {{1, "[Plan] 缺少 Name="}}},
        {"EmptyVersion", "[Plan]\nName=p\nVersion=\n" + kLimits, {{3, "Version= 不能为空"}}},
        {"UnknownPlanKey", kHead + "Author=wang\n" + kLimits, {{4, "[Plan] 没有键 Author"}}},
        {"TypeBeyondTheList", "[Plan]\nName=p\nVersion=1\nType=23\n" + kLimits, {{4, "Type=23 不是 0 到 22"}}},
        {"UnknownSection", kHead + kLimits + "[Options]\nFast=yes\n", {{6, "未知的节 [Options]"}}},
        {"SectionTwice", kHead + kLimits + "[limits]\nSqThreshold=1..2\n", {{6, "节 [limits] 重复（第 4 行已有）"}}},
        {"KeyTwice", kHead + kLimits + "SupplyLevel=800..\n", {{6, "键 SupplyLevel 重复（第 5 行已有）"}}},
        {"UnknownReading", kHead + "[Limits]\nFieldStrength=1..2\n", {{5, "FieldStrength 不是读数"}}},
        {"LimitWithADash", kHead + "[Limits]\nSupplyLevel=700-800\n", {{5, "SupplyLevel=700-800 不是限值"}}},
        {"LimitWithAWord", kHead + "[Limits]\nSupplyLevel=low..800\n", {{5, "不是限值"}}},
        {"LimitWithAnExponent", kHead + "[Limits]\nSupplyLevel=1e3..\n", {{5, "不是限值"}}},
        {"LimitInfinite", kHead + "[Limits]\nSupplyLevel=..inf\n", {{5, "不是限值"}}},
        {"LimitEmpty", kHead + "[Limits]\nSupplyLevel=\n", {{5, "不是限值"}}},
        {"LowAboveHigh", kHead + "[Limits]\nSupplyLevel=800..700\n", {{5, "下限高于上限"}}},
        {"MarginalTooLarge", kHead + kLimits + "Marginal=60\n", {{6, "Marginal=60 不是 0 到 50 的百分数"}}},
        {"MarginalNegative", kHead + kLimits + "Marginal=-1\n", {{6, "不是 0 到 50 的百分数"}}},
        {"MissingKind", kHead + kLimits + "[Step1]\nRetries=1\n", {{6, "[Step1] 缺少 Kind="}}},
        {"UnknownKind", kHead + kLimits + "[Step1]\nKind=ReadAll\n", {{7, "Kind=ReadAll 不是 ReadMachine、"}}},
        {"UnknownStepKey", kHead + kLimits + "[Step1]\nKind=Readings\nPoint=low\n", {{8, "Readings 步骤没有键 Point"}}},
        {"MissingPoint", kHead + kLimits + "[Step1]\nKind=SwitchPoint\n", {{6, "[Step1] 缺少 Point="}}},
        {"UnknownPoint", kHead + kLimits + "[Step1]\nKind=SwitchPoint\nPoint=centre\n",
         {{8, "Point=centre 不是 low、mid、high 或 test"}}},
        {"NoSamples", kHead + kLimits + "[Step1]\nKind=Readings\nSamples=0\n", {{8, "Samples=0 不是 1 到 1000 的整数"}}},
        {"UnknownJudge", kHead + kLimits + "[Step1]\nKind=Readings\nJudge=average\n",
         {{8, "Judge=average 不是 each、mean 或 median"}}},
        {"StepLimitBad", kHead + kLimits + "[Step1]\nKind=Readings\nDataQuality=200\n", {{8, "DataQuality=200 不是限值"}}},
        {"ReadingsJudgingNothing", kHead + "[Step1]\nKind=Readings\n",
         {{4, "Readings 步骤没有要判定的读数"}}},
        {"TransmitterIncomplete", kHead + kLimits + "[Step1]\nKind=Transmitter\nMode=fm\n",
         {{6, "[Step1] 缺少 On="}, {8, "Mode=fm 不是 digital1、digital2 或 analog"}}},
        {"OnNeitherYesNorNo", kHead + kLimits + "[Step1]\nKind=Transmitter\nMode=digital2\nOn=1\n",
         {{9, "On=1 不是 yes 或 no"}}},
        {"UnknownLevel", kHead + kLimits + "[Step1]\nKind=FieldStrength\nLevel=third\n",
         {{8, "Level=third 不是 first、fifth 或 default"}}},
        {"UnknownSquelchSetting", kHead + kLimits + "[Step1]\nKind=SqThreshold\nSet=off\n",
         {{8, "Set=off 不是 present 或 default"}}},
        {"InitValuesMalformed", kHead + kLimits + "[Step1]\nKind=InitMachineType\nYear=8\nBatch=12\nType=x\n",
         {{8, "Year=8 不是 2 位数字"}, {9, "Batch=12 不是 1 位数字"}, {10, "Type=x 不是 0 到 22 的整数"}}},
        {"EmptyParameterFile", kHead + kLimits + "[Step1]\nKind=WriteParameters\nFile=\n", {{8, "File= 不能为空"}}},
        {"RetriesOutOfRange", kHead + kLimits + "[Step1]\nKind=ReadMachine\nRetries=11\n[Step2]\nKind=ReadMachine\nRetries=-1\n",
         {{8, "Retries=11 不是 0 到 10 的整数"}, {11, "Retries=-1 不是 0 到 10"}}},
        {"StopOnFailNeitherYesNorNo", kHead + kLimits + "[Step1]\nKind=ReadMachine\nStopOnFail=never\n",
         {{8, "StopOnFail=never 不是 yes 或 no"}}},
        {"StepSkipped", kHead + kLimits + "[Step1]\nKind=ReadMachine\n[Step3]\nKind=ReadMachine\n",
         {{8, "这里是 [Step3]，应为 [Step2]"}}},
        {"StepsOutOfOrder", kHead + kLimits + "[Step2]\nKind=ReadMachine\n[Step1]\nKind=ReadMachine\n",
         {{6, "这里是 [Step2]，应为 [Step1]"}, {8, "这里是 [Step1]，应为 [Step3]"}}},
        {"StepNumberedFromZero", kHead + kLimits + "[Step0]\nKind=ReadMachine\n", {{6, "不是 [Step0]"}}},
        {"StepWithLeadingZero", kHead + kLimits + "[Step01]\nKind=ReadMachine\n", {{6, "不是 [Step01]"}}},
        {"KeyBeforeAnySection", "Name=p\n" + kHead + kLimits, {{1, "键不在任何 [节] 之下"}}},
        {"LineWithoutEquals", kHead + "just words\n" + kLimits, {{4, "既不是 [节] 也不是 键=值"}}},
        {"SectionNotClosed", kHead + kLimits + "[Step1\nKind=ReadMachine\n", {{6, "节名应写成 [名称]"}, {7, "Kind 不是读数"}}},
        {"NotUtf8", kHead + kLimits + "[Step1]\nKind=WriteParameters\nFile=\xB3\xF6\xB3\xA7.ini\n",
         {{6, "[Step1] 缺少 File="}, {8, "不是 UTF-8 文本"}}},
        {"OverlongUtf8", kHead + kLimits + "; \xC0\xAF\n", {{6, "不是 UTF-8 文本"}}},
        {"EveryProblemNotJustTheFirst",
         "[Plan]\nName=p\n[Limits]\nSupplyLevel=9..1\n[Step1]\nKind=Readings\nJudge=max\n[Step2]\nKind=Nap\n",
         {{1, "[Plan] 缺少 Version="}, {4, "下限高于上限"}, {5, "Readings 步骤没有要判定的读数"},
          {7, "Judge=max"}, {9, "Kind=Nap"}}},
    }),
    [](const ::testing::TestParamInfo<BadPlanCase>& param) { return std::string(param.param.name); });

// Gives each test its own new directory under the system temporary folder and removes it with all
// its contents afterwards.
class PlanFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so pattern holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "trainradio-plan-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // Binary mode keeps the bytes exact, which matters because the tests compare the plan's hash
    // with PlanSha256 of the same text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(PlanFileTest, AFileIsReadWithItsFolderAndParameterFilesAreFoundBesideIt) {
  // Step 1 names a relative parameter file and step 2 an absolute one; the plan has steps, so it
  // needs no [Limits].
  const std::string text = kHead + "[Step1]\nKind=WriteParameters\nFile=cal.ini\n[Step2]\nKind=WriteParameters\n"
                                   "File=/etc/trainradio/cal.ini\n";
  const ParsedPlan parsed = ReadPlanFile(Write("plan.ini", text));
  ASSERT_TRUE(parsed.plan) << ProblemText(parsed.problems.front());
  // folder is the directory that holds the plan file, without a trailing slash.
  EXPECT_EQ(parsed.plan->folder, dir_);
  EXPECT_EQ(parsed.plan->sha256, PlanSha256(text));
  // A relative File= is joined to the plan's folder, and an absolute one is returned unchanged.
  EXPECT_EQ(ParameterFilePath(*parsed.plan, std::get<WriteParametersStep>(parsed.plan->steps[0].action)),
            dir_ + "/cal.ini");
  EXPECT_EQ(ParameterFilePath(*parsed.plan, std::get<WriteParametersStep>(parsed.plan->steps[1].action)),
            "/etc/trainradio/cal.ini");
}

TEST_F(PlanFileTest, AFileThatCannotBeReadIsOneProblemNamingIt) {
  // A missing file and a directory passed as a file must each give exactly one whole-file problem
  // that names the path.
  for (const std::string& path : {dir_ + "/missing.ini", dir_}) {
    SCOPED_TRACE(path);
    const ParsedPlan parsed = ReadPlanFile(path);
    EXPECT_FALSE(parsed.plan);
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].line, 0);
    EXPECT_THAT(ProblemText(parsed.problems[0]), HasSubstr("无法读取测试计划 " + path));
  }
}

TEST(ExamplePlanTest, TheShippedExamplesParseAndSayWhatTheyShow) {
  // The folder of the example plans comes from the build as a macro.
  const std::string folder = TRAINRADIO_EXAMPLE_PLANS;
  const ParsedPlan full = ReadPlanFile(folder + "/factory-test.ini", kTwentyThreeTypes);
  ASSERT_TRUE(full.plan) << ProblemText(full.problems.front());
  ASSERT_EQ(full.plan->steps.size(), 8u);
  EXPECT_EQ(full.plan->marginalPercent, 5.0);
  const auto& onAir = std::get<ReadingsStep>(full.plan->steps[4].action);
  // The limits array is indexed by casting a Reading to its position.
  EXPECT_EQ(onAir.limits[static_cast<std::size_t>(Reading::kSupplyLevel)], (Limits{680, std::nullopt}));
  EXPECT_EQ(onAir.limits[static_cast<std::size_t>(Reading::kFieldStrengthVoltage)], (Limits{1500, 2200}));
  EXPECT_FALSE(full.plan->steps[6].stopOnFail);

  const ParsedPlan idle = ReadPlanFile(folder + "/idle-readings.ini", kTwentyThreeTypes);
  ASSERT_TRUE(idle.plan) << ProblemText(idle.problems.front());
  // This example must come out as two steps once StepsToRun has been applied.
  EXPECT_EQ(StepsToRun(*idle.plan).size(), 2u);
}

TEST(PlanProblemTest, TheTextNamesTheLineExceptForTheWholeFile) {
  EXPECT_EQ(ProblemText({12, "Kind=Nap 不是 …"}), "第 12 行：Kind=Nap 不是 …");
  EXPECT_EQ(ProblemText({0, "测试计划中没有 [Plan] 节"}), "测试计划中没有 [Plan] 节");
}

}  // namespace
}  // namespace trainradio::plans
