// "初始化机型" on the page: checks, the journal, the serial-number file, and the
// test results the page records.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/ini_profile.h"
#include "protest/protest_page.h"
#include "protest/protest_test_support.h"
#include "protest/serial_number_file.h"

namespace trainradio::protest::testing {
namespace {

using ui::mb::kIconInformation;
using ui::mb::kOk;

// Fixture for the numbering tests. FileValue reads the same serial-number file the page writes, at
// state.serialNumberFilePath.
class ProTestNumberingTest : public ProTestPageTest {
 protected:
  // Fills the inputs the initialise button reads. Type 4 is the usual default. A negative type
  // leaves the list selection as it is, so the "no type" case can clear it first.
  static void Fill(ProTestPage& p, const std::string& year, const std::string& batch, const std::string& sequence,
                   int type = 4) {
    if (type >= 0) p.SelectItem(kIdMachineTypeList, type);
    p.Type(kIdYearEdit, year);
    p.Type(kIdBatchEdit, batch);
    p.SetText(kIdSequenceEdit, sequence);
  }
  std::string FileValue(const char* key) const {
    return IniProfile(state.serialNumberFilePath).ReadString(kSerialSection, key, "<none>");
  }
};

// With type 4, year 08, batch 1 and sequence 0001, one frame leaves. The code shows as year, batch
// and sequence, "0810001", and the edit moves on to 0002. The file and a pending journal row are
// written before any reply; a 0x90 reply then confirms that same row.
TEST_F(ProTestNumberingTest, InitialiseSendsTheExampleFrameAdvancesAndIsConfirmed) {
  ProTestPage& p = Start();
  p.Type(kIdRangeStartEdit, "0001");
  Fill(p, "08", "1", "0001");
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0], Bytes({0x96, 0x09, 0x80, 0x9F, 0x00, 0x01, 0x21, 0x0C, 0x5C, 0x11, 0xE1}));
  EXPECT_EQ(p.GetText(kIdMachineCodeEdit), "0810001");
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0002");
  // The file holds the sequence just issued, not the next one shown.
  EXPECT_EQ(FileValue(kKeyLastSequence), "0001");
  EXPECT_EQ(FileValue(kKeyType), "4");
  EXPECT_EQ(FileValue(kKeyBatch), "1");
  auto journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].machineCode, "0810001");
  EXPECT_EQ(journal[0].port, "COM1");
  EXPECT_EQ(journal[0].outcome, records::Outcome::kPending);
  Deliver(0x90, {});
  EXPECT_EQ(status[kStatusOperation], "初始化机型成功");
  EXPECT_TRUE(host.messageBoxes().empty());
  EXPECT_EQ(Journal()[0].outcome, records::Outcome::kConfirmed);
}

// "7" is padded to "0007" in the code and the file, and the next number becomes "0008". Bytes 7 to
// 9 read as one big-endian value give 810007, the code without its leading zero.
TEST_F(ProTestNumberingTest, TypedSequenceIsPaddedToFourDigits) {
  ProTestPage& p = Start();
  Fill(p, "08", "1", "7");
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  EXPECT_EQ(p.GetText(kIdMachineCodeEdit), "0810007");
  EXPECT_EQ(FileValue(kKeyLastSequence), "0007");
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0008");
  const Bytes& w = link.LastWrite();
  EXPECT_EQ((w[7] << 16) | (w[8] << 8) | w[9], 810007);
}

