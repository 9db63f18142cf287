/*
 * Tests how MachineNumbering builds a machine code from a type, year, batch and sequence, checks
 * it against the record store's journal and writes the serial-number file that older tools read.
 * Each test gets a fresh temporary folder holding a SQLite journal and ProTestSerial.ini. Reopen
 * makes the store first and then a numbering given *store_, so the two are always replaced
 * together. A claim first checks its request, then refuses any code the journal already holds,
 * then writes the journal entry and only after that the file. Conclude later sets the outcome of a
 * ticket's entry.
 */
#include "protest/machine_numbering.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ini_profile.h"
#include "protest/serial_number_file.h"
#include "records/record_store.h"

namespace trainradio::protest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class MachineNumberingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trainradio-numbering-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string in place and returns null on failure; the ASSERT
    // then ends SetUp.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    serialPath_ = dir_ / "ProTestSerial.ini";
    Reopen(dir_ / "records.sqlite3");
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ignored);
  }
  void Reopen(const fs::path& database) {
    records::StoreConfig config;
    config.sqlitePath = database.string();
    config.bench = "bench-1";
    config.operatorName = "li";
    store_ = records::MakeRecordStore(config);
    // The numbering is rebuilt over the new store, so it never keeps using the store it was first
    // given.
    numbering_ = std::make_unique<MachineNumbering>(*store_, serialPath_.string());
  }
  // `sequence` typed, or nullopt for the journal's next.
  static NumberingRequest Request(const std::string& year, const std::string& batch,
                                  std::optional<std::string> sequence, const std::string& start = "0000",
                                  const std::string& end = "1000") {
    // In field order: type 4, year, batch, sequence, range start, range end and port "COM1".
    return {4, year, batch, std::move(sequence), start, end, "COM1"};
  }
  std::string FileKey(const char* key) const {
    return IniProfile(serialPath_.string()).ReadString(kSerialSection, key, "<none>");
  }
  std::vector<records::JournalEntry> Journal() {
    std::vector<records::JournalEntry> entries;
    // The check fails the test if the journal cannot be read but still returns whatever was read.
    EXPECT_TRUE(store_->Journal({}, entries).ok());
    return entries;
  }

  fs::path dir_;
  fs::path serialPath_;
  std::unique_ptr<records::RecordStore> store_;
  std::unique_ptr<MachineNumbering> numbering_;
};

TEST_F(MachineNumberingTest, ATypedSequenceIsUsedAsTypedAndTheFileWrittenAsOlderToolsExpect) {
  // The file and the journal know higher numbers; the typed one still counts.
  ASSERT_TRUE(SerialNumberFile(serialPath_.string()).RecordUse(4, "0020", "1").ok());
  // Now the journal holds 0810020 and the file says 0020, and both are above the 7 typed next.
  ASSERT_TRUE(numbering_->Claim(Request("08", "1", "20")).ok());
  const NumberingResult r = numbering_->Claim(Request("08", "1", "7"));
  ASSERT_TRUE(r.ok()) << r.message;
  // Year "08", batch "1" and the sequence padded to four digits, "0007", make "0810007"; codeValue
  // is that code read as a decimal number.
  EXPECT_EQ(r.ticket.machineCode, "0810007");
  EXPECT_EQ(r.ticket.codeValue, 810007u);
  EXPECT_EQ(r.ticket.typeCode, 0x21);
  EXPECT_EQ(r.ticket.sequence, "0007");
  EXPECT_EQ(r.ticket.nextSequence, "0008");
  // The file is rewritten to the issued 0007, even though it held the higher 0020.
  EXPECT_EQ(FileKey(kKeyLastSequence), "0007");
  EXPECT_EQ(FileKey(kKeyBatch), "1");
  EXPECT_EQ(FileKey(kKeyType), "4");
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 2u);
  // The second entry is the claim of 7; its type text and port come from the request.
  EXPECT_EQ(journal[1].typeText, "RM20T数字手持机UHF403~470MHz（列调型）");
  EXPECT_EQ(journal[1].port, "COM1");
}

