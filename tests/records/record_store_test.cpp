/*
 * Tests the machine-code journal on both backends through the StoreTest fixture. They cover typed
 * and store-chosen sequences, refusals of taken codes and used-up ranges, input rejected before
 * the database, outcomes concluded once, filtering and limits, and test records with ordered
 * values written all or nothing. They also cover schema versions, a write lock held by another
 * connection, the journal check, and the lookup of the last radio on a port. Stores come from
 * Store(), optionally with bench and operator, and are read back through Journal() or the store's
 * listing calls. Table-driven tests reuse one database, clearing machine_codes with Admin between
 * cases.
 */
#include "records/record_store.h"

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "records/journal_check.h"
#include "records/machine_code.h"
#include "records/record_time.h"
#include "store_fixture.h"

namespace trainradio::records::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using RecordStoreTest = StoreTest;

TEST_P(RecordStoreTest, AClaimEntersTheCodeAsPendingWithBenchOperatorPortAndTime) {
  auto store = Store("bench-7", "wang");
  // A time taken before the claim bounds claimedAt from below. Both values are UTC text and are
  // compared as strings.
  const std::string before = NowUtcText();
  const ClaimResult r = store->Claim(Claim("08", "1", 7));
  ASSERT_TRUE(r.status.ok()) << r.status.message;
  EXPECT_GT(r.id, 0);
  // A code is the two-digit year, the one-digit batch and the four-digit sequence: "08" + "1" +
  // "0007".
  EXPECT_EQ(r.machineCode, "0810007");

  const auto journal = Journal(*store);
  ASSERT_EQ(journal.size(), 1u);
  const JournalEntry& e = journal[0];
  EXPECT_EQ(e.id, r.id);
  EXPECT_EQ(e.machineCode, "0810007");
  EXPECT_EQ(e.year, "08");
  EXPECT_EQ(e.batch, "1");
  EXPECT_EQ(e.sequence, 7);
  EXPECT_EQ(e.typeIndex, 4);
  EXPECT_EQ(e.typeCode, 0x21);
  // The type fields and port checked here come from the fixture's Claim helper, since the test
  // passes only year, batch and sequence.
  EXPECT_EQ(e.typeText, "RM20T数字手持机UHF403~470MHz（列调型）");
  EXPECT_EQ(e.bench, "bench-7");
  EXPECT_EQ(e.operatorName, "wang");
  EXPECT_EQ(e.port, "COM1 /dev/ttyUSB0");
  EXPECT_EQ(e.outcome, Outcome::kPending);
  EXPECT_TRUE(e.concludedAt.empty());
  EXPECT_GE(e.claimedAt, before);
  EXPECT_LE(e.claimedAt, NowUtcText());
}

// Sequence 7 is accepted after 20 because a typed sequence only has to be unused; the "next" rule
// never applies to it.
TEST_P(RecordStoreTest, ATypedSequenceIsUsedAsTypedEvenBelowHigherOnes) {
  auto store = Store();
  ASSERT_TRUE(store->Claim(Claim("08", "1", 20)).status.ok());
  const ClaimResult r = store->Claim(Claim("08", "1", 7));
  ASSERT_TRUE(r.status.ok()) << r.status.message;
  EXPECT_EQ(r.machineCode, "0810007");
}

TEST_P(RecordStoreTest, ANewBatchOrYearStartsAgainAtOne) {
  auto store = Store();
  // Each new year or batch pair starts its own count, so sequence 1 is free in all three.
  for (const auto& [year, batch] : {std::pair{"08", "1"}, std::pair{"08", "2"}, std::pair{"09", "1"}}) {
    const ClaimResult r = store->Claim(Claim(year, batch, 1));
    ASSERT_TRUE(r.status.ok()) << year << batch << ": " << r.status.message;
    EXPECT_EQ(r.machineCode, std::string(year) + batch + "0001");
  }
  EXPECT_EQ(Journal(*store).size(), 3u);
}

// One case of a refused typed sequence, with the codes already issued and the range sent with the
// request.
struct TakenCase {
  const char* name;
  std::vector<int> used;  // sequences already issued in 08/1
  int asked;
  int rangeStart;
  int rangeEnd;
  const char* expected;   // the end of the message
};