// Each bad input must bring exactly one information box and no write, file entry or journal row. A
// one-digit year with an empty batch reports the year, so the year is checked first. 1001 lies
// above the default range end 1000, and an empty sequence is refused rather than read as 0000.
TEST_F(ProTestNumberingTest, ChecksComeInOrderAndClaimNothing) {
  struct Case {
    const char* name;
    int type;
    std::string year, batch, sequence;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no type", -1, "08", "1", "0001", "请选择机器类型!"},
      {"one-digit year before an empty batch", 4, "8", "", "0001", "生产年份输入不正确,请输入2位年份!"},
      {"empty batch", 4, "08", "", "0001", "生产批次输入不正确,请输入1位数字!"},
      {"above the range", 4, "08", "1", "1001", "产品序号不在设置范围内!"},
      {"empty sequence is no sequence 0000", 4, "08", "1", "", "以下数据不正确，没有向电台发送任何数据：\n序号：未填写，应为 0~9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProTestPage& p = Start();
    // Only this press's box is then counted below.
    host.ClearMessageBoxes();
    if (c.type < 0) p.SetCurSel(kIdMachineTypeList, -1);
    Fill(p, c.year, c.batch, c.sequence, c.type);
    ASSERT_TRUE(p.Click(kIdInitMachineButton));
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(host.messageBoxes()[0].text, c.message);
    EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
    EXPECT_EQ(host.messageBoxes()[0].flags, kOk | kIconInformation);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(FileValue(kKeyLastSequence), "<none>");
    EXPECT_TRUE(Journal().empty());
  }
}

// The range is 0010 to 0020. 0010 and 0020 are accepted with one write and no box; 0009 and 0021
// are refused with a box and no write.
TEST_F(ProTestNumberingTest, RangeEndsAreInclusive) {
  ProTestPage& p = Start();
  p.Type(kIdRangeStartEdit, "0010");
  p.Type(kIdRangeEndEdit, "0020");
  ResponderRadio radio;
  for (const auto& [sequence, accepted] : std::vector<std::pair<std::string, bool>>{
           {"0009", false}, {"0010", true}, {"0020", true}, {"0021", false}}) {
    SCOPED_TRACE(sequence);
    host.ClearMessageBoxes();
    link.writes.clear();
    SkipWrites();
    Fill(p, "26", "2", sequence);
    ASSERT_TRUE(p.Click(kIdInitMachineButton));
    EXPECT_EQ(link.writes.size(), accepted ? 1u : 0u);
    EXPECT_EQ(host.messageBoxes().empty(), accepted);
    // Answers whatever an accepted press sent before the next round.
    AnswerAll(radio);
  }
}

// Range end 9999 with sequence 9999 is accepted, and the edit advances to the five-digit "10000".
// The next press is refused, naming the range, year 26, batch 1 and the last number issued, and
// the file stays at 9999.
TEST_F(ProTestNumberingTest, AfterTheRangesLastNumberTheNextIsRefusedNamingTheRange) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  p.Type(kIdRangeEndEdit, "9999");
  Fill(p, "26", "1", "9999");
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  EXPECT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "10000");
  AnswerAll(radio);
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  // Still one write: the refused press sent nothing.
  EXPECT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(host.MessageBoxTexts(),
            std::vector<std::string>{"序号范围 0000-9999 内已无可用序号（26 年第 1 批已分配到 9999），请设置新的序号范围或批次"});
  EXPECT_EQ(FileValue(kKeyLastSequence), "9999");
}

// Set-range writes range, batch and type to the file and stores the shown 0001 as last used,
// without a box or a frame. A page created afterwards on the same state reads the file and shows
// 0002, end 0500 and type 18.
TEST_F(ProTestNumberingTest, SetRangeStoresTheShownSequence) {
  ProTestPage& p = Start();
  p.SelectItem(kIdMachineTypeList, 18);
  p.Type(kIdBatchEdit, "3");
  p.Type(kIdRangeStartEdit, "0001");
  p.Type(kIdRangeEndEdit, "0500");
  ASSERT_TRUE(p.Click(kIdSetRangeButton));
  EXPECT_TRUE(host.messageBoxes().empty());
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(FileValue(kKeyRangeStart), "0001");
  EXPECT_EQ(FileValue(kKeyRangeEnd), "0500");
  EXPECT_EQ(FileValue(kKeyLastSequence), "0001");
  EXPECT_EQ(FileValue(kKeyBatch), "3");
  EXPECT_EQ(FileValue(kKeyType), "18");
  // The next start continues after it.
  ProTestPage next(state);
  next.Create(nullptr);
  EXPECT_EQ(next.GetText(kIdSequenceEdit), "0002");
  EXPECT_EQ(next.GetText(kIdRangeEndEdit), "0500");
  EXPECT_EQ(next.CurSel(kIdMachineTypeList), 18);
}

