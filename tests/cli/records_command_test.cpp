/*
 * Tests the records subcommand (list, export, check and report) against a journal that each test
 * first fills directly through a record store. SetUp points TRAINRADIO_CONFIG_DIR at a fresh
 * temporary folder, so the settings, the SQLite journal and any exported file all land there, and
 * TearDown removes them. The store from LocalStore is a temporary that is destroyed at the end of
 * its statement, before Cli runs the command line and returns its exit status with the captured
 * stdout and stderr. The cases expect 0 for success, 1 for findings or missing data, and 2 for
 * refused usage or an unusable store or file.
 */
#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "core/ini_profile.h"
#include "records/record_store.h"
#include "support/html_document.h"
#include "support/postgres_server.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class RecordsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX of the writable buffer in place. A null return means no folder
    // was made, and the test stops.
    std::string pattern = (fs::temp_directory_path() / "trainradio-cli-records-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The variable overwrites any earlier value, so the CLI and LocalStore read the same settings
    // and journal in this folder.
    dir_ = pattern;
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.c_str(), 1);
  }
  // The variable is cleared first so that nothing run later reads this folder. The error_code
  // overload keeps a failed removal from throwing.
  void TearDown() override {
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  using Run = testing::CliRun;
  static Run Cli(const std::vector<std::string>& args) { return testing::RunCliCaptured(args); }

  // Two codes, one confirmed and one still pending with a gap between, and
  // one test result: written as a bench would.
  static void Fill(records::RecordStore& store) {
    // With year 08 and batch 1, sequences 1 and 3 are listed as 0810001 and 0810003, so the check
    // finds 0810002 unassigned between them.
    records::CodeClaim c;
    c.year = "08";
    c.batch = "1";
    c.typeIndex = 4;
    c.typeCode = 0x21;
    c.typeText = "RM20T数字手持机";
    c.port = "COM1";
    c.sequence = 1;
    const auto first = store.Claim(c);
    ASSERT_TRUE(first.status.ok()) << first.status.message;
    ASSERT_TRUE(store.Conclude(first.id, records::Outcome::kConfirmed).ok());
    // Only the first claim is concluded. This second claim stays pending, and check reports it as
    // unconfirmed.
    c.sequence = 3;
    ASSERT_TRUE(store.Claim(c).status.ok());
    ASSERT_TRUE(store.AppendTest({records::TestAction::kReadings, "0810001", {{"场强电压", "1234"}}}).ok());
  }

  // Opens the same journal the settings name, but with bench-9 as the bench, which is the name the
  // listings must show. The caller owns the returned store.
  std::unique_ptr<records::RecordStore> LocalStore() const {
    records::StoreConfig config = UserSettings().RecordStoreConfig();
    config.bench = "bench-9";
    return records::MakeRecordStore(config);
  }

  fs::path dir_;
};

