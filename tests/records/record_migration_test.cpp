// A journal made by the program when its schema was at version 1, migrated
// by today's program: every row it held is still there, unchanged, and the
// new records can be kept beside them.

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "store_fixture.h"

namespace trainradio::records::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// Everything a version-1 journal holds, in a fixed order.
const std::vector<std::string> kVersionOneTables = {
    "SELECT id, machine_code, code_value, production_year, batch, sequence, type_index, type_code, type_text,"
    " claimed_at, bench, operator_name, port, outcome, concluded_at FROM machine_codes ORDER BY id",
    "SELECT id, recorded_at, bench, operator_name, machine_code, action FROM test_records ORDER BY id",
    "SELECT record_id, ordinal, name, value FROM test_values ORDER BY record_id, ordinal",
};

// Fixture parameterised by backend. A test loads the version-1 dump into the fixture's empty
// database, snapshots the old tables as text through Rows, lets a store open the database, and
// then compares the tables with the snapshot.
class RecordMigrationTest : public StoreTest {
 protected:
  // Loads the version-1 dump of this backend into the empty database.
  void LoadVersionOne() {
    // Each dialect has its own dump file in the test data directory's records_v1 folder, and the
    // file is chosen by backend.
    const std::string dump = std::string(TRAINRADIO_TEST_DATA_DIR) + "/records_v1/journal." +
                             (GetParam() == Backend::kSqlite ? "sqlite" : "postgres") + ".sql";
    // PostgreSQL dumps run through the psql client with ON_ERROR_STOP, so a failing statement
    // fails the load instead of being skipped. The return keeps the file-reading path below for
    // SQLite alone.
    if (GetParam() == Backend::kPostgres) {
      ASSERT_TRUE(server_->RunClient({"psql", "-v", "ON_ERROR_STOP=1", "-q", "-d", database_, "-f", dump}))
          << server_->error();
      return;
    }
    // For SQLite the whole dump is read into memory and handed to Admin as one script.
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    // Empty text means the dump was missing or unreadable. Asserting here reports the path instead
    // of letting the row counts fail later with no hint.
    ASSERT_FALSE(text.str().empty()) << dump;
    ASSERT_TRUE(Admin(text.str()));
  }

  // One row list per query in kVersionOneTables, kept in that order. So index 0 is machine_codes,
  // 1 is test_records and 2 is test_values.
  std::vector<std::vector<std::string>> Snapshot() {
    std::vector<std::vector<std::string>> tables;
    for (const std::string& sql : kVersionOneTables) tables.push_back(Rows(sql));
    return tables;
  }

  // Lists the index names on each backend. SQLite's automatic sqlite_ indexes are left out, so one
  // expected list serves both backends.
  std::vector<std::string> Indexes() {
    return Rows(GetParam() == Backend::kSqlite
                    ? "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name"
                    : "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' ORDER BY indexname");
  }
};