// Two pages share one state. The first issues 2610001 and 2610002. The second is refused when 0002
// is typed over its number, shown the next free 0003, and its code edit emptied. Once the first
// takes 0003, the second's own suggested 0003 is not refused and moves on to 2610004, so four rows
// exist.
TEST_F(ProTestNumberingTest, OnlyATypedCodeIssuedBeforeIsRefusedAndTheEditThenShowsTheNextFree) {
  ProTestPage& first = Start();
  ResponderRadio radio;
  ProTestPage second(state);
  second.Create(nullptr);
  // Range start 0001 on both, instead of the default 0000.
  for (ProTestPage* p : {&first, &second}) p->Type(kIdRangeStartEdit, "0001");
  first.Type(kIdYearEdit, "26");
  first.Type(kIdBatchEdit, "1");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(first.Click(kIdInitMachineButton));
    AnswerAll(radio);
  }
  ASSERT_EQ(first.GetText(kIdMachineCodeEdit), "2610002");
  // The second page still shows the number it filled in at start; the one
  // typed over it is the technician's.
  Fill(second, "26", "1", "0002");
  ASSERT_TRUE(second.Click(kIdInitMachineButton));
  // Still two writes: the refused press sent nothing.
  EXPECT_EQ(link.writes.size(), 2u);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  // The text after the operator is evaluated only on failure.
  EXPECT_NE(host.messageBoxes()[0].text.find("机器码 2610002 已于 "), std::string::npos) << host.messageBoxes()[0].text;
  EXPECT_NE(host.messageBoxes()[0].text.find("下一个可用序号 0003"), std::string::npos);
  EXPECT_EQ(second.GetText(kIdSequenceEdit), "0003");
  EXPECT_EQ(second.GetText(kIdMachineCodeEdit), "");
  // What the page showed after the refusal is its own, not typed.
  ASSERT_TRUE(first.Click(kIdInitMachineButton));
  AnswerAll(radio);
  ASSERT_TRUE(second.Click(kIdInitMachineButton));
  EXPECT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(second.GetText(kIdMachineCodeEdit), "2610004");
  EXPECT_EQ(Journal().size(), 4u);
}

// The serial-number file behind the journal: a program killed between its
// claim and the file's replace, or a second bench on the journal.
TEST_F(ProTestNumberingTest, AFileBehindTheJournalDoesNotStopTheNextInitialise) {
  // Five codes 26/1/0001 to 0005 are claimed in the journal while the file says 0002, so the file
  // lags. The page starts from the file at 0003, yet the press issues 2610006 without a box, after
  // the journal's last. The file then holds 0006.
  for (int s = 1; s <= 5; ++s) {
    records::CodeClaim claim;
    claim.year = "26";
    claim.batch = "1";
    claim.sequence = s;
    ASSERT_TRUE(store->Claim(claim).status.ok());
  }
  ASSERT_TRUE(SerialNumberFile(state.serialNumberFilePath).RecordUse(4, "0002", "1").ok());
  ProTestPage& p = Start();
  ASSERT_EQ(p.GetText(kIdSequenceEdit), "0003");
  p.Type(kIdYearEdit, "26");
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  // The streamed text is evaluated only on failure, when a box exists to index.
  EXPECT_TRUE(host.messageBoxes().empty()) << host.MessageBoxTexts()[0];
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(p.GetText(kIdMachineCodeEdit), "2610006");
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0007");
  EXPECT_EQ(FileValue(kKeyLastSequence), "0006");
}

// A link that looks at the serial-number file and the journal at the moment a
// request leaves.
class WatchingLink : public trainradio::testing::FakeLink {
 public:
  // Keeps a reference to the store, so the store must outlive the link.
  WatchingLink(std::string path, records::RecordStore& store) : path_(std::move(path)), store_(store) {}
  // Before forwarding, records the file's last sequence and the journal row count at that moment.
  // With failWrites set it reports 0 bytes written.
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    onDisk.push_back(IniProfile(path_).ReadString(kSerialSection, kKeyLastSequence, "<none>"));
    std::vector<records::JournalEntry> entries;
    store_.Journal({}, entries);
    journalRows.push_back(entries.size());
    return failWrites ? 0 : FakeLink::Write(bytes, count);
  }
  std::vector<std::string> onDisk;
  std::vector<std::size_t> journalRows;
  bool failWrites = false;

 private:
  std::string path_;
  records::RecordStore& store_;
};

