// The pure helpers of the records: machine codes, times, CSV, the check and
// the names of outcomes and actions.

#include <stdlib.h>
#include <time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/csv_export.h"
#include "records/journal_check.h"
#include "records/machine_code.h"
#include "records/record_time.h"
#include "records/record_types.h"
#include "records/result_rows.h"

namespace trainradio::records {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ComposeMachineCode joins a two-digit year, a one-digit batch and a four-digit sequence into
// seven digits. For example, "08", "1" and 1 give "0810001". The number MachineCodeValue reads
// from that code loses the leading zero, giving 810001.
TEST(MachineCodeTest, ComposesSevenDigitsAndTheNumberTheRadioGets) {
  EXPECT_EQ(ComposeMachineCode("08", "1", 1), "0810001");
  EXPECT_EQ(MachineCodeValue("0810001"), 810001u);
  EXPECT_EQ(ComposeMachineCode("99", "9", 9999), "9999999");
  EXPECT_EQ(MachineCodeValue("9999999"), 9999999u);  // fits 24 bits
  // The three refused inputs are a one-digit year, a batch that is not a digit, and a sequence of
  // five digits (10000). The streamed fields name the case that failed.
  for (const auto& [year, batch, seq] : {std::tuple{"8", "1", 1}, std::tuple{"08", "x", 1}, std::tuple{"08", "1", 10000}}) {
    EXPECT_FALSE(ComposeMachineCode(year, batch, seq)) << year << batch << seq;
  }
  // MachineCodeValue takes only exactly seven digits: empty text, six digits, eight digits and a
  // dash are all refused.
  for (const char* code : {"", "081000", "08100011", "08-0001"}) EXPECT_FALSE(MachineCodeValue(code)) << code;
}

// Fixes TZ at Asia/Shanghai (UTC+8) for each test so the conversions have known answers, then puts
// the caller's zone back.
class RecordTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) saved_ = tz;
    // hadTz_ tells an unset TZ apart from an empty one, so TearDown can unset it again instead of
    // leaving it set to "".
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
  }
  // tzset runs again after the restore so that later tests in the same process see the original
  // zone, not Shanghai.
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string saved_;
  bool hadTz_ = false;
};

// A bare date means local midnight, so at UTC+8 "2025-06-01" becomes 2025-05-31T16:00:00.000Z.
// Times with minutes or seconds move back eight hours. Impossible days or months, words, trailing
// characters and empty text give nullopt.
TEST_F(RecordTimeTest, LocalDatesBecomeUtcAndStoredTimesShowLocally) {
  struct Case {
    const char* typed;
    const char* utc;  // nullptr: refused
  };
  for (const Case c : {Case{"2025-06-01", "2025-05-31T16:00:00.000Z"},
                       Case{"2025-06-01 08:30", "2025-06-01T00:30:00.000Z"},
                       Case{"2025-06-01 08:30:15", "2025-06-01T00:30:15.000Z"},
                       Case{"2999-01-01", "2998-12-31T16:00:00.000Z"},
                       Case{"2025-02-31", nullptr}, Case{"2025-13-01", nullptr}, Case{"yesterday", nullptr},
                       Case{"2025-06-01x", nullptr}, Case{"", nullptr}}) {
    SCOPED_TRACE(c.typed);
    const auto utc = UtcFromLocalDate(c.typed);
    if (c.utc == nullptr) {
      EXPECT_FALSE(utc.has_value());
    } else {
      EXPECT_EQ(utc, c.utc);
    }
  }
  // LocalText converts in the other direction and drops the milliseconds. Text it cannot read
  // comes back unchanged.
  EXPECT_EQ(LocalText("2025-06-01T00:30:15.123Z"), "2025-06-01 08:30:15");
  EXPECT_EQ(LocalText("garbage"), "garbage");
}