TEST_P(RecordMigrationTest, AVersionOneJournalKeepsEveryRowAndGainsTheNewTables) {
  LoadVersionOne();
  // The dump must itself report version 1, or no migration would be exercised.
  ASSERT_THAT(Rows("SELECT version FROM schema_version"), ElementsAre("1"));
  const auto before = Snapshot();
  // Pins the dump's contents at 4 codes, 6 test records and 13 values, so a changed dump fails
  // here rather than in the comparisons below.
  ASSERT_EQ(before[0].size(), 4u);
  ASSERT_EQ(before[1].size(), 6u);
  ASSERT_EQ(before[2].size(), 13u);

  auto store = Store("line-1-bench-2", "wang");
  const StoreStatus opened = store->Open();
  ASSERT_TRUE(opened.ok()) << opened.message;
  // Open runs the migrations. Afterwards the single version row holds the program's current schema
  // version.
  EXPECT_THAT(Rows("SELECT version FROM schema_version"), ElementsAre(std::to_string(RecordStore::kSchemaVersion)));
  // Every version-1 row must come through the migration with each column unchanged, compared as
  // text.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_THAT(Indexes(), IsSupersetOf({"machine_codes_batch", "machine_codes_claimed", "test_records_code",
                                       "radio_operations_code", "radio_operations_started", "plan_runs_plan",
                                       "plan_runs_code", "plan_runs_started", "plan_measurements_name"}));

  // The store reads the old rows as it always did.
  const auto journal = Journal(*store);
  // The old rows decode through today's reader: quoted text holding commas and non-ASCII
  // characters, a refused outcome, and a pending code with no conclusion time.
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[2].machineCode, "0810003");
  EXPECT_EQ(journal[2].typeText, "CTT4 \"车载台\", 450MHz");
  EXPECT_EQ(journal[2].bench, "线二, \"东\"");
  EXPECT_EQ(journal[2].outcome, Outcome::kRefused);
  EXPECT_EQ(journal[3].outcome, Outcome::kPending);
  EXPECT_TRUE(journal[3].concludedAt.empty());
  std::vector<TestEntry> tests;
  ASSERT_TRUE(store->Tests({}, tests).ok());
  ASSERT_EQ(tests.size(), 6u);
  EXPECT_EQ(tests[1].action, TestAction::kReadings);
  EXPECT_THAT(tests[1].values, ElementsAre(NamedValue{"场强电压", "1850"}, NamedValue{"电源电量", "742"},
                                           NamedValue{"数据质量", "理想--236"}, NamedValue{"SQ门限值", "480"},
                                           NamedValue{"驻波数据", "0"}));
  // The sixth test record has no values in the dump, so it reads back with an empty list.
  EXPECT_TRUE(tests[5].values.empty());

  // The journal goes on where it stopped, and the new kinds of record are kept.
  CodeClaim claim = Claim("08", "1", 0, 1, 500);
  // With the sequence cleared, the store picks the code itself. It continues after the dump's
  // codes: 0810004, with id 5 after the four loaded rows.
  claim.sequence.reset();
  const ClaimResult next = store->Claim(claim);
  ASSERT_TRUE(next.status.ok()) << next.status.message;
  EXPECT_EQ(next.machineCode, "0810004");
  EXPECT_EQ(next.id, 5);
  OperationRecord operation;
  operation.port = "COM1";
  operation.operation = "terminal write";
  ASSERT_TRUE(store->AppendOperation(operation).ok());
  PlanRunRecord run;
  run.machineCode = "0810001";
  run.planName = "出厂检验";
  run.planVersion = "1";
  // 64 lowercase hex characters, the shape a SHA-256 text needs.
  run.planSha256 = std::string(64, 'a');
  // One measurement with a lower bound of 700 and no upper bound (nullopt).
  run.measurements = {{2, "Readings", "SupplyLevel", 742, 700, std::nullopt, "", Verdict::kPass}};
  ASSERT_TRUE(store->AppendPlanRun(run).ok());
  std::vector<PlanRunEntry> runs;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_EQ(runs.size(), 1u);
  // The run and its measurement round-trip through tables that the migration added.
  EXPECT_EQ(runs[0].measurements, run.measurements);
}

TEST_P(RecordMigrationTest, AMigrationThatFailsLeavesTheVersionOneJournalAsItWas) {
  LoadVersionOne();
  const auto before = Snapshot();
  // A table in the way of the second migration's: the whole upgrade is undone.
  ASSERT_TRUE(Admin("CREATE TABLE plan_runs (something TEXT)"));
  // Open must fail and undo every step already taken. The version stays 1, and radio_operations,
  // from an earlier step, must not exist.
  const StoreStatus opened = Store()->Open();
  EXPECT_FALSE(opened.ok());
  EXPECT_THAT(Rows("SELECT version FROM schema_version"), ElementsAre("1"));
  EXPECT_TRUE(Rows(GetParam() == Backend::kSqlite
                       ? "SELECT name FROM sqlite_master WHERE name = 'radio_operations'"
                       : "SELECT tablename FROM pg_tables WHERE tablename = 'radio_operations'")
                  .empty());
  EXPECT_EQ(Snapshot(), before);

  // Once the obstacle is dropped, the same journal migrates, and the old rows are still untouched.
  ASSERT_TRUE(Admin("DROP TABLE plan_runs"));
  EXPECT_TRUE(Store()->Open().ok());
  EXPECT_EQ(Snapshot(), before);
}

// Every test runs once per backend; BackendName gives the instances readable names.
INSTANTIATE_TEST_SUITE_P(Backends, RecordMigrationTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         BackendName);

}  // namespace
}  // namespace trainradio::records::testing