// A page wired to WatchingLink presses with sequence 0041, times out, then presses again. At each
// write the file already held the sequence being sent and the journal the new row: 1 row with
// 0041, then 2 with 0042.
TEST_F(ProTestNumberingTest, TheNumberIsOnRecordBeforeTheRequestLeaves) {
  WatchingLink watching(state.serialNumberFilePath, *store);
  trainradio::testing::TestSession watchingSession(host, watching);
  ProgramState watched(host, watchingSession);
  watched.serialNumberFilePath = state.serialNumberFilePath;
  watched.recordStore = store.get();
  ProTestPage p(watched);
  p.Create(nullptr);
  Fill(p, "26", "1", "0041");
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  // The timeout ends the first exchange so the second press can send.
  host.Advance(kResponseTimeoutMs);
  ASSERT_TRUE(p.Click(kIdInitMachineButton));
  EXPECT_EQ(watching.onDisk, (std::vector<std::string>{"0041", "0042"}));
  EXPECT_EQ(watching.journalRows, (std::vector<std::size_t>{1, 2}));
}

// Each way an exchange ends sets the last journal row and leaves the page not busy. A reply gives
// kConfirmed. A timeout or a port closed while waiting gives kNoAnswer. A write reporting 0 bytes
// gives kRefused.
TEST_F(ProTestNumberingTest, TheJournalSaysWhatBecameOfEachCode) {
  using After = std::function<void(ui::HeadlessHost&, WatchingLink&, ProgramState&)>;
  struct Case {
    const char* name;
    bool failWrites;
    After after;
    records::Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"answered", false,
       [](ui::HeadlessHost& h, WatchingLink& l, ProgramState&) {
         l.Deliver(trainradio::testing::FakeLink::Response(0x90, {0, 1}));
         h.Pump();
       },
       records::Outcome::kConfirmed},
      {"timed out", false, [](ui::HeadlessHost& h, WatchingLink&, ProgramState&) { h.Advance(kResponseTimeoutMs); },
       records::Outcome::kNoAnswer},
      {"port closed while waiting", false, [](ui::HeadlessHost&, WatchingLink&, ProgramState& s) { s.ClosePort(); },
       records::Outcome::kNoAnswer},
      {"the write failed", true, [](ui::HeadlessHost&, WatchingLink&, ProgramState&) {}, records::Outcome::kRefused},
  };
  // A new sequence per case ("1" to "4") keeps every case on a fresh code.
  int sequence = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchingLink watching(state.serialNumberFilePath, *store);
    watching.failWrites = c.failWrites;
    trainradio::testing::TestSession watchingSession(host, watching);
    ProgramState watched(host, watchingSession);
    watched.serialNumberFilePath = state.serialNumberFilePath;
    watched.recordStore = store.get();
    ProTestPage p(watched);
    p.Create(nullptr);
    AttachReceivers(watchingSession, host, p);
    Fill(p, "26", "1", std::to_string(sequence++));
    ASSERT_TRUE(p.Click(kIdInitMachineButton));
    c.after(host, watching, watched);
    EXPECT_EQ(Journal().back().outcome, c.outcome);
    EXPECT_FALSE(p.busy());
    host.ClearMessageBoxes();
  }
}