// A bare date gives the instant its day ends, which is local midnight of the next day:
// "2025-06-01" becomes 2025-06-01T16:00:00.000Z. A date with a time is taken as that exact moment.
// "2025-02-29" is refused because 2025 is not a leap year.
TEST_F(RecordTimeTest, APeriodEndsAfterItsLastDayAndDatesMoveByCalendarDays) {
  struct Case {
    const char* typed;
    const char* until;  // nullptr: refused
  };
  for (const Case c : {Case{"2025-06-01", "2025-06-01T16:00:00.000Z"}, Case{"2024-12-31", "2024-12-31T16:00:00.000Z"},
                       Case{"2025-06-01 08:30", "2025-06-01T00:30:00.000Z"}, Case{"2025-02-29", nullptr},
                       Case{"tomorrow", nullptr}}) {
    SCOPED_TRACE(c.typed);
    const auto until = UtcUntilLocalDate(c.typed);
    if (c.until == nullptr) {
      EXPECT_FALSE(until.has_value());
    } else {
      EXPECT_EQ(until, c.until);
    }
  }
  // ShiftDate counts calendar days across month ends, year ends and leap days (2024-03-01 minus
  // one is 02-29). An impossible start date gives nullopt even with a shift of zero.
  EXPECT_EQ(ShiftDate("2025-03-01", -1), "2025-02-28");
  EXPECT_EQ(ShiftDate("2024-03-01", -1), "2024-02-29");
  EXPECT_EQ(ShiftDate("2025-12-31", 1), "2026-01-01");
  EXPECT_EQ(ShiftDate("2025-06-30", -29), "2025-06-01");
  EXPECT_EQ(ShiftDate("2025-02-30", 0), std::nullopt);
}

// LocalZoneName strips a leading colon or the zoneinfo folder from TZ, passes POSIX rules such as
// "CST-8" through unchanged, and names an empty TZ "UTC". TearDown restores the TZ that this loop
// overwrites.
TEST_F(RecordTimeTest, TheLocalZoneIsNamedAsTheDatabaseServerKnowsIt) {
  struct Case {
    const char* tz;
    const char* name;
  };
  for (const Case c : {Case{"Asia/Shanghai", "Asia/Shanghai"}, Case{":Europe/Berlin", "Europe/Berlin"},
                       Case{"/usr/share/zoneinfo/Asia/Urumqi", "Asia/Urumqi"}, Case{"CST-8", "CST-8"},
                       Case{"", "UTC"}}) {
    SCOPED_TRACE(c.tz);
    ::setenv("TZ", c.tz, 1);
    EXPECT_EQ(LocalZoneName(), c.name);
  }
}
// Fields holding a comma, quote or newline are quoted, with inner quotes doubled. A leading =, @,
// - or + gets an apostrophe in front. When both rules apply, as with "+x,y", the apostrophe goes
// inside the quotes.
TEST(CsvTest, FieldsAreQuotedWhereNeededAndFormulasDefused) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{"0810001", "0810001"}, Case{"a,b", "\"a,b\""}, Case{"say \"hi\"", "\"say \"\"hi\"\"\""},
                       Case{"two\nlines", "\"two\nlines\""}, Case{"=1+2", "'=1+2"}, Case{"@SUM(A1)", "'@SUM(A1)"},
                       Case{"-cmd", "'-cmd"}, Case{"+x,y", "\"'+x,y\""}, Case{"", ""}}) {
    EXPECT_EQ(CsvField(c.in), c.out) << c.in;
  }
}

