#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    std::string pattern = (fs::temp_directory_path() / "trainradio-cli-records-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.c_str(), 1);
  }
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
    c.sequence = 3;
    ASSERT_TRUE(store.Claim(c).status.ok());
    ASSERT_TRUE(store.AppendTest({records::TestAction::kReadings, "0810001", {{"场强电压", "1234"}}}).ok());
  }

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
  std::ifstream in(csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), StartsWith("\xEF\xBB\xBF机器码,"));
  EXPECT_THAT(text.str(), HasSubstr("\r\n0810003,4,0x21,RM20T数字手持机,08,1,3,"));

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
  for (const Case& c : std::vector<Case>{{{"records"}, "list, export or check"},
                                         {{"records", "drop"}, "list, export or check"},
                                         {{"records", "list", "--code", "08' OR 1=1"}, "--code"},
                                         {{"records", "list", "--since", "last week"}, "--since"},
                                         {{"records", "export"}, "--csv FILE"}}) {
    SCOPED_TRACE(c.args.back());
    const Run run = Cli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  EXPECT_FALSE(fs::exists(dir_ / "records.sqlite3"));
}

TEST_F(RecordsCommandTest, AStoreThatCannotBeOpenedIsNamed) {
  fs::create_directory(dir_ / "records.sqlite3");
  const Run run = Cli({"records", "list"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr((dir_ / "records.sqlite3").string()));
}

TEST_F(RecordsCommandTest, TheSettingsCanNameASharedPostgresqlJournal) {
  testing::PostgresServer server;
  if (!server.Start()) GTEST_SKIP() << server.SkipText();
  ASSERT_TRUE(server.CreateDatabase("factory")) << server.error();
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
