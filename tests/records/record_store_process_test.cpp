// Several programs on one journal: each a real process with its own
// connection, as benches are.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <string>
#include <vector>

#include "records/journal_check.h"
#include "records/record_store.h"
#include "store_fixture.h"

namespace trainradio::records::testing {
namespace {

using ProcessStoreTest = StoreTest;

// Each child claims `claims` codes without naming a sequence, so that the
// journal chooses each one under its lock. It writes every code it got, or
// -1 for any claim that failed: with the lock none does.
pid_t ClaimingChild(const StoreConfig& config, int claims, int pipeOut, const std::string& bench) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  StoreConfig mine = config;
  mine.bench = bench;
  mine.operatorName = "op";
  auto store = MakeRecordStore(mine);
  for (int i = 0; i < claims; ++i) {
    CodeClaim c;
    c.year = "25";
    c.batch = "1";
    c.typeIndex = 0;
    c.typeCode = 0x11;
    c.typeText = "t";
    c.port = "COM1";
    c.rangeStart = 1;
    c.rangeEnd = 9999;
    const ClaimResult r = store->Claim(c);
    const int value = r.status.ok() ? std::stoi(r.machineCode) : -1;
    if (::write(pipeOut, &value, sizeof value) != sizeof value || value < 0) ::_exit(2);
  }
  ::_exit(0);
}

TEST_P(ProcessStoreTest, ThreeProcessesClaimingTheNextCodeAtOnceAllGetOneAndNoneTwice) {
  constexpr int kProcesses = 3;
  constexpr int kClaimsPerProcess = 300;
  ASSERT_TRUE(Store()->Open().ok());
  int pipes[kProcesses][2];
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    ASSERT_EQ(::pipe(pipes[p]), 0);
    children[p] = ClaimingChild(config_, kClaimsPerProcess, pipes[p][1], "bench-" + std::to_string(p));
    ASSERT_GT(children[p], 0);
    ::close(pipes[p][1]);
  }
  std::vector<int> codes;
  for (int p = 0; p < kProcesses; ++p) {
    int value = 0;
    while (::read(pipes[p][0], &value, sizeof value) == sizeof value) codes.push_back(value);
    ::close(pipes[p][0]);
    int status = 0;
    ::waitpid(children[p], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << p << " status " << status;
  }
  const std::set<int> distinct(codes.begin(), codes.end());
  EXPECT_EQ(codes.size(), std::size_t{kProcesses * kClaimsPerProcess});
  EXPECT_EQ(distinct.count(-1), 0u);
  EXPECT_EQ(distinct.size(), codes.size());
  // One after the other, no gap: each claim saw every claim before it.
  if (!distinct.empty()) {
    EXPECT_EQ(*distinct.begin(), 2510001);
    EXPECT_EQ(*distinct.rbegin(), 2510000 + kProcesses * kClaimsPerProcess);
  }
  EXPECT_EQ(Journal(*Store()).size(), std::size_t{kProcesses * kClaimsPerProcess});
}

TEST_P(ProcessStoreTest, AProgramKilledBetweenClaimAndSendLeavesAnUnconfirmedCodeNeverReused) {
  ASSERT_TRUE(Store()->Open().ok());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    auto store = Store("bench-dead", "op");
    CodeClaim c;
    c.year = "25";
    c.batch = "4";
    c.sequence = 17;
    c.typeIndex = 0;
    c.typeCode = 0x11;
    c.typeText = "t";
    c.port = "COM2";
    const bool claimed = store->Claim(c).status.ok();
    const char byte = claimed ? 1 : 0;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    // Here the page would send 0x9F; it never gets that far.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(byte, 1);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ::waitpid(child, &status, 0);

  auto store = Store("bench-next", "op");
  const auto journal = Journal(*store);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].machineCode, "2540017");
  EXPECT_EQ(journal[0].outcome, Outcome::kPending);
  EXPECT_EQ(journal[0].bench, "bench-dead");
  const CheckReport report = CheckJournal(journal);
  ASSERT_EQ(report.unconfirmed.size(), 1u);

  CodeClaim again;
  again.year = "25";
  again.batch = "4";
  again.sequence = 17;
  again.typeText = "t";
  const ClaimResult r = store->Claim(again);
  EXPECT_EQ(r.status.error, StoreError::kTaken);
  EXPECT_EQ(r.nextFree, 18);
}

// A station's radios, or benches started together, open a journal that does
// not exist yet at once: every one of them gets its claim.
TEST_P(ProcessStoreTest, ANewJournalOpenedByEightAtOnceServesThemAll) {
  if (GetParam() != Backend::kSqlite) GTEST_SKIP() << "a server's journal is made once, by its owner";
  for (int round = 0; round < 20; ++round) {
    StoreConfig config = config_;
    config.sqlitePath = dir_ + "/new-" + std::to_string(round) + ".sqlite3";
    std::vector<StoreStatus> statuses(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      threads.emplace_back([&config, &statuses, i] {
        auto store = MakeRecordStore(config);
        CodeClaim c;
        c.year = "26";
        c.batch = "1";
        c.typeText = "t";
        c.port = "slot" + std::to_string(i);
        c.rangeStart = 1;
        c.rangeEnd = 9999;
        statuses[i] = store->Claim(c).status;
      });
    }
    for (std::thread& t : threads) t.join();
    for (const StoreStatus& status : statuses) EXPECT_TRUE(status.ok()) << "round " << round << ": " << status.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ProcessStoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         BackendName);

}  // namespace
}  // namespace trainradio::records::testing