// The export starts with the UTF-8 byte order mark before the header. The type code is written in
// hex (0x21) and the outcome as its display text, not its key.
TEST(CsvTest, TheJournalExportStartsWithABomAndEndsLinesWithCrLf) {
  JournalEntry e;
  e.machineCode = "0810001";
  e.typeIndex = 4;
  e.typeCode = 0x21;
  e.typeText = "RM20T数字手持机";
  e.year = "08";
  e.batch = "1";
  e.sequence = 1;
  e.claimedAt = "2025-06-01T00:30:15.123Z";
  e.bench = "b1";
  e.operatorName = "li";
  e.port = "COM1";
  e.outcome = Outcome::kConfirmed;
  const std::string csv = JournalCsv({e});
  EXPECT_THAT(csv, StartsWith("\xEF\xBB\xBF机器码,"));
  // The leading \r\n shows the data row directly follows the header, and the trailing \r\n comes
  // after an empty final column.
  EXPECT_THAT(csv, HasSubstr("\r\n0810001,4,0x21,RM20T数字手持机,08,1,1,2025-06-01T00:30:15.123Z,b1,li,COM1,已确认,\r\n"));
}

// A test action, an operation on a radio whose code was not read, and a plan
// run that judged one reading twice at the same step (each sample) and one
// with open limits.
struct MixedRecords {
  // A test entry of the readings action with two named values and no result.
  TestEntry test{1, "2025-06-01T08:00:00.000Z", "b", "o", "0810001", TestAction::kReadings,
                 {{"场强电压", "1"}, {"驻波数据", "2"}}};
  // The machine code is nullopt, and the duration 12'345 is later shown as 12.345 seconds.
  OperationEntry operation{7, "2025-06-01T08:00:01.000Z", 12'345, "b2", "o2", "3", "COM3", std::nullopt,
                           "terminal write", OperationResult::kFailed, "操作失败！请检查设备连接是否正常？"};
  // Two measurements at step 2 share a name, which the CSV must tell apart. The step 3 limit has
  // no low bound, and the duration 4'005 becomes 4.005.
  PlanRunEntry run{9, "2025-06-01T07:59:59.000Z", 4'005, "b", "o", "1", "/dev/ttyUSB0", "0810002", "出厂检验",
                   "2", std::string(64, 'c'), Verdict::kMarginal, "",
                   {{2, "Readings", "SupplyLevel", 701, 700, 800, "", Verdict::kMarginal},
                    {2, "Readings", "SupplyLevel", 750.5, 700, 800, "", Verdict::kPass},
                    {3, "Readings", "StandingWave", 0, std::nullopt, 200, "", Verdict::kPass}}};
  // ResultRows merges the three kinds into one list ordered by time: the run at 07:59:59, the test
  // at 08:00:00, then the operation at 08:00:01.
  std::vector<ResultRow> Rows() const { return ResultRows({test}, {operation}, {run}); }
};

// A plan run's item is "测试计划" followed by the plan name and version. A test action has no result.
// A missing machine code becomes an empty string.
TEST(ResultRowsTest, AllKindsOfRecordAreListedTogetherOldestFirst) {
  const auto rows = MixedRecords().Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].item, "测试计划 出厂检验 2");
  EXPECT_EQ(rows[0].result, "临界");
  EXPECT_EQ(rows[0].seconds, "4.005");
  EXPECT_EQ(rows[1].item, "监测参数");
  EXPECT_EQ(rows[1].result, "");
  EXPECT_EQ(rows[2].item, "terminal write");
  EXPECT_EQ(rows[2].machineCode, "");
  EXPECT_EQ(rows[2].result, "失败");
  EXPECT_EQ(rows[2].seconds, "12.345");
}

// After code, item, bench and operator come key=value pairs. An empty code is shown as seven
// dashes. Each measurement reads step, name=value, limits and verdict, with an open bound left
// blank as in [..200].
TEST(ResultRowsTest, AListLineKeepsTodaysColumnsFirstAndAddsResultsAndMeasurements) {
  const auto rows = MixedRecords().Rows();
  EXPECT_THAT(ResultLine(rows[1]), testing::EndsWith("  0810001  监测参数  b  o  场强电压=1  驻波数据=2"));
  EXPECT_THAT(ResultLine(rows[2]),
              testing::EndsWith("  -------  terminal write  b2  o2  结果=失败  槽位=3  串口=COM3  用时=12.345s"
                                "  信息=操作失败！请检查设备连接是否正常？"));
  EXPECT_THAT(ResultLine(rows[0]),
              testing::EndsWith("  0810002  测试计划 出厂检验 2  b  o  结果=临界  槽位=1  串口=/dev/ttyUSB0  用时=4.005s"
                                "  步骤2 SupplyLevel=701 [700..800] 临界  步骤2 SupplyLevel=750.5 [700..800] 通过"
                                "  步骤3 StandingWave=0 [..200] 通过"));
}