// There are two ways to fail to keep the number: no record store, and a serial path beneath a
// plain file. Each shows one box naming the cause and saying nothing was sent. There is no write,
// the sequence stays 0001 and the code edit stays empty.
TEST_F(ProTestNumberingTest, FailuresToKeepTheNumberSendNothing) {
  const std::string plain = PathOf("plain");
  // A regular file, so a path below it cannot be created.
  std::ofstream(plain) << "x";
  struct Case {
    const char* name;
    std::function<void(ProgramState&)> prepare;
    std::string inMessage;
  };
  const std::vector<Case> cases = {
      {"no records at all", [](ProgramState& s) { s.recordStore = nullptr; }, "本程序未设置生产记录"},
      {"serial-number file cannot be written",
       [plain](ProgramState& s) { s.serialNumberFilePath = plain + "/ProTestSerial.ini"; }, "/plain/ProTestSerial.ini"},
  };
  // Each round restores the store and path before applying its change, so the second case does not
  // inherit a null store.
  const std::string serialPath = state.serialNumberFilePath;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.recordStore = store.get();
    state.serialNumberFilePath = serialPath;
    c.prepare(state);
    ProTestPage& p = Start();
    host.ClearMessageBoxes();
    Fill(p, "26", "1", "0001");
    ASSERT_TRUE(p.Click(kIdInitMachineButton));
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_NE(host.messageBoxes()[0].text.find(c.inMessage), std::string::npos) << host.messageBoxes()[0].text;
    EXPECT_NE(host.messageBoxes()[0].text.find("未向电台发送任何数据"), std::string::npos);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(p.GetText(kIdSequenceEdit), "0001");
    EXPECT_EQ(p.GetText(kIdMachineCodeEdit), "");
  }
}

// --- test results in the records ------------------------------------------------------

TEST_F(ProTestNumberingTest, ResultsAreRecordedUnderTheCodeTheRadioReported) {
  // Readings taken before any code is known are logged as unrecorded and add no row. After read
  // basic reports 0810001, five actions are recorded under that code in order. The transmitter row
  // holds two named values and the read-all row 50.
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(p.Click(kIdReadReadingsButton));
  AnswerAll(radio);
  EXPECT_TRUE(LogContains("测试结果未记入生产记录：不知道电台的机器码"));
  EXPECT_TRUE(Tests().empty());

  ASSERT_TRUE(p.Click(kIdReadBasicButton));  // the radio says 0810001
  AnswerAll(radio);
  ASSERT_TRUE(p.Click(kIdReadReadingsButton));
  AnswerAll(radio);
  ASSERT_TRUE(p.Click(kIdTransmitOnButton));
  AnswerAll(radio);
  // Queues OK for the squelch confirmation asked by the next click.
  host.AnswerMessageBox(ui::kIdOk);
  ASSERT_TRUE(p.Click(kIdSquelchButton));
  AnswerAll(radio);
  ASSERT_TRUE(p.Click(kIdReadAllButton));
  AnswerAll(radio);
  ASSERT_TRUE(p.Click(kIdWriteAllButton));
  AnswerAll(radio);
  const auto tests = Tests();
  std::vector<records::TestAction> actions;
  for (const auto& t : tests) {
    EXPECT_EQ(t.machineCode, "0810001");
    actions.push_back(t.action);
  }
  EXPECT_EQ(actions, (std::vector<records::TestAction>{records::TestAction::kReadings, records::TestAction::kTransmitter,
                                                        records::TestAction::kSquelch, records::TestAction::kReadAll,
                                                        records::TestAction::kWriteAll}));
  // The indexing below needs five rows.
  ASSERT_EQ(tests.size(), 5u);
  EXPECT_EQ(tests[1].values, (std::vector<records::NamedValue>{{"发射模式", "数字电台1"}, {"发射", "打开"}}));
  EXPECT_EQ(tests[3].values.size(), 50u);
}

// Once the code is known, readings go to a store whose database path lies under a plain file. The
// refusal goes to AppendLogAsIs exactly once, starting with CRLF and the unrecorded text and
// containing the path unchanged.
TEST_F(ProTestNumberingTest, AResultTheRecordsRefuseIsLoggedWithTheirMessageAsItIs) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(p.Click(kIdReadBasicButton));  // the radio says 0810001
  AnswerAll(radio);
  // The message names a file; the monitor must not upper-case its path.
  std::vector<std::string> asIs;
  state.AppendLogAsIs = [&asIs](const std::string& text) { asIs.push_back(text); };
  const std::string plain = PathOf("plain");
  std::ofstream(plain) << "x";
  records::StoreConfig config;
  config.sqlitePath = plain + "/journal.db";  // under a file: cannot be opened
  const std::unique_ptr<records::RecordStore> broken = records::MakeRecordStore(config);
  state.recordStore = broken.get();
  ASSERT_TRUE(p.Click(kIdReadReadingsButton));
  AnswerAll(radio);
  ASSERT_EQ(asIs.size(), 1u);
  // rfind(..., 0) == 0 tests for a prefix.
  EXPECT_EQ(asIs[0].rfind("\r\n测试结果未记入生产记录：", 0), 0u) << asIs[0];
  EXPECT_NE(asIs[0].find(plain + "/journal.db"), std::string::npos) << asIs[0];
  // `broken` is destroyed at the end of the test, so state must not keep pointing at it.
  state.recordStore = store.get();
}

