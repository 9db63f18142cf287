// The production-test operations send what the page's buttons send, frame
// for frame and pause for pause, and give typed results.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/frequency.h"
#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "protest/operation_rig.h"
#include "protest/protest_backup.h"
#include "protest/protest_operations.h"
#include "protest/protest_page.h"
#include "protest/protest_parameter_file.h"
#include "sim/radio_state.h"
#include "support/temp_dir.h"

namespace trainradio::protest {
namespace {

using testing::OperationRig;
using trainradio::testing::ModelLink;
using trainradio::testing::TempDir;
using trainradio::testing::TestSession;

// The page on a radio of its own, as the technician clicks it.
class PageRig {
 public:
  // Points the serial-number file into the temp dir, opens session 1 at 9600, then creates and
  // shows the page. Attaching the receivers last lets the simulated radio's answers reach the
  // page.
  PageRig() {
    state.serialNumberFilePath = dir.path() + "/ProTestSerial.ini";
    session.Open(1, 9600);
    page.Create(nullptr);
    page.Show(true);
    AttachReceivers(session, host, page);
  }
  // Clicks and lets every chain it starts end.
  void Click(int id) {
    // Waits until the page is idle and no line is queued, so a click's whole chain of frames is
    // written before the next click. 600000 caps the wait in host time.
    page.Click(id);
    host.RunUntil([this] { return !page.busy() && !session.LineQueued(); }, 600000);
  }