// getline splits on \n, so each line keeps the \r of its CRLF ending. Header order is the fixed
// columns, then one column per test value name, then a value column and a verdict column for each
// measurement, with a repeated name suffixed "#2". Columns a row lacks stay empty.
TEST(CsvTest, TestExportKeepsTodaysColumnsFirstThenEveryValueAndMeasurementThenTheNewColumns) {
  std::istringstream lines(TestsCsv(MixedRecords().Rows()));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  const std::string sha(64, 'c');
  EXPECT_THAT(rows, ElementsAre("\xEF\xBB\xBF时间(UTC),工位,操作员,机器码,项目,场强电压,驻波数据,"
                                "步骤2 SupplyLevel,步骤2 SupplyLevel 判定,步骤2 SupplyLevel #2,"
                                "步骤2 SupplyLevel #2 判定,步骤3 StandingWave,步骤3 StandingWave 判定,"
                                "结果,槽位,串口,计划,计划版本,计划SHA-256,用时(秒),信息\r",
                                "2025-06-01T07:59:59.000Z,b,o,0810002,测试计划 出厂检验 2,,,701,临界,750.5,通过,0,通过,"
                                "临界,1,/dev/ttyUSB0,出厂检验,2," + sha + ",4.005,\r",
                                "2025-06-01T08:00:00.000Z,b,o,0810001,监测参数,1,2,,,,,,,,,,,,,,\r",
                                "2025-06-01T08:00:01.000Z,b2,o2,,terminal write,,,,,,,,,失败,3,COM3,,,,12.345,"
                                "操作失败！请检查设备连接是否正常？\r"));
}

// Whole numbers print without a decimal point. Fractions print up to six decimals without trailing
// zeros, so 1850.333333333333 becomes 1850.333333. LimitsText leaves an unset bound empty on its
// side of "..".
TEST(ResultRowsTest, NumbersAndLimitsReadAsAPersonWritesThem) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case c : {Case{1850, "1850"}, Case{701.5, "701.5"}, Case{-3, "-3"}, Case{0.125, "0.125"},
                       Case{1850.333333333333, "1850.333333"}, Case{65535, "65535"}}) {
    EXPECT_EQ(ValueText(c.value), c.text) << c.value;
  }
  MeasurementRecord m;
  EXPECT_EQ(LimitsText(m), "[..]");
  m.low = 3300;
  EXPECT_EQ(LimitsText(m), "[3300..]");
  m.high = 4200.5;
  EXPECT_EQ(LimitsText(m), "[3300..4200.5]");
  m.low.reset();
  EXPECT_EQ(LimitsText(m), "[..4200.5]");
}