// Three programs initialising radios at once against one journal and one
// serial-number file, as benches on one machine do, each pressing
// "初始化机型" kEach times without typing a number: every press issues a
// code, and no code twice.
TEST_F(ProTestNumberingTest, ThreeProgramsOnOneJournalIssueEveryCodeOnceAndRefuseNone) {
  // Each forked child has its own host, link, session and state. It uses a store on the shared
  // database under its own bench name, plus the shared serial file. It presses 30 times, answers
  // each sent frame with 0x90, and pipes the shown code, or -1 when nothing was sent. The parent
  // needs 90 codes, no -1, none twice, 90 confirmed rows and every child exiting 0.
  constexpr int kPrograms = 3;
  constexpr int kEach = 30;
  ASSERT_TRUE(store->Open().ok());
  const std::string database = PathOf("records.sqlite3");
  const std::string serial = state.serialNumberFilePath;
  int pipes[kPrograms][2];
  pid_t children[kPrograms];
  for (int c = 0; c < kPrograms; ++c) {
    ASSERT_EQ(::pipe(pipes[c]), 0);
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    // The parent closes the write end before the next fork. Later children then do not inherit it,
    // and the read loop below sees end-of-file once this child exits.
    if (children[c] != 0) {
      ::close(pipes[c][1]);
      continue;
    }
    ::close(pipes[c][0]);
    ui::HeadlessHost childHost;
    trainradio::testing::FakeLink childLink;
    trainradio::testing::TestSession childSession(childHost, childLink);
    ProgramState childState(childHost, childSession);
    childState.serialNumberFilePath = serial;
    records::StoreConfig config;
    config.sqlitePath = database;
    config.bench = "bench-" + std::to_string(c);
    auto childStore = records::MakeRecordStore(config);
    childState.recordStore = childStore.get();
    ProTestPage p(childState);
    p.Create(nullptr);
    AttachReceivers(childSession, childHost, p);
    p.Type(kIdYearEdit, "26");
    p.Type(kIdBatchEdit, "1");
    for (int i = 0; i < kEach; ++i) {
      const std::size_t written = childLink.writes.size();
      // Failures in a child cannot reach the parent's gtest, so results travel through the pipe
      // and the exit status.
      p.Click(kIdInitMachineButton);
      int code = -1;  // refused
      if (childLink.writes.size() > written) {
        childLink.Deliver(trainradio::testing::FakeLink::Response(0x90, {0, 1}));
        childHost.Pump();
        // stoi drops the leading zero of a code such as "2610001".
        code = std::stoi(p.GetText(kIdMachineCodeEdit));
      }
      if (::write(pipes[c][1], &code, sizeof code) != sizeof code) ::_exit(2);
    }
    ::_exit(childHost.messageBoxes().empty() ? 0 : 3);
  }
  std::vector<int> codes;
  for (int c = 0; c < kPrograms; ++c) {
    int code = 0;
    while (::read(pipes[c][0], &code, sizeof code) == sizeof code) codes.push_back(code);
    ::close(pipes[c][0]);
    int status = 0;
    ::waitpid(children[c], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << c << " status " << status;
  }
  const std::set<int> distinct(codes.begin(), codes.end());
  // 3 programs × 30 presses = 90 codes.
  EXPECT_EQ(codes.size(), std::size_t{kPrograms * kEach});
  EXPECT_EQ(distinct.count(-1), 0u) << "refused presses";
  // A set as large as the list means no code was issued twice.
  EXPECT_EQ(distinct.size(), codes.size());
  const auto journal = Journal();
  EXPECT_EQ(journal.size(), std::size_t{kPrograms * kEach});
  for (const auto& entry : journal) EXPECT_EQ(entry.outcome, records::Outcome::kConfirmed) << entry.machineCode;
}

}  // namespace
}  // namespace trainradio::protest::testing