TEST_P(RecordStoreTest, ATakenCodeIsRefusedNamingWhenWhereAndTheJournalsNextSequence) {
  // Suggested next sequences: {7..11} gives 0012, one above 11; {7,9} gives 0010 and leaves 8 as a
  // hole; in 0-10, {3,20} gives 0004 because 20 is outside; in 3-6, 6 is used, so no sequence is
  // left.
  const std::vector<TakenCase> cases = {
      {"one above the highest", {7, 8, 9, 10, 11}, 7, 0, 1000, "下一个可用序号 0012"},
      {"a hole below the highest is not filled", {7, 9}, 7, 0, 1000, "下一个可用序号 0010"},
      {"only the range's own highest counts", {3, 20}, 3, 0, 10, "下一个可用序号 0004"},
      {"a range whose last sequence is used has none", {3, 5, 6}, 5, 3, 6, "序号范围 0003-0006 内已无可用序号"},
  };
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Later cases clear machine_codes, so the journal holds only the current case's codes.
    if (c.name != cases[0].name) {
      ASSERT_TRUE(Admin("DELETE FROM machine_codes"));
    }
    auto first = Store("bench-A", "li");
    // Seeded from another bench with the full range 0-9999, so the refusal must name that bench as
    // the holder.
    for (const int s : c.used) ASSERT_TRUE(first->Claim(Claim("08", "1", s, 0, 9999)).status.ok());
    auto second = Store("bench-B", "zhao");
    const ClaimResult r = second->Claim(Claim("08", "1", c.asked, c.rangeStart, c.rangeEnd));
    EXPECT_EQ(r.status.error, StoreError::kTaken);
    EXPECT_EQ(r.id, 0);
    ASSERT_TRUE(r.taken.has_value());
    EXPECT_EQ(r.taken->bench, "bench-A");
    // The message names the code, the first claim's time as local text, and its bench and
    // operator.
    EXPECT_THAT(r.status.message, HasSubstr("机器码 081" + SequenceText(c.asked) + " 已于 " +
                                            LocalText(r.taken->claimedAt) + " 分配（工位 bench-A，操作员 li）"));
    EXPECT_THAT(r.status.message, ::testing::EndsWith(c.expected));
    // A refusal writes no row, so the journal keeps only the seeded codes.
    EXPECT_EQ(Journal(*second).size(), c.used.size());
  }
}

// One case of a store-chosen sequence, with codes already issued by batch and the requested range.
struct NextCase {
  const char* name;
  std::vector<std::pair<std::string, int>> used;  // batch and sequence already issued in year 08
  int rangeStart;
  int rangeEnd;
  std::optional<std::string> code;  // nullopt: the range is used up
};

TEST_P(RecordStoreTest, WithoutATypedSequenceTheJournalGivesOneAboveItsHighestInTheRange) {
  // Traces: an empty 5-10 gives 0005; an empty 0-10 skips 0000 and gives 0001; {5,6,8} gives 9; in
  // 0-10, {3,20} gives 4; batch 2 is ignored; a used 10 in 5-10, or an end before the start,
  // leaves none.
  const std::vector<NextCase> cases = {
      {"an empty range starts at its start", {}, 5, 10, "0810005"},
      {"a range from 0000 starts at 0001", {}, 0, 10, "0810001"},
      {"a typed 0000 is followed by 0001", {{"1", 0}}, 0, 10, "0810001"},
      {"one above the highest, a hole stays a hole", {{"1", 5}, {"1", 6}, {"1", 8}}, 5, 10, "0810009"},
      {"numbers outside the range do not count", {{"1", 3}, {"1", 20}}, 0, 10, "0810004"},
      {"another batch does not count", {{"2", 7}}, 5, 10, "0810005"},
      {"the range's end used", {{"1", 9}, {"1", 10}}, 5, 10, std::nullopt},
      {"a range that ends before it starts", {}, 10, 5, std::nullopt},
  };
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != cases[0].name) {
      ASSERT_TRUE(Admin("DELETE FROM machine_codes"));
    }
    auto store = Store();
    for (const auto& [batch, sequence] : c.used) {
      ASSERT_TRUE(store->Claim(Claim("08", batch, sequence, 0, 9999)).status.ok());
    }
    CodeClaim next = Claim("08", "1", 0, c.rangeStart, c.rangeEnd);
    // The helper always sets a sequence; resetting it makes the store choose one.
    next.sequence.reset();
    const ClaimResult r = store->Claim(next);
    if (c.code) {
      ASSERT_TRUE(r.status.ok()) << r.status.message;
      EXPECT_EQ(r.machineCode, *c.code);
      // The returned sequence is the code's last four digits: "0810009" gives 9.
      EXPECT_EQ(r.sequence, std::stoi(c.code->substr(3)));
      EXPECT_EQ(Journal(*store).size(), c.used.size() + 1);
    } else {
      EXPECT_EQ(r.status.error, StoreError::kRangeFull);
      EXPECT_THAT(r.status.message, HasSubstr("序号范围 " + SequenceText(c.rangeStart) + "-" +
                                              SequenceText(c.rangeEnd) + " 内已无可用序号"));
      EXPECT_EQ(Journal(*store).size(), c.used.size());
    }
  }
}