TEST(CsvTest, AFileIsReplacedWholeOrNotAtAll) {
  std::string dir = (std::filesystem::temp_directory_path() / "trainradio-csv-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, which is why it gets dir.data() and dir then
  // holds the real folder name.
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/out.csv";
  ASSERT_TRUE(WriteTextFile(path, "old").ok());
  ASSERT_TRUE(WriteTextFile(path, "new text").ok());
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "new text");
  // Writing into a folder that does not exist fails, and the message names the target path.
  const StoreStatus bad = WriteTextFile(dir + "/missing/out.csv", "x");
  EXPECT_FALSE(bad.ok());
  EXPECT_THAT(bad.message, HasSubstr(dir + "/missing/out.csv"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary file left
  std::filesystem::remove_all(dir);
}

// Splits a code into its year (first two characters), batch (third) and sequence (last four, read
// by stoi, so "0001" becomes 1).
JournalEntry Entry(const char* code, Outcome outcome = Outcome::kConfirmed) {
  JournalEntry e;
  e.machineCode = code;
  e.year = std::string(code).substr(0, 2);
  e.batch = std::string(code).substr(2, 1);
  e.sequence = std::stoi(std::string(code).substr(3));
  e.outcome = outcome;
  e.bench = "b";
  return e;
}

TEST(JournalCheckTest, ReportsDuplicatesGapsPerBatchAndUnconfirmedCodes) {
  // Gaps are only looked for between codes claimed within a year and batch: 0820005 alone in batch
  // 2 raises no gap for 0820001-0820004.
  const CheckReport clean = CheckJournal({Entry("0810001"), Entry("0810002"), Entry("0820005")});
  EXPECT_TRUE(clean.Clean());
  EXPECT_THAT(CheckLines(clean), ElementsAre("日志无异常"));

  // Codes 1, 4, 5 and 9 of batch 1 leave the gaps 2-3 and 6-8, and 1 and 3 of batch 2 leave 2.
  // Pending and no-answer entries count as unconfirmed (two), and the refused one as unsent.
  const CheckReport report = CheckJournal({Entry("0810001"), Entry("0810001"), Entry("0810004", Outcome::kPending),
                                           Entry("0810005", Outcome::kNoAnswer), Entry("0810009"),
                                           Entry("0820001", Outcome::kRefused), Entry("0820003")});
  ASSERT_EQ(report.duplicates.size(), 1u);
  EXPECT_EQ(report.duplicates[0].count, 2);
  const auto lines = CheckLines(report);
  EXPECT_THAT(lines, ::testing::Contains("重复: 机器码 0810001 在日志中出现 2 次"));
  EXPECT_THAT(lines, ::testing::Contains("缺号: 08 年第 1 批 0810002-0810003 未分配"));
  EXPECT_THAT(lines, ::testing::Contains("缺号: 08 年第 1 批 0810006-0810008 未分配"));
  EXPECT_THAT(lines, ::testing::Contains("缺号: 08 年第 2 批 0820002 未分配"));
  EXPECT_EQ(report.unconfirmed.size(), 2u);
  ASSERT_EQ(report.unsent.size(), 1u);
  EXPECT_EQ(report.unsent[0].machineCode, "0820001");
}

// The journal keeps outcomes and actions by key: each must come back as itself,
// and a key the program does not know must not pass for one it does.
TEST(RecordTypesTest, KeysComeBackAsTheirValuesAndUnknownKeysAsNothing) {
  for (Outcome o : {Outcome::kPending, Outcome::kConfirmed, Outcome::kNoAnswer, Outcome::kRefused}) {
    SCOPED_TRACE(OutcomeKey(o));
    EXPECT_EQ(OutcomeFromKey(OutcomeKey(o)), o);
    EXPECT_STRNE(OutcomeText(o), "");
  }
  for (TestAction a : {TestAction::kReadAll, TestAction::kWriteAll, TestAction::kReadings, TestAction::kTransmitter,
                       TestAction::kFieldStrength, TestAction::kSquelch}) {
    SCOPED_TRACE(TestActionKey(a));
    EXPECT_EQ(TestActionFromKey(TestActionKey(a)), a);
    EXPECT_STRNE(TestActionText(a), "");
  }
  EXPECT_STREQ(OutcomeText(Outcome::kConfirmed), "已确认");
  EXPECT_STREQ(TestActionKey(TestAction::kSquelch), "squelch");
  // Lookup takes only the exact stored key: a capitalised "Confirmed" is refused, and so is an
  // empty action key.
  EXPECT_EQ(OutcomeFromKey("Confirmed"), std::nullopt);
  EXPECT_EQ(TestActionFromKey(""), std::nullopt);
}

}  // namespace
}  // namespace trainradio::records
