// The README's set-up of a shared PostgreSQL journal, run as it stands
// against a real server: its roles, the owner creating the tables, its
// grants, and then a bench's login doing a bench's work. The TLS and password
// steps are left to the documentation.

#include <libpq-fe.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "support/postgres_server.h"

namespace trainradio::records {
namespace {

using ::testing::HasSubstr;

struct ReadmeSetUp {
  std::vector<std::vector<std::string>> commands;  // the shell block's commands, word by word
  std::string sql;                                 // the SQL block
};

// The first block of `language` after `from` in `text`, its lines trimmed.
std::vector<std::string> Block(const std::string& text, std::size_t from, const std::string& language) {
  std::vector<std::string> lines;
  std::istringstream in(text.substr(from));
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? "" : line.substr(first);
    if (!inside) {
      inside = line == "```" + language;
      continue;
    }
    if (line == "```") break;
    lines.push_back(line);
  }
  return lines;
}

ReadmeSetUp ReadSetUp() {
  std::ifstream in(TRAINRADIO_README);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const std::size_t section = text.find("**Several benches**");
  ReadmeSetUp setUp;
  if (section == std::string::npos) return setUp;
  for (std::string line : Block(text, section, "sh")) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> command;
    for (std::string word; words >> word;) {
      if (word != "--pwprompt") command.push_back(word);  // passwords stay documentation
    }
    if (!command.empty()) setUp.commands.push_back(command);
  }
  for (const std::string& line : Block(text, section, "sql")) setUp.sql += line + "\n";
  return setUp;
}

// The first value `sql` returns, or nullopt with the reason in `error`.
std::optional<std::string> Query(const std::string& connection, const std::string& sql, std::string& error) {
  PGconn* conn = ::PQconnectdb(connection.c_str());
  std::optional<std::string> value;
  if (::PQstatus(conn) == CONNECTION_OK) {
    PGresult* result = ::PQexec(conn, sql.c_str());
    const ExecStatusType state = ::PQresultStatus(result);
    if (state == PGRES_TUPLES_OK && ::PQntuples(result) > 0) {
      value = ::PQgetvalue(result, 0, 0);
    } else if (state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK) {
      value = "";
    } else {
      error = ::PQresultErrorMessage(result);
    }
    ::PQclear(result);
  } else {
    error = ::PQerrorMessage(conn);
  }
  ::PQfinish(conn);
  return value;
}

class PostgresReadmeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Start()) GTEST_SKIP() << server_.SkipText();
  }

  std::string As(const std::string& user) const {
    return "host=" + server_.directory() + " dbname=trainradio user=" + user;
  }
  std::unique_ptr<RecordStore> Store(const std::string& user) {
    StoreConfig config;
    config.database = As(user);
    config.bench = "line-2-bench-3";
    config.operatorName = "li";
    return MakeRecordStore(config);
  }
  static CodeClaim Claim(std::optional<int> sequence) {
    CodeClaim c;
    c.year = "26";
    c.batch = "1";
    c.sequence = sequence;
    c.typeIndex = 4;
    c.typeCode = 0x21;
    c.typeText = "t";
    c.port = "COM1";
    c.rangeStart = 1;
    c.rangeEnd = 1000;
    return c;
  }

  trainradio::testing::PostgresServer server_;
};