TEST_P(RecordStoreTest, AUsedUpRangeNamesTheHighestSequenceIssuedInIt) {
  auto store = Store();
  ASSERT_TRUE(store->Claim(Claim("08", "1", 10)).status.ok());
  CodeClaim next = Claim("08", "1", 0, 5, 10);
  next.sequence.reset();
  // The full message includes the highest sequence issued in the batch, 0010, beside the exhausted
  // range.
  EXPECT_EQ(store->Claim(next).status.message,
            "序号范围 0005-0010 内已无可用序号（08 年第 1 批已分配到 0010），请设置新的序号范围或批次");
}

TEST_P(RecordStoreTest, CodesTheJournalCannotHoldAreRefusedBeforeTheDatabase) {
  struct Case {
    const char* year;
    const char* batch;
    int sequence;
  };
  auto store = Store();
  // Refused cases: a one-digit or three-digit year, a two-character or empty batch, a non-digit
  // year, sequence 10000 (five digits) and -1.
  for (const Case c : {Case{"8", "1", 1}, Case{"081", "1", 1}, Case{"08", "12", 1}, Case{"08", "", 1},
                       Case{"0a", "1", 1}, Case{"08", "1", 10000}, Case{"08", "1", -1}}) {
    SCOPED_TRACE(std::string(c.year) + "/" + c.batch + "/" + std::to_string(c.sequence));
    EXPECT_EQ(store->Claim(Claim(c.year, c.batch, c.sequence)).status.error, StoreError::kBadInput);
  }
  // Every case is refused before the database, so the journal stays empty.
  EXPECT_TRUE(Journal(*store).empty());
}

TEST_P(RecordStoreTest, AnOutcomeIsRecordedOnceAndOnlyForAPendingCode) {
  auto store = Store();
  int sequence = 1;
  for (const Outcome outcome : {Outcome::kConfirmed, Outcome::kNoAnswer, Outcome::kRefused}) {
    SCOPED_TRACE(OutcomeKey(outcome));
    // Incrementing the sequence gives each outcome its own code in batch 3.
    const ClaimResult r = store->Claim(Claim("25", "3", sequence++));
    ASSERT_TRUE(r.status.ok()) << r.status.message;
    const StoreStatus done = store->Conclude(r.id, outcome);
    ASSERT_TRUE(done.ok()) << done.message;
    // A late second word (a 0x90 after the time-out) changes nothing.
    const Outcome other = outcome == Outcome::kConfirmed ? Outcome::kNoAnswer : Outcome::kConfirmed;
    EXPECT_FALSE(store->Conclude(r.id, other).ok());
    RecordFilter filter;
    filter.codePrefix = r.machineCode;
    const auto journal = Journal(*store, filter);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].outcome, outcome);
    // The conclusion time, compared as text, is never earlier than the claim time.
    EXPECT_GE(journal[0].concludedAt, journal[0].claimedAt);
  }
  const ClaimResult pending = store->Claim(Claim("25", "3", sequence));
  // Pending is not an outcome a code can be concluded with, so it counts as bad input; an unknown
  // id fails as well.
  EXPECT_EQ(store->Conclude(pending.id, Outcome::kPending).error, StoreError::kBadInput);
  EXPECT_FALSE(store->Conclude(pending.id + 1000, Outcome::kConfirmed).ok());
}

TEST_P(RecordStoreTest, ARefusedCodeIsNeverIssuedAgain) {
  auto store = Store();
  const ClaimResult r = store->Claim(Claim("25", "1", 5));
  // A refused code still counts as taken; concluding it does not free the sequence.
  ASSERT_TRUE(store->Conclude(r.id, Outcome::kRefused).ok());
  EXPECT_EQ(store->Claim(Claim("25", "1", 5)).status.error, StoreError::kTaken);
}