// The serial-number file lags behind the journal (a kill between the two) or
// runs ahead of it (another tool wrote it): neither decides the number.
TEST_F(MachineNumberingTest, WithoutATypedSequenceTheJournalDecidesAndTheFileFollows) {
  // After this the journal's highest sequence for year 08, batch 1 is 0005.
  for (const char* s : {"1", "2", "3", "4", "5"}) ASSERT_TRUE(numbering_->Claim(Request("08", "1", s)).ok());
  // With the file behind at 0002, the journal's next gives 0006; with the file ahead at 0040, it
  // gives 0007. Either way the file is then set to the issued sequence.
  for (const auto& [onDisk, issued] : {std::pair{"0002", "0006"}, std::pair{"0040", "0007"}}) {
    SCOPED_TRACE(onDisk);
    ASSERT_TRUE(SerialNumberFile(serialPath_.string()).RecordUse(4, onDisk, "1").ok());
    const NumberingResult r = numbering_->Claim(Request("08", "1", std::nullopt));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.ticket.sequence, issued);
    EXPECT_EQ(FileKey(kKeyLastSequence), issued);
  }
}

TEST_F(MachineNumberingTest, AUsedUpRangeIsRefusedByNameAndNothingIsWritten) {
  // With range 5..10 and 10 already claimed, the journal's next would be 11, which is past the
  // end.
  ASSERT_TRUE(numbering_->Claim(Request("08", "1", "10", "5", "10")).ok());
  const std::string before = FileKey(kKeyLastSequence);
  const NumberingResult r = numbering_->Claim(Request("08", "1", std::nullopt, "5", "10"));
  EXPECT_EQ(r.error, NumberingError::kRangeFull);
  // The range ends appear padded to four digits.
  EXPECT_THAT(r.message, HasSubstr("序号范围 0005-0010 内已无可用序号"));
  EXPECT_EQ(Journal().size(), 1u);
  EXPECT_EQ(FileKey(kKeyLastSequence), before);
}

TEST_F(MachineNumberingTest, YearEightBatchOneSequenceOneIsTheCodeOfTheExample) {
  const NumberingResult r = numbering_->Claim(Request("08", "1", "0001"));
  ASSERT_TRUE(r.ok()) << r.message;
  // The code 0810001 read as decimal is 810001, which is 0x0C5C11.
  EXPECT_EQ(r.ticket.codeValue, 0x0C5C11u);
}

TEST_F(MachineNumberingTest, ARepeatedCodeIsRefusedNamingTheNextFreeSequenceAndNothingIsWritten) {
  for (const char* s : {"7", "8", "9", "10", "11"}) ASSERT_TRUE(numbering_->Claim(Request("08", "1", s)).ok());
  ASSERT_TRUE(SerialNumberFile(serialPath_.string()).RecordUse(4, "0011", "1").ok());
  // "0007" typed with leading zeros finds the same code as the "7" claimed earlier.
  const NumberingResult r = numbering_->Claim(Request("08", "1", "0007"));
  EXPECT_EQ(r.error, NumberingError::kTaken);
  EXPECT_THAT(r.message, HasSubstr("机器码 0810007 已于 "));
  // The next free sequence is one past the highest in the journal: 0011 gives 0012.
  EXPECT_THAT(r.message, HasSubstr("下一个可用序号 0012"));
  EXPECT_EQ(r.nextFree, "0012");
  EXPECT_EQ(FileKey(kKeyLastSequence), "0011");
  EXPECT_EQ(Journal().size(), 5u);
}

TEST_F(MachineNumberingTest, ANewBatchOrYearStartsAgainAtOne) {
  ASSERT_TRUE(numbering_->Claim(Request("08", "1", "1")).ok());
  for (const auto& [year, batch, code] : {std::tuple{"08", "2", "0820001"}, std::tuple{"09", "1", "0910001"}}) {
    // A typed 0001 is free each time because the code contains the year and batch, so 0820001 and
    // 0910001 differ from the 0810001 already issued.
    const NumberingResult r = numbering_->Claim(Request(year, batch, "0001"));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.ticket.machineCode, code);
  }
}