TEST_F(RecordsCommandTest, ListExportAndCheckReadTheJournalOfTheSettings) {
  Fill(*LocalStore());

  Run run = Cli({"records", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("0810001  "));
  EXPECT_THAT(run.out, HasSubstr("已确认  bench-9"));
  EXPECT_THAT(run.out, HasSubstr("0810003  "));

  run = Cli({"records", "list", "--code", "0810003"});
  EXPECT_THAT(run.out, Not(HasSubstr("0810001")));
  EXPECT_THAT(run.out, HasSubstr("待确认"));

  run = Cli({"records", "list", "--since", "2999-01-01"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.empty());

  run = Cli({"records", "list", "--tests"});
  EXPECT_THAT(run.out, HasSubstr("0810001  监测参数  bench-9"));
  EXPECT_THAT(run.out, HasSubstr("场强电压=1234"));

  const std::string csv = (dir_ / "journal.csv").string();
  run = Cli({"records", "export", "--csv", csv});
  ASSERT_EQ(run.status, 0) << run.err;
  // Reading in binary keeps the CRLF row ends and the leading UTF-8 byte-order mark unchanged for
  // the checks.
  std::ifstream in(csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), StartsWith("\xEF\xBB\xBF机器码,"));
  // The row holds the code, type index 4, type code 0x21, the type text, year, batch and sequence,
  // and it starts right after the CRLF that ends the previous row.
  EXPECT_THAT(text.str(), HasSubstr("\r\n0810003,4,0x21,RM20T数字手持机,08,1,3,"));

  // Exits 1 because the journal has both a gap and a pending claim.
  run = Cli({"records", "check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("缺号: 08 年第 1 批 0810002 未分配"));
  EXPECT_THAT(run.out, HasSubstr("未确认: 机器码 0810003"));
}

TEST_F(RecordsCommandTest, ACleanJournalChecksClean) {
  const Run run = Cli({"records", "check"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "日志无异常\n");
}

TEST_F(RecordsCommandTest, BadUsageIsRefusedBeforeTheStoreIsOpened) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // A missing or unknown subcommand, a malformed --code or --since, and export without --csv must
  // each exit 2 and name what was wrong.
  for (const Case& c : std::vector<Case>{{{"records"}, "list, export, check or report"},
                                         {{"records", "drop"}, "list, export, check or report"},
                                         {{"records", "list", "--code", "08' OR 1=1"}, "--code"},
                                         {{"records", "list", "--since", "last week"}, "--since"},
                                         {{"records", "export"}, "--csv FILE"}}) {
    SCOPED_TRACE(c.args.back());
    const Run run = Cli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  // No journal file appears, so usage is checked before the store is opened or created.
  EXPECT_FALSE(fs::exists(dir_ / "records.sqlite3"));
}

// A radio tested twice (failed, then marginal), another whose machine code
// could not be read, and an operation on a third.
void FillRuns(records::RecordStore& store) {
  // Runs start an hour ago, one minute apart, so run i == 1 is the latest for 0810001. The
  // operation follows at five minutes.
  const auto start = std::chrono::system_clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) {
    records::PlanRunRecord run;
    if (i < 2) run.machineCode = "0810001";
    run.planName = "出厂检验";
    run.planVersion = "3";
    run.planSha256 = std::string(64, 'b');
    run.verdict = i == 1 ? records::Verdict::kMarginal : records::Verdict::kFail;
    run.port = "COM2";
    run.startedAt = start + std::chrono::minutes(i);
    // Each run has one step-2 SupplyLevel measurement: 650 is below 700 and fails at i == 0, and
    // 705 is marginal otherwise. StandingWave has no lower bound (std::nullopt), which the report
    // prints as an em dash.
    run.measurements = {{2, "Readings", "SupplyLevel", i == 0 ? 650.0 : 705.0, 700, 800, "",
                         i == 0 ? records::Verdict::kFail : records::Verdict::kMarginal},
                        {2, "Readings", "StandingWave", 12, std::nullopt, 200, "", records::Verdict::kPass}};
    if (i == 2) run.error = "步骤 1 (ReadMachine)：操作失败！";
    ASSERT_TRUE(store.AppendPlanRun(run).ok());
  }
  records::OperationRecord operation;
  operation.machineCode = "0810003";
  operation.port = "COM3";
  operation.slot = "3";
  operation.operation = "terminal write";
  operation.startedAt = start + std::chrono::minutes(5);
  operation.duration = std::chrono::milliseconds(2500);
  ASSERT_TRUE(store.AppendOperation(operation).ok());
}

TEST_F(RecordsCommandTest, TestResultsListAndExportOperationsAndPlanRunsWithTheirVerdicts) {
  // Five records are counted: Fill's readings result, the three plan runs and the operation.
  Fill(*LocalStore());
  FillRuns(*LocalStore());
  Run run = Cli({"records", "list", "--tests"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("0810001  监测参数  bench-9"));
  EXPECT_THAT(run.out, HasSubstr("0810001  测试计划 出厂检验 3  bench-9"));
  EXPECT_THAT(run.out, HasSubstr("结果=临界"));
  EXPECT_THAT(run.out, HasSubstr("步骤2 SupplyLevel=650 [700..800] 不合格"));
  EXPECT_THAT(run.out, HasSubstr("-------  测试计划 出厂检验 3"));
  EXPECT_THAT(run.out, HasSubstr("0810003  terminal write  bench-9"));
  EXPECT_THAT(run.out, HasSubstr("结果=成功  槽位=3  串口=COM3  用时=2.500s"));
  EXPECT_THAT(run.err, HasSubstr("5 条记录"));

  // The code filter drops the run without a code, which is listed with dashes, and the operation
  // on 0810003.
  run = Cli({"records", "list", "--tests", "--code", "0810001"});
  EXPECT_THAT(run.out, Not(HasSubstr("-------")));
  EXPECT_THAT(run.out, Not(HasSubstr("terminal write")));

  const std::string csv = (dir_ / "tests.csv").string();
  run = Cli({"records", "export", "--tests", "--csv", csv});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The header has one column per reading, then a value column and a verdict column for each
  // measurement, then the run's overall result.
  EXPECT_THAT(text.str(), StartsWith("\xEF\xBB\xBF时间(UTC),工位,操作员,机器码,项目,场强电压,步骤2 SupplyLevel,"
                                     "步骤2 SupplyLevel 判定,步骤2 StandingWave,步骤2 StandingWave 判定,结果,"));
  // This is run i == 1: no 场强电压, 705 marginal, 12 pass, overall marginal and no error, followed by
  // the port, plan name, version and SHA-256.
  EXPECT_THAT(text.str(), HasSubstr(",0810001,测试计划 出厂检验 3,,705,临界,12,通过,临界,,COM2,出厂检验,3," +
                                        std::string(64, 'b')));
}

TEST_F(RecordsCommandTest, AReportIsTheRadiosLatestRunAsOneHtmlPage) {
  FillRuns(*LocalStore());
  const std::string html = (dir_ / "0810001.html").string();
  const Run run = Cli({"records", "report", "--radio", "0810001", "--html", html});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "已写出 0810001 的测试报告（临界）到 " + html + "\n");
  std::ifstream in(html, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const trainradio::testing::HtmlDocument page(text.str());
  // The rows come from the latest run (i == 1), not from the failed run before it, which becomes
  // the single earlier-run row. The run without a code is not counted.
  EXPECT_THAT(page.Rows("//tr[@class='measurement']"),
              ::testing::ElementsAre(
                  ::testing::ElementsAre("2", "Readings", "SupplyLevel", "705", "700", "800", "", "临界"),
                  ::testing::ElementsAre("2", "Readings", "StandingWave", "12", "—", "200", "", "通过")));
  EXPECT_THAT(page.Texts("//*[@id='verdict']"), ::testing::ElementsAre("临界"));
  EXPECT_EQ(page.Count("//tr[@class='earlier-run']"), 1u);
}

TEST_F(RecordsCommandTest, AReportNeedsOneRadioWithARunAndAFile) {
  FillRuns(*LocalStore());
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string html = (dir_ / "r.html").string();
  // The cases are a missing --html, a code shorter than seven digits, a radio with no plan run
  // (exit 1), and a file in a folder that does not exist.
  for (const Case& c : std::vector<Case>{
           {{"records", "report"}, 2, "needs --html FILE"},
           {{"records", "report", "--radio", "081", "--html", html}, 2, "7-digit machine code"},
           {{"records", "report", "--radio", "0810001"}, 2, "needs --html FILE"},
           {{"records", "report", "--radio", "0810009", "--html", html}, 1, "机器码 0810009 没有测试计划的记录"},
           {{"records", "report", "--radio", "0810001", "--html", (dir_ / "none" / "r.html").string()}, 2,
            "无法写入文件"}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Run run = Cli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  EXPECT_FALSE(fs::exists(html));
}

TEST_F(RecordsCommandTest, AStoreThatCannotBeOpenedIsNamed) {
  // A directory where the SQLite file belongs makes the journal unopenable.
  fs::create_directory(dir_ / "records.sqlite3");
  const Run run = Cli({"records", "list"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr((dir_ / "records.sqlite3").string()));
}

TEST_F(RecordsCommandTest, TheSettingsCanNameASharedPostgresqlJournal) {
  testing::PostgresServer server;
  if (!server.Start()) GTEST_SKIP() << server.SkipText();
  ASSERT_TRUE(server.CreateDatabase("factory")) << server.error();
  // The connection string and the bench go into the settings before LocalStore reads them, so Fill
  // writes to PostgreSQL; the missing SQLite file confirms this.
  ASSERT_TRUE(UserSettings().SetRecordsDatabase(server.ConnectionString("factory")).ok());
  IniProfile(UserSettings().ProfilePath()).WriteString("Records", "Bench", "bench-9");
  Fill(*LocalStore());
  EXPECT_FALSE(fs::exists(dir_ / "records.sqlite3"));
  const Run run = Cli({"records", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("0810001  "));
  EXPECT_THAT(run.err, HasSubstr("PostgreSQL host=" + server.directory()));
}

}  // namespace
}  // namespace trainradio::cli