TEST_F(PostgresReadmeTest, ABenchWithTheReadmesGrantsClaimsAndRecordsAndLeavesTheSchemaToTheOwner) {
  std::string error;
  const std::optional<std::string> version = Query(server_.ConnectionString("postgres"), "SHOW server_version_num", error);
  ASSERT_TRUE(version) << error;
  ASSERT_GE(std::stoi(*version), 150000) << "the schema public is closed to other roles from PostgreSQL 15 on";

  const ReadmeSetUp setUp = ReadSetUp();
  ASSERT_EQ(setUp.commands.size(), 3u) << "the README's shell block of roles";
  ASSERT_THAT(setUp.sql, HasSubstr("GRANT")) << "the README's SQL block of grants";
  for (const auto& command : setUp.commands) ASSERT_TRUE(server_.RunClient(command)) << server_.error();

  // Before the owner has been there a bench says what is missing and creates nothing.
  const ClaimResult early = Store("bench")->Claim(Claim(std::nullopt));
  EXPECT_EQ(early.status.error, StoreError::kSchemaNotReady) << early.status.message;
  EXPECT_THAT(early.status.message, HasSubstr("还没有生产记录的表"));
  EXPECT_THAT(early.status.message, HasSubstr("records_owner"));
  EXPECT_THAT(early.status.message, HasSubstr("trainradio-cli records check"));
  EXPECT_EQ(Query(As("records_owner"), "SELECT to_regclass('schema_version') IS NULL", error), "t") << error;

  // The owner creates the tables; its grants follow as the README gives them.
  const StoreStatus created = Store("records_owner")->Open();
  ASSERT_TRUE(created.ok()) << created.message;
  ASSERT_TRUE(Query(As("records_owner"), setUp.sql, error)) << error;

  // A bench's day: the next codes, a typed one, a repeat refused, outcomes, results, lists.
  auto bench = Store("bench");
  const ClaimResult first = bench->Claim(Claim(std::nullopt));
  ASSERT_TRUE(first.status.ok()) << first.status.message;
  EXPECT_EQ(first.machineCode, "2610001");
  const ClaimResult typed = bench->Claim(Claim(7));
  ASSERT_TRUE(typed.status.ok()) << typed.status.message;
  EXPECT_EQ(bench->Claim(Claim(7)).status.error, StoreError::kTaken);
  EXPECT_EQ(bench->Claim(Claim(std::nullopt)).machineCode, "2610008");
  EXPECT_TRUE(bench->Conclude(first.id, Outcome::kConfirmed).ok());
  const StoreStatus recorded = bench->AppendTest({TestAction::kReadings, "2610001", {{"场强电压", "1850"}}});
  EXPECT_TRUE(recorded.ok()) << recorded.message;
  OperationRecord operation;
  operation.port = "COM1";
  operation.operation = "protest init";
  const StoreStatus operated = bench->AppendOperation(operation);
  EXPECT_TRUE(operated.ok()) << operated.message;
  PlanRunRecord run;
  run.machineCode = "2610001";
  run.planName = "出厂检验";
  run.planSha256 = std::string(64, '0');
  run.measurements = {{1, "Readings", "SupplyLevel", 742, 700, std::nullopt, "", Verdict::kPass}};
  const StoreStatus ran = bench->AppendPlanRun(run);
  EXPECT_TRUE(ran.ok()) << ran.message;
  std::vector<PlanRunEntry> runs;
  EXPECT_TRUE(bench->PlanRuns({}, runs).ok());
  EXPECT_EQ(runs.size(), 1u);
  std::vector<JournalEntry> journal;
  EXPECT_TRUE(bench->Journal({}, journal).ok());
  EXPECT_EQ(journal.size(), 3u);
  std::vector<TestEntry> tests;
  EXPECT_TRUE(bench->Tests({}, tests).ok());
  EXPECT_EQ(tests.size(), 1u);

  // An older schema is the owner's to migrate; a bench refuses and says so.
  ASSERT_TRUE(Query(As("records_owner"), "UPDATE schema_version SET version = 0", error)) << error;
  const ClaimResult late = Store("bench")->Claim(Claim(std::nullopt));
  EXPECT_EQ(late.status.error, StoreError::kSchemaNotReady) << late.status.message;
  EXPECT_THAT(late.status.message, HasSubstr("结构版本 0 旧于本程序的 3"));
  EXPECT_THAT(late.status.message, HasSubstr("records_owner"));
}

}  // namespace
}  // namespace trainradio::records
