// A journal file damaged on disk: no code is issued from it.

#include <sqlite3.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "records/record_store.h"
#include "support/damaged_journal.h"

namespace trainradio::records {
namespace {

using ::testing::HasSubstr;

// Fixture giving each test a fresh temporary directory that holds a SQLite journal file; no server
// backend is involved.
class DamagedJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "trainradio-damaged-XXXXXX").string();
    // mkdtemp creates the directory and rewrites the XXXXXX in place, so pattern then holds the
    // real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    config_.sqlitePath = dir_ + "/records.sqlite3";
    config_.bench = "bench-1";
    config_.operatorName = "li";
  }
  // The error_code overload keeps a failed cleanup from throwing out of TearDown.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // With sequence nullopt the store chooses the next code; with a value, that sequence is claimed
  // as typed.
  static CodeClaim Claim(std::optional<int> sequence) {
    CodeClaim c;
    c.year = "08";
    c.batch = "1";
    c.sequence = sequence;
    c.typeIndex = 4;
    c.typeCode = 0x21;
    c.typeText = "t";
    c.port = "COM1";
    c.rangeStart = 1;
    c.rangeEnd = 9999;
    return c;
  }

  // Rows of the table itself, past any index.
  long long Rows() const {
    // Opens a separate read-only connection, so the count does not go through the store under
    // test.
    sqlite3* db = nullptr;
    long long rows = -1;
    if (::sqlite3_open_v2(config_.sqlitePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      // NOT INDEXED forces a scan of the table itself, so the count does not rely on the damaged
      // index.
      if (::sqlite3_prepare_v2(db, "SELECT count(*) FROM machine_codes NOT INDEXED", -1, &stmt, nullptr) == SQLITE_OK &&
          ::sqlite3_step(stmt) == SQLITE_ROW) {
        rows = ::sqlite3_column_int64(stmt, 0);
      }
      ::sqlite3_finalize(stmt);
    }
    ::sqlite3_close(db);
    // The result is -1 when the file cannot be opened or the count cannot be read.
    return rows;
  }

  std::string dir_;
  StoreConfig config_;
};

TEST_F(DamagedJournalTest, EveryClaimIsRefusedNamingTheFileAndHowToRecoverIt) {
  {
    auto store = MakeRecordStore(config_);
    // The store lives in its own block, so it is destroyed before the file is damaged; 200 codes
    // give the index real content.
    for (int s = 1; s <= 200; ++s) ASSERT_TRUE(store->Claim(Claim(s)).status.ok()) << s;
  }
  ASSERT_EQ(testing::DamageCodeIndex(config_.sqlitePath), "");

  auto store = MakeRecordStore(config_);
  // A code issued before (which the damaged index no longer knows), the
  // journal's next one, and a second try: all refused alike.
  for (const std::optional<int> sequence : {std::optional<int>(5), std::optional<int>(), std::optional<int>(5)}) {
    SCOPED_TRACE(sequence ? std::to_string(*sequence) : "next");
    const ClaimResult r = store->Claim(Claim(sequence));
    EXPECT_EQ(r.status.error, StoreError::kDamaged) << r.status.message;
    // Id 0 means no row was written for the refused claim.
    EXPECT_EQ(r.id, 0);
    EXPECT_THAT(r.status.message, HasSubstr("记录数据库 " + config_.sqlitePath + " 已损坏"));
    EXPECT_THAT(r.status.message, HasSubstr("quick_check"));
    // The message must carry a recovery command line that names the journal's own path.
    EXPECT_THAT(r.status.message, HasSubstr("sqlite3 '" + config_.sqlitePath + "' .recover | sqlite3 '"));
    EXPECT_THAT(r.status.message, HasSubstr(".backup records-$(date +%F).sqlite3"));
  }
  // The table still holds exactly the 200 earlier rows, so no refused claim added one.
  EXPECT_EQ(Rows(), 200);
}

}  // namespace
}  // namespace trainradio::records