  // Members are built in declaration order, and each uses earlier ones: the link needs the host,
  // the session the host and link, the state the host and session, and the page the state. Moving
  // one up would hand over an unbuilt object.
  TempDir dir{"protest-ops"};
  ui::HeadlessHost host;
  ModelLink link{host};
  TestSession session{host, link, trainradio::testing::ProgramTiming()};
  ProgramState state{host, session};
  ProTestPage page{state};
};

// The gaps between the writes: the pauses, which must be the page's too.
std::vector<std::uint64_t> Gaps(const std::vector<std::uint64_t>& times, std::size_t from) {
  std::vector<std::uint64_t> gaps;
  // Differences between neighbouring times from index `from` on; for example, times {0, 5, 105}
  // with from 0 give {5, 100}.
  for (std::size_t i = from + 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

struct SameAsPageCase {
  const char* name;
  std::vector<int> clicks;  // on the page; what the last one sends is compared
  // Starts the same action as an operation on the rig's context and returns whether it started.
  std::function<bool(OperationContext&, Done<OpResult>)> start;
  std::size_t pageFrames = 0;  // the first frames of the last click compared; 0: all
};

void PrintTo(const SameAsPageCase& c, std::ostream* os) { *os << c.name; }

class SameFramesAsPage : public ::testing::TestWithParam<SameAsPageCase> {};

TEST_P(SameFramesAsPage, FramesAndPausesAreThePagesOwn) {
  const SameAsPageCase& c = GetParam();
  PageRig page;
  // Index of the first frame sent by the last click; the clicks before it only prepare the page.
  std::size_t lastClickFrom = 0;
  for (const int id : c.clicks) {
    lastClickFrom = page.link.writes.size();
    page.Click(id);
  }
  OperationRig rig;
  const std::optional<OpResult> result =
      rig.Run<OpResult>([&](Done<OpResult> done) { return c.start(rig.context, std::move(done)); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, OpKind::kDone) << result->text;
  // A pageFrames of 0 compares everything the last click sent; otherwise only that many of its
  // first frames.
  const std::size_t pageEnd = c.pageFrames == 0 ? page.link.writes.size() : lastClickFrom + c.pageFrames;
  ASSERT_LE(pageEnd, page.link.writes.size());
  const std::vector<Bytes> pageFrames(page.link.writes.begin() + static_cast<std::ptrdiff_t>(lastClickFrom),
                                      page.link.writes.begin() + static_cast<std::ptrdiff_t>(pageEnd));
  // Times past pageEnd are dropped, so the page's gaps cover only the compared frames.
  page.link.writeTimes.resize(pageEnd);
  ASSERT_FALSE(pageFrames.empty());
  // An operation may read first what the page holds in its edits (the band).
  ASSERT_GE(rig.link.writes.size(), pageFrames.size());
  // The compared frames are the rig's last ones, and the rig's gaps are measured from the same
  // first compared frame as the page's.
  const std::size_t from = rig.link.writes.size() - pageFrames.size();
  EXPECT_EQ(std::vector<Bytes>(rig.link.writes.begin() + static_cast<std::ptrdiff_t>(from), rig.link.writes.end()),
            pageFrames);
  EXPECT_EQ(Gaps(rig.link.writeTimes, from), Gaps(page.link.writeTimes, lastClickFrom));
}

Done<OpResult> Plain(Done<OpResult> done) { return done; }

INSTANTIATE_TEST_SUITE_P(
    Buttons, SameFramesAsPage,
    ::testing::Values(
        SameAsPageCase{"Readings", {kIdReadReadingsButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         // The typed ReadingsResult is handed on to the OpResult completion.
                         return ReadReadings(c, [d](const ReadingsResult& r) { d(r); });
                       }},
        SameAsPageCase{"ReadMachine", {kIdReadBasicButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         // The page's read of basic parameters starts with the machine answer.
                         return ReadMachine(c, [d](const MachineResult& r) { d(r); });
                       },
                       1},
        SameAsPageCase{"TransmitterOnDigital1", {kIdTransmitOnButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return Transmitter(c, TransmitMode::kDigital1, true, Plain(d));
                       }},
        SameAsPageCase{"TransmitterOffDigital1", {kIdTransmitOffButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return Transmitter(c, TransmitMode::kDigital1, false, Plain(d));
                       }},
        SameAsPageCase{"TransmitterOnDigital2", {kIdDigital2Radio, kIdTransmitOnButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return Transmitter(c, TransmitMode::kDigital2, true, Plain(d));
                       }},
        SameAsPageCase{"TransmitterOnAnalog", {kIdAnalogueRadio, kIdTransmitOnButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return Transmitter(c, TransmitMode::kAnalogue, true, Plain(d));
                       }},
        SameAsPageCase{"FieldStrengthFirst", {kIdFirstBarButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return SetFieldStrength(c, kFieldStrengthFirstBar, Plain(d));
                       }},
        SameAsPageCase{"FieldStrengthFifth", {kIdFifthBarButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return SetFieldStrength(c, kFieldStrengthFifthBar, Plain(d));
                       }},
        SameAsPageCase{"FieldStrengthDefault", {kIdDefaultFieldButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return SetFieldStrength(c, kFieldStrengthDefault, Plain(d));
                       }},
        SameAsPageCase{"SqPresent", {kIdSquelchButton},
                       [](OperationContext& c, Done<OpResult> d) { return SetSquelch(c, kSquelchPresent, Plain(d)); }},
        SameAsPageCase{"SqDefault", {kIdSquelchDefaultButton},
                       [](OperationContext& c, Done<OpResult> d) { return SetSquelch(c, kSquelchDefault, Plain(d)); }},
        SameAsPageCase{"SwitchTest", {kIdTestSwitchButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return SwitchPoint(c, BandPoint::kTest, StartTestChannel(), Plain(d));
                       }},
        // The page switches with the band it read; the operation reads it itself.
        SameAsPageCase{"SwitchLow", {kIdReadBandButton, kIdLowSwitchButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         // On the page, the band read is the earlier click and only the switch
                         // click's frames are compared.
                         return SwitchPoint(c, BandPoint::kLow, StartTestChannel(), Plain(d));
                       }},
        SameAsPageCase{"SwitchMid", {kIdReadBandButton, kIdMidSwitchButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return SwitchPoint(c, BandPoint::kMid, StartTestChannel(), Plain(d));
                       }},
        SameAsPageCase{"SwitchHigh", {kIdReadBandButton, kIdHighSwitchButton},
                       [](OperationContext& c, Done<OpResult> d) {
                         return SwitchPoint(c, BandPoint::kHigh, StartTestChannel(), Plain(d));
                       }}),
    [](const ::testing::TestParamInfo<SameAsPageCase>& param) { return std::string(param.param.name); });

TEST(ProtestOperations, ABandPointSwitchReadsTheBandFirstAndSwitchesWithItsPair) {
  OperationRig rig;
  // Eight distinct frequencies, so the frames sent show which pair a point takes.
  rig.link.model.MutableState().production.band = {FrequencyCode("4100000"), FrequencyCode("4110000"),
                                                   FrequencyCode("4120000"), FrequencyCode("4130000"),
                                                   FrequencyCode("4140000"), FrequencyCode("4150000"),
                                                   FrequencyCode("4160000"), FrequencyCode("4170000")};
  const auto result = rig.Run<OpResult>(
      [&](Done<OpResult> d) { return SwitchPoint(rig.context, BandPoint::kMid, StartTestChannel(), d); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, OpKind::kDone);
  // A band read, then the switch, then a basic read. The mid point switches with the third and
  // fourth codes, 4120000 and 4130000.
  EXPECT_EQ(rig.Codes(), (std::vector<std::uint8_t>{0x9D, 0x10, 0x93}));
  EXPECT_EQ(rig.link.writes[1], ShortFrame::Build(code::kSwitchBand,
                                                  SwitchPayload({BandPoint::kMid, FrequencyCode("4120000"),
                                                                 FrequencyCode("4130000")})));
}

TEST(ProtestOperations, ABandThatCannotBeSwitchedToIsRefusedBeforeTheSwitch) {
  OperationRig rig;
  // More than seven digits: no frequency a switch may send.
  rig.link.model.MutableState().production.band.fill(0xFFFFFF);
  const auto result = rig.Run<OpResult>(
      [&](Done<OpResult> d) { return SwitchPoint(rig.context, BandPoint::kLow, StartTestChannel(), d); });
  ASSERT_TRUE(result);
  // The refusal comes after the band read and before any switch frame. Its text names the low
  // point's transmit frequency field.
  EXPECT_EQ(result->kind, OpKind::kRefused);
  EXPECT_NE(result->text.find("低点发射频率"), std::string::npos) << result->text;
  EXPECT_EQ(rig.Codes(), (std::vector<std::uint8_t>{0x9D}));
}

TEST(ProtestOperations, ReadsTheMachineAndTheReadingsAsNumbers) {
  OperationRig rig;
  rig.link.model.MutableState().production.machineType = 0x21;
  // The model holds the code as a number; the result must give it as the text "2410042".
  rig.link.model.MutableState().production.machineCode = 2410042;
  rig.link.model.SetReadingScript({{1850, 742, 236, 480, 7}});
  const auto machine = rig.Run<MachineResult>([&](Done<MachineResult> d) { return ReadMachine(rig.context, d); });
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->machineCode, "2410042");
  EXPECT_EQ(machine->info.typeCode, 0x21);
  const auto readings = rig.Run<ReadingsResult>([&](Done<ReadingsResult> d) { return ReadReadings(rig.context, d); });
  ASSERT_TRUE(readings);
  EXPECT_EQ(readings->values, (ReadingValues{1850, 742, 236, 480, 7}));
}

TEST(ProtestOperations, ARadioThatDoesNotAnswerEndsTimedOut) {
  OperationRig rig;
  // With no retries, one unanswered request ends the operation as timed out.
  rig.link.silent = 1;
  const auto result = rig.Run<ReadingsResult>([&](Done<ReadingsResult> d) { return ReadReadings(rig.context, d); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, OpKind::kTimedOut);
  EXPECT_EQ(result->text, kOperationFailedText);
}

TEST(ProtestOperations, NothingStartsOnAClosedPort) {
  OperationRig rig;
  rig.session.Close();
  bool called = false;
  EXPECT_FALSE(ReadReadings(rig.context, [&](const ReadingsResult&) { called = true; }));
  EXPECT_FALSE(Transmitter(rig.context, TransmitMode::kDigital1, true, [&](const OpResult&) { called = true; }));
  // Advancing 5000 gives any timer a chance to fire; the callback must still never be called.
  rig.host.Advance(5000);
  EXPECT_FALSE(called);
  EXPECT_TRUE(rig.link.writes.empty());
}

TEST(ProtestOperations, TransmitterOffGoesOutBeforeThePortCloses) {
  OperationRig rig;
  // TransmitterOff sends at once on the open session. Once the session is closed, it returns false
  // and writes nothing.
  EXPECT_TRUE(TransmitterOff(rig.session, TransmitMode::kDigital2, "关闭串口前"));
  rig.session.Close();
  ASSERT_EQ(rig.link.writes.size(), 1u);
  EXPECT_EQ(rig.link.writes[0], ShortFrame::Build(code::kTransmitTest, TransmitPayload(TransmitMode::kDigital2, false)));
  EXPECT_FALSE(TransmitterOff(rig.session, TransmitMode::kDigital2, "关闭串口前"));
  EXPECT_EQ(rig.link.writes.size(), 1u);
}

// --- a parameter file, written with backup and verify ------------------------------------

class WriteParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Band codes 4100000 + 12500 × i, giving 4100000, 4112500 and so on up to 4187500.
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyCode(std::to_string(4100000 + 12500 * i));
    for (std::size_t s = 0; s < kSetCount; ++s) {
      // Slot f of set s holds 10 × s + f, so every value differs and a misplaced slot shows.
      for (std::size_t f = 0; f < kSlotCount; ++f) sets[s].slots[f] = static_cast<int>(10 * s + f);
      // Reserved slots hold zero, the value BlockOf gives back for them.
      sets[s].slots[kSlotReserved] = 0;
    }
    // Backups go into the temp dir, so the backup file can be checked below.
    rig.context.backups = {dir.path(), 10};
    rig.context.deviceName = "/dev/fake1";
  }

  TempDir dir{"protest-write"};
  OperationRig rig;
  BandCodes band{};
  ParameterSets sets{};
};

TEST_F(WriteParametersTest, BacksUpWritesAsThePageDoesAndReadsBack) {
  const auto result =
      rig.Run<OpResult>([&](Done<OpResult> d) { return WriteParameters(rig.context, band, sets, d); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, OpKind::kDone) << result->text;
  EXPECT_TRUE(result->differences.empty());
  ASSERT_TRUE(result->backupPath);
  EXPECT_TRUE(std::filesystem::exists(*result->backupPath));
  EXPECT_EQ(rig.link.model.State().production.band, band);

  // The reads of the backup and of the verify around the page's full write.
  std::vector<std::uint8_t> reads{0x99, 0x9D};
  // Six sets, each read by a switch followed by a basic read.
  for (int i = 0; i < 6; ++i) reads.insert(reads.end(), {0x10, 0x93});
  std::vector<std::uint8_t> expected = reads;
  // The write is one band write followed by six basic writes.
  expected.insert(expected.end(), {0x9B, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91});
  expected.insert(expected.end(), reads.begin(), reads.end());
  // 14 reads for the backup, 7 writes, then the same 14 reads for the verify: 35 codes in all.
  EXPECT_EQ(rig.Codes(), expected);

  // The write frames are the page's own for the same file.
  const std::string file = dir.path() + "/ProTest.ini";
  BandTexts texts;
  for (std::size_t i = 0; i < band.size(); ++i) texts[i] = FrequencyText(band[i]);
  ASSERT_TRUE(SaveParameterFile(file, texts, sets).ok());
  // The page opens the same saved file and writes everything; its frames must equal the
  // operation's.
  PageRig page;
  page.host.AnswerFileDialog(file);
  page.Click(kIdOpenFileButton);
  const std::size_t from = page.link.writes.size();
  page.Click(kIdWriteAllButton);
  const std::vector<Bytes> pageWrites(page.link.writes.begin() + static_cast<std::ptrdiff_t>(from),
                                      page.link.writes.end());
  // Frames 14 to 20 are the seven writes between the two runs of 14 reads.
  const std::vector<Bytes> opWrites(rig.link.writes.begin() + 14, rig.link.writes.begin() + 21);
  EXPECT_EQ(opWrites, pageWrites);
}

TEST_F(WriteParametersTest, ABackupThatCannotBeSavedWritesNothing) {
  // A folder that cannot be made: a file stands where it would be.
  const std::string blocker = dir.path() + "/blocker";
  // A plain file named blocker makes creating blocker/backups fail.
  std::ofstream(blocker) << "x";
  rig.context.backups = {blocker + "/backups", 10};
  const auto result =
      rig.Run<OpResult>([&](Done<OpResult> d) { return WriteParameters(rig.context, band, sets, d); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, OpKind::kBackupFailed);
  // No band write goes out, and the radio's band stays as it was.
  for (const std::uint8_t code : rig.Codes()) EXPECT_NE(code, 0x9B);
  EXPECT_NE(rig.link.model.State().production.band, band);
}

}  // namespace
}  // namespace trainradio::protest