TEST_F(MachineNumberingTest, BadGroupValuesAreRefusedWithThePageTextsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    NumberingRequest request;
    NumberingError error;
    const char* message;
  };
  // Types -1 and 23 both give kNoType. Year "8" is reported even though the batch is also empty,
  // so the year is checked first. Sequence 10000 is refused even inside 0..10000 because it has
  // five digits.
  const std::vector<Case> cases = {
      {"no type", {-1, "08", "1", "1", "0", "1000", ""}, NumberingError::kNoType, "请选择机器类型!"},
      {"type past the list", {23, "08", "1", "1", "0", "1000", ""}, NumberingError::kNoType, "请选择机器类型!"},
      {"one-digit year before a bad batch", {4, "8", "", "1", "0", "1000", ""}, NumberingError::kYear,
       "生产年份输入不正确,请输入2位年份!"},
      {"empty batch", {4, "08", "", "1", "0", "1000", ""}, NumberingError::kBatch, "生产批次输入不正确,请输入1位数字!"},
      {"two-digit batch", {4, "08", "12", "1", "0", "1000", ""}, NumberingError::kBatch,
       "生产批次输入不正确,请输入1位数字!"},
      {"below the range", {4, "08", "1", "4", "5", "10", ""}, NumberingError::kOutOfRange, "产品序号不在设置范围内!"},
      {"above the range", {4, "08", "1", "11", "5", "10", ""}, NumberingError::kOutOfRange, "产品序号不在设置范围内!"},
      {"past four digits", {4, "08", "1", "10000", "0", "10000", ""}, NumberingError::kOutOfRange,
       "产品序号不在设置范围内!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumberingResult r = numbering_->Claim(c.request);
    EXPECT_EQ(r.error, c.error);
    // Messages are compared whole, not as substrings.
    EXPECT_EQ(r.message, c.message);
  }
  EXPECT_TRUE(Journal().empty());
  // No refused request left a journal entry or created the file.
  EXPECT_FALSE(fs::exists(serialPath_));
  // The range ends count as inside.
  EXPECT_TRUE(numbering_->Claim(Request("08", "1", "5", "5", "10")).ok());
  // Sequences 5 and 10 are both accepted: the range includes its ends.
  EXPECT_TRUE(numbering_->Claim(Request("08", "1", "10", "5", "10")).ok());
}

TEST_F(MachineNumberingTest, AJournalThatCannotBeOpenedIssuesNothing) {
  // A folder sits where the database file should be, so the store cannot open it.
  fs::create_directory(dir_ / "dir.sqlite3");
  Reopen(dir_ / "dir.sqlite3");
  const NumberingResult r = numbering_->Claim(Request("08", "1", "1"));
  EXPECT_EQ(r.error, NumberingError::kStore);
  EXPECT_THAT(r.message, HasSubstr((dir_ / "dir.sqlite3").string()));
  EXPECT_THAT(r.message, HasSubstr("未向电台发送任何数据"));
  // The claim stopped at the journal, so the file was never created.
  EXPECT_FALSE(fs::exists(serialPath_));
}

TEST_F(MachineNumberingTest, AFileThatCannotBeWrittenMarksTheCodeUnsentAndItIsNeverIssuedAgain) {
  // A folder sits where the file should be, so the file write fails after the journal entry is
  // made.
  fs::create_directory(serialPath_);  // a directory where the file should be
  const NumberingResult r = numbering_->Claim(Request("08", "1", "3"));
  EXPECT_EQ(r.error, NumberingError::kFile);
  EXPECT_THAT(r.message, HasSubstr(serialPath_.string()));
  auto journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  // The entry stays, with outcome kRefused, so 0810003 still counts as used.
  EXPECT_EQ(journal[0].outcome, records::Outcome::kRefused);
  fs::remove(serialPath_);
  // Even after the file can be written again, sequence 3 stays taken.
  EXPECT_EQ(numbering_->Claim(Request("08", "1", "3")).error, NumberingError::kTaken);
}

TEST_F(MachineNumberingTest, TheOutcomeOfATicketIsRecorded) {
  const NumberingResult r = numbering_->Claim(Request("08", "1", "1"));
  ASSERT_TRUE(r.ok());
  // Conclude sets the outcome on the entry that the claim wrote.
  ASSERT_TRUE(numbering_->Conclude(r.ticket, records::Outcome::kConfirmed).ok());
  EXPECT_EQ(Journal()[0].outcome, records::Outcome::kConfirmed);
}

}  // namespace
}  // namespace trainradio::protest
