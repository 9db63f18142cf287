// Two queries at once on two connections of one journal: who runs where, and
// which failure the caller sees.

#include "records/store_beside.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace trainradio::records {
namespace {

// sameStore passes one store as both arguments; want is the returned message; hereRuns says
// whether the second function was called.
struct Case {
  const char* name;
  bool sameStore;
  bool asideFails;
  bool hereFails;
  const char* want;  // the message returned, "" for success
  bool hereRuns;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RunBesideTest : public ::testing::TestWithParam<Case> {};

TEST_P(RunBesideTest, RunsBothAndReturnsTheFirstFailure) {
  const Case& c = GetParam();
  trainradio::testing::TempDir dir("trainradio-beside");
  StoreConfig config;
  config.sqlitePath = dir.path() + "/records.sqlite3";
  const std::unique_ptr<RecordStore> store = MakeRecordStore(config);
  const std::unique_ptr<RecordStore> other = MakeRecordStore(config);
  // The side store is either a second connection to the same SQLite file or the main store itself.
  RecordStore& side = c.sameStore ? *store : *other;
  std::thread::id asideThread;
  bool hereRan = false;
  // The first function is given to the side store and the second to the main store.
  const StoreStatus status = RunBeside(
      *store, side,
      [&] {
        asideThread = std::this_thread::get_id();
        return c.asideFails ? StoreStatus{StoreError::kFailed, "aside"} : StoreStatus{};
      },
      [&] {
        hereRan = true;
        return c.hereFails ? StoreStatus{StoreError::kFailed, "here"} : StoreStatus{};
      });
  EXPECT_EQ(status.message, c.want);
  EXPECT_EQ(status.ok(), std::string(c.want).empty());
  EXPECT_EQ(hereRan, c.hereRuns);
  // With two stores, the aside function runs on another thread. With one store, both run in turn
  // on the calling thread.
  EXPECT_EQ(asideThread == std::this_thread::get_id(), c.sameStore);
}

// On two connections both functions always run, and a failure of the second wins. On one store the
// aside function runs first, and its failure keeps the second from running.
INSTANTIATE_TEST_SUITE_P(Cases, RunBesideTest,
                         ::testing::Values(Case{"BothOnTwoConnections", false, false, false, "", true},
                                           Case{"AsideFails", false, true, false, "aside", true},
                                           Case{"HereFails", false, false, true, "here", true},
                                           Case{"BothFailHereFirst", false, true, true, "here", true},
                                           Case{"OneStoreInTurn", true, false, false, "", true},
                                           Case{"OneStoreAsideFailsFirst", true, true, false, "aside", false}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(RunBesideOpenTest, AStoreThatCannotOpenRunsNeither) {
  trainradio::testing::TempDir dir("trainradio-beside");
  StoreConfig config;
  // A file where the journal's folder should be: no one can open it, not even root.
  std::ofstream(dir.path() + "/blocker") << "not a folder";
  // The path runs through a regular file, so neither store can open its database, and RunBeside
  // must fail before calling either function.
  config.sqlitePath = dir.path() + "/blocker/records.sqlite3";
  const std::unique_ptr<RecordStore> store = MakeRecordStore(config);
  const std::unique_ptr<RecordStore> side = MakeRecordStore(config);
  bool ran = false;
  const StoreStatus status = RunBeside(
      *store, *side, [&] { return ran = true, StoreStatus{}; }, [&] { return ran = true, StoreStatus{}; });
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace trainradio::records