TEST_P(RecordStoreTest, TheJournalFiltersByCodePrefixAndTimeNewestFirstWhenLimited) {
  auto store = Store();
  for (const int s : {1, 2, 3}) ASSERT_TRUE(store->Claim(Claim("08", "1", s)).status.ok());
  ASSERT_TRUE(store->Claim(Claim("08", "2", 1)).status.ok());

  struct Case {
    const char* name;
    RecordFilter filter;
    std::vector<std::string> codes;
  };
  // Filter fields in order: code prefix, since time as UTC text, and limit, where 0 means no
  // limit. With a limit, the newest come first; without one, the oldest come first.
  const std::vector<Case> cases = {
      {"all, oldest first", {}, {"0810001", "0810002", "0810003", "0820001"}},
      {"one batch", {"081", "", 0}, {"0810001", "0810002", "0810003"}},
      {"one code", {"0810002", "", 0}, {"0810002"}},
      {"no match", {"09", "", 0}, {}},
      {"newest two", {"", "", 2}, {"0820001", "0810003"}},
      {"since the future", {"", "2999-01-01T00:00:00.000Z", 0}, {}},
      {"since long ago", {"08", "2000-01-01T00:00:00.000Z", 0}, {"0810001", "0810002", "0810003", "0820001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> codes;
    for (const auto& e : Journal(*store, c.filter)) codes.push_back(e.machineCode);
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_P(RecordStoreTest, OutsideTextIsStoredAsDataNeverAsSql) {
  // Quotes and SQL fragments in the bench, operator and type text must reach the rows literally.
  auto store = Store("b'; DROP TABLE machine_codes; --", "o\"p");
  CodeClaim claim = Claim("08", "1", 1);
  claim.typeText = "x'); DELETE FROM machine_codes; --";
  ASSERT_TRUE(store->Claim(claim).status.ok());
  std::vector<JournalEntry> entries;
  RecordFilter filter;
  filter.codePrefix = "0' OR '1'='1";
  // A prefix holding quotes and letters is refused as bad input, by both Journal and Tests, rather
  // than matched.
  EXPECT_EQ(store->Journal(filter, entries).error, StoreError::kBadInput);
  std::vector<TestEntry> tests;
  EXPECT_EQ(store->Tests(filter, tests).error, StoreError::kBadInput);
  const auto journal = Journal(*store);
  ASSERT_EQ(journal.size(), 1u);
  // The table survived, and the hostile text reads back exactly as given.
  EXPECT_EQ(journal[0].typeText, claim.typeText);
  EXPECT_EQ(journal[0].bench, "b'; DROP TABLE machine_codes; --");
  EXPECT_EQ(journal[0].operatorName, "o\"p");
}

TEST_P(RecordStoreTest, TestRecordsKeepTheirValuesInOrderAndFilterLikeTheJournal) {
  auto store = Store("bench-2", "chen");
  TestRecord readings{TestAction::kReadings, "0810001",
                      {{"场强电压", "1234"}, {"电源电量", "812"}, {"数据质量", "理想--235"}, {"SQ门限值", "40"},
                       {"驻波数据", "12"}}};
  TestRecord transmit{TestAction::kTransmitter, "0810002", {{"模式", "数字电台1"}, {"发射", "打开"}}};
  // A record with no values is still stored and listed.
  TestRecord empty{TestAction::kSquelch, "0810002", {}};
  for (const TestRecord* r : {&readings, &transmit, &empty}) {
    const StoreStatus s = store->AppendTest(*r);
    ASSERT_TRUE(s.ok()) << s.message;
  }
  std::vector<TestEntry> tests;
  ASSERT_TRUE(store->Tests({}, tests).ok());
  ASSERT_EQ(tests.size(), 3u);
  EXPECT_EQ(tests[0].action, TestAction::kReadings);
  EXPECT_EQ(tests[0].machineCode, "0810001");
  EXPECT_EQ(tests[0].bench, "bench-2");
  EXPECT_EQ(tests[0].operatorName, "chen");
  EXPECT_EQ(tests[0].values, readings.values);
  EXPECT_EQ(tests[1].values, transmit.values);
  EXPECT_TRUE(tests[2].values.empty());

  RecordFilter one;
  one.codePrefix = "0810002";
  // Limit 1 with the prefix keeps only the newest record for 0810002, the squelch one.
  one.limit = 1;
  ASSERT_TRUE(store->Tests(one, tests).ok());
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].action, TestAction::kSquelch);
}

TEST_P(RecordStoreTest, ATestRecordWithoutAValidCodeWritesNothing) {
  auto store = Store();
  // An empty, a six-digit, an eight-digit and a non-digit code are each refused.
  for (const char* code : {"", "081000", "08100011", "08a0001"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(store->AppendTest({TestAction::kReadings, code, {{"a", "1"}}}).error, StoreError::kBadInput);
  }
  std::vector<TestEntry> tests;
  ASSERT_TRUE(store->Tests({}, tests).ok());
  EXPECT_TRUE(tests.empty());
}

TEST_P(RecordStoreTest, AFailedActionLeavesNoHalfRecord) {
  auto store = Store();
  ASSERT_TRUE(store->AppendTest({TestAction::kReadings, "0810001", {{"a", "1"}}}).ok());
  // Values of a record must be stored whole; make the second value fail.
  ASSERT_TRUE(Admin("CREATE UNIQUE INDEX one_value_name ON test_values (name)"));
  const StoreStatus s = store->AppendTest({TestAction::kReadings, "0810002", {{"b", "2"}, {"a", "3"}}});
  EXPECT_FALSE(s.ok());
  std::vector<TestEntry> tests;
  ASSERT_TRUE(store->Tests({}, tests).ok());
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].machineCode, "0810001");
}

TEST_P(RecordStoreTest, TheSchemaIsMadeOnceKeptAcrossOpensAndANewerOneIsLeftAlone) {
  {
    auto store = Store();
    ASSERT_TRUE(store->Claim(Claim("08", "1", 1)).status.ok());
  }
  auto again = Store();
  ASSERT_TRUE(again->Open().ok());
  EXPECT_EQ(Journal(*again).size(), 1u);
  // The claimed code persisted across the reopen and is still taken.
  EXPECT_EQ(again->Claim(Claim("08", "1", 1)).status.error, StoreError::kTaken);

  // Raising the version to 99 stands for a journal written by a newer program. The store refuses
  // it and names 99 rather than touching it.
  ASSERT_TRUE(Admin("UPDATE schema_version SET version = 99"));
  auto older = Store();
  const ClaimResult r = older->Claim(Claim("08", "1", 2));
  EXPECT_EQ(r.status.error, StoreError::kNewerSchema);
  EXPECT_THAT(r.status.message, HasSubstr("99"));
  // Restoring the version shows that the refusal left the row in place.
  ASSERT_TRUE(Admin("UPDATE schema_version SET version = " + std::to_string(RecordStore::kSchemaVersion)));
  EXPECT_EQ(Journal(*Store()).size(), 1u);
}

TEST_P(RecordStoreTest, AWriterHoldingTheStorePastThreeSecondsIsReported) {
  auto store = Store();
  ASSERT_TRUE(store->Open().ok());
  // Another program holds an unfinished write of the same code.
  const auto claim = Claim("08", "1", 1);
  // Only one of the two holders is opened, the one for the backend under test.
  sqlite3* holder = nullptr;
  PGconn* pgHolder = nullptr;
  const std::string insert =
      "INSERT INTO machine_codes (machine_code, code_value, production_year, batch, sequence, type_index,"
      " type_code, type_text, claimed_at, bench, operator_name, port)"
      " VALUES ('0810001', 810001, '08', '1', 1, 0, 17, '', '2025-01-01T00:00:00.000Z', 'x', 'y', 'z')";
  if (GetParam() == Backend::kSqlite) {
    ASSERT_EQ(::sqlite3_open(config_.sqlitePath.c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock, and the uncommitted insert keeps it held.
    ASSERT_EQ(::sqlite3_exec(holder, ("BEGIN IMMEDIATE; " + insert).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  } else {
    pgHolder = ::PQconnectdb(config_.database.c_str());
    ASSERT_EQ(::PQstatus(pgHolder), CONNECTION_OK);
    ::PQclear(::PQexec(pgHolder, ("BEGIN; " + insert).c_str()));
  }
  const auto start = std::chrono::steady_clock::now();
  const ClaimResult r = store->Claim(claim);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status.error, StoreError::kBusy) << r.status.message;
  EXPECT_THAT(r.status.message, HasSubstr("3 秒"));
  // The claim must have waited about its full three seconds before reporting busy; the 100 ms
  // margin allows for timer slack.
  EXPECT_GE(waited, std::chrono::milliseconds(2900));
  if (holder != nullptr) {
    ::sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    ::sqlite3_close(holder);
  }
  if (pgHolder != nullptr) ::PQfinish(pgHolder);  // ends its transaction unfinished
  // Once the other program is gone the code is free.
  EXPECT_TRUE(store->Claim(claim).status.ok());
  EXPECT_EQ(Journal(*store).size(), 1u);
}

TEST_P(RecordStoreTest, TheJournalCheckFindsGapsAndUnconfirmedCodes) {
  auto store = Store();
  std::vector<std::int64_t> ids;
  // Sequences 1, 2, 5 and 6 leave 3-4 as the gap.
  for (const int s : {1, 2, 5, 6}) ids.push_back(store->Claim(Claim("08", "1", s)).id);
  ASSERT_TRUE(store->Conclude(ids[0], Outcome::kConfirmed).ok());
  ASSERT_TRUE(store->Conclude(ids[1], Outcome::kConfirmed).ok());
  ASSERT_TRUE(store->Conclude(ids[2], Outcome::kNoAnswer).ok());
  ASSERT_TRUE(store->Conclude(ids[3], Outcome::kRefused).ok());
  const CheckReport report = CheckJournal(Journal(*store));
  EXPECT_TRUE(report.duplicates.empty());
  // Per these outcomes, the no-answer code is listed as unconfirmed and the refused one as unsent.
  ASSERT_EQ(report.gaps.size(), 1u);
  EXPECT_EQ(report.gaps[0].first, 3);
  EXPECT_EQ(report.gaps[0].last, 4);
  ASSERT_EQ(report.unconfirmed.size(), 1u);
  EXPECT_EQ(report.unconfirmed[0].machineCode, "0810005");
  ASSERT_EQ(report.unsent.size(), 1u);
  EXPECT_EQ(report.unsent[0].machineCode, "0810006");
}

// The port listing names the last radio seen on an adapter by any of its
// names; a name that is only part of another one ("/dev/ttyUSB1" of "/dev/ttyUSB10")
// matches nothing else.
TEST_P(RecordStoreTest, LastOnPortFindsTheNewestRadioOnAnyOfTheDeviceNames) {
  auto store = Store();
  // An ASSERT inside the lambda returns only from the lambda, not from the test.
  const auto claimOn = [&](int sequence, const std::string& port) {
    CodeClaim c = Claim("08", "1", sequence);
    c.port = port;
    ASSERT_TRUE(store->Claim(c).status.ok());
  };
  claimOn(1, "COM1 /dev/ttyUSB0");
  claimOn(2, "COM2 /dev/ttyUSB10");
  claimOn(3, "/dev/serial/by-id/usb-a_b-if00-port0");
  claimOn(4, "COM3 /dev/ttyUSB0");
  // % and _ are LIKE wildcards; the cases below that must find nothing show that this row never
  // acts as a pattern.
  claimOn(5, "COM4 /dev/tty%_");

  struct Case {
    const char* name;
    std::vector<std::string> names;
    const char* expected;  // "" for none
  };
  // Names match whole within the space-separated column. /dev/ttyUSB0 finds codes 1 and 4 and
  // returns the newer, 4. /dev/ttyUSB1 must not match ttyUSB10, and a by-id name matches when it
  // stands alone.
  const std::vector<Case> cases = {
      {"newest of two on one node", {"/dev/ttyUSB0"}, "0810004"},
      {"a longer node is another device", {"/dev/ttyUSB1"}, ""},
      {"by-id name alone in the column", {"/dev/ttyUSB7", "/dev/serial/by-id/usb-a_b-if00-port0"}, "0810003"},
      {"a prefix of a node is another device", {"/dev/ttyUSB"}, ""},
      {"no names", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<JournalEntry> last;
    // The call succeeds even when nothing matches and reports that by leaving last empty.
    ASSERT_TRUE(store->LastOnPort(c.names, last).ok());
    EXPECT_EQ(last ? last->machineCode : "", c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordStoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         BackendName);

}  // namespace
}  // namespace trainradio::records::testing
