/*
 * Drives the production-test page through the shared ProTestPageTest fixture. It covers start-up
 * defaults and values loaded from the serial-number file, band-point switches, and replies
 * carrying readings, basic parameters, machine type and version. It also covers spin steps,
 * transmit modes and confirmed settings. Each test clicks or types on the page, then compares the
 * frames written to the fake link, control texts and colours, status panes, log lines and message
 * boxes. Replies come from Deliver with a code and payload, or from ResponderRadio through
 * AnswerAll, which answers chained requests in turn.
 */
#include "protest/protest_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/frequency.h"
#include "exchange/page_files.h"
#include "protest/machine_types.h"
#include "protest/protest_test_support.h"

namespace trainradio::protest::testing {
namespace {

using ui::mb::kIconInformation;
using ui::mb::kIconQuestion;
using ui::mb::kOk;
using ui::mb::kOkCancel;

// Casts each int literal to a byte, so expected frames can be written as plain hex lists.
Bytes Frame(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// The expected request frame: ShortFrame::Build applied to a code and its payload.
Bytes Request(std::uint8_t code, const Bytes& payload) { return ShortFrame::Build(code, payload); }

// The expected switch frame for a point, with both frequencies turned into codes by FrequencyCode
// from 100 Hz digit strings.
Bytes SwitchRequestFrame(BandPoint point, const char* transmit, const char* receive) {
  return Request(code::kSwitchBand, SwitchPayload({point, FrequencyCode(transmit), FrequencyCode(receive)}));
}

// std::nullopt means the control has no text colour of its own.
std::optional<std::uint32_t> ColorOf(const ProTestPage& page, int id) { return page.control(id).textColor; }

// --- start -------------------------------------------------------------------

TEST_F(ProTestPageTest, StartsWithDefaultsWithoutASerialNumberFile) {
  ProTestPage& p = Start();
  EXPECT_EQ(p.GetText(kIdMachineTypeLabel), kNoMachineTypeText);
  EXPECT_EQ(p.CurSel(kIdMachineTypeList), 0);
  // There are 23 machine types, and entry 0 is selected when no file says otherwise.
  EXPECT_EQ(p.ItemCount(kIdMachineTypeList), 23);
  // Every frequency edit tells its unit.
  for (const int id : {kIdLowTransmitEdit, kIdDefaultReceiveEdit, kIdTestTransmitEdit}) {
    EXPECT_EQ(p.control(id).toolTip, "单位 100 Hz：4505250 即 450.5250 MHz") << id;
  }
  // Entries 9 to 17 repeat the texts of 0 to 8: the code in front tells them apart.
  EXPECT_EQ(p.ItemText(kIdMachineTypeList, 0), "[11] RM20D数字手持机UHF403~470MHz\t\t");
  EXPECT_EQ(p.ItemText(kIdMachineTypeList, 9), "[81] RM20D数字手持机UHF403~470MHz\t\t");
  EXPECT_EQ(p.ItemText(kIdMachineTypeList, 15), "[A1] RM20C数字手持机UHF915~917MHz（无中心控制）");
  // Collecting all 23 texts into a set shows the code prefix makes every entry distinct.
  std::set<std::string> entries;
  for (int i = 0; i < p.ItemCount(kIdMachineTypeList); ++i) entries.insert(p.ItemText(kIdMachineTypeList, i));
  EXPECT_EQ(entries.size(), 23u);
  EXPECT_EQ(p.GetText(kIdBatchEdit), "0");
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0001");
  EXPECT_EQ(p.GetText(kIdRangeStartEdit), "0000");
  EXPECT_EQ(p.GetText(kIdRangeEndEdit), "1000");
  EXPECT_EQ(p.GetText(kIdYearEdit), "26");  // the host's clock says 2026
  EXPECT_TRUE(p.IsChecked(kIdLowPowerRadio));
  EXPECT_FALSE(p.IsChecked(kIdHighPowerRadio));
  EXPECT_TRUE(p.IsChecked(kIdDigital1Radio));
  EXPECT_FALSE(p.IsChecked(kIdFileMarkCheck));
  EXPECT_FALSE(p.IsEnabled(kIdFileMarkCheck));
  EXPECT_EQ(p.bandPoint(), BandPoint::kNone);
  EXPECT_FALSE(p.IsControlVisible(kIdOnAirLabel));
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
  const std::vector<std::pair<int, std::string>> texts = {
      {kIdLowTransmitEdit, "4000000"},  {kIdLowReceiveEdit, "4000000"},   {kIdMidTransmitEdit, "4200000"},
      {kIdHighReceiveEdit, "4400000"},  {kIdDefaultTransmitEdit, "4200000"}, {kIdDefaultReceiveEdit, "4200000"},
      {kIdTestTransmitEdit, "4505250"}, {kIdTestReceiveEdit, "4505250"},    {kIdPowerControlEdit, "0"},
      {kIdFrequencyAdjustEdit, "0"},    {kIdDataQualityReading, ""},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(p.GetText(id), text) << id;
  // None highlights the test pair.
  EXPECT_EQ(ColorOf(p, kIdTestTransmitEdit), kHighlightColor);
  EXPECT_EQ(ColorOf(p, kIdTestReceiveEdit), kHighlightColor);
  EXPECT_EQ(ColorOf(p, kIdLowTransmitEdit), std::nullopt);
  EXPECT_TRUE(host.messageBoxes().empty());
  EXPECT_TRUE(link.writes.empty());
  // Enter and Escape leave the page where it is.
  p.PressEnter();
  p.PressEscape();
  EXPECT_TRUE(p.IsVisible());
}

// The file gives type 5, last sequence 0041 and batch 3. The page selects entry 5 and shows 0042,
// the stored number plus one. The label keeps kNoMachineTypeText until the user selects an entry,
// and selecting does not touch the sequence.
TEST_F(ProTestPageTest, FileSelectsTheTypeButTheLabelWaitsForTheUser) {
  std::ofstream(state.serialNumberFilePath, std::ios::binary)
      << "[ProTestSerial]\r\nType=5\r\nSeroalPre=0041\r\nSeroalPreBatch=3\r\n";
  ProTestPage& p = Start();
  EXPECT_EQ(p.CurSel(kIdMachineTypeList), 5);
  EXPECT_EQ(p.GetText(kIdMachineTypeLabel), kNoMachineTypeText);
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0042");
  EXPECT_EQ(p.GetText(kIdBatchEdit), "3");
  ASSERT_TRUE(p.SelectItem(kIdMachineTypeList, 0));
  EXPECT_EQ(p.GetText(kIdMachineTypeLabel), "[11] RM20D数字手持机UHF403~470MHz");  // tabs trimmed
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0042");
}

// --- band point switches ---------------------------------------------------------

TEST_F(ProTestPageTest, TestChannelSwitchIsByteExactPausesAndReadsTheParameters) {
  // Byte 6 of the switch frame is 0xF0 for the test point; the next test uses 0xF1 to 0xF3 for
  // low, mid and high. After the switch reply the page waits 500 ms, then reads the basic
  // parameters of the test point at low power. At 499 ms nothing more has been written.
  ProTestPage& p = Start();
  const auto before = host.NowMilliseconds();
  ASSERT_TRUE(p.Click(kIdTestSwitchButton));
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0], Frame({0x96, 0x0C, 0x80, 0x10, 0x00, 0x01, 0xF0, 0x01, 0x19, 0x94, 0x01, 0x19, 0x94, 0xFB}));
  // The radio settles on the test channel: the line stays quiet, the page does not wait.
  EXPECT_EQ(host.NowMilliseconds() - before, 0u);
  EXPECT_EQ(p.bandPoint(), BandPoint::kTest);
  ASSERT_EQ(logs.size(), 1u);
  // The log records the request under its code, 0x10, which is byte 3 of the frame.
  EXPECT_EQ(logs[0].first, 0x10);
  EXPECT_TRUE(p.busy());
  link.Deliver(trainradio::testing::FakeLink::Response(code::kSwitchBandDone, {0x00, 0x01}));
  host.Advance(499);
  EXPECT_EQ(link.writes.size(), 1u);
  host.Advance(1);
  EXPECT_EQ(host.NowMilliseconds() - before, 500u);
  EXPECT_EQ(link.LastWrite(), Request(code::kReadBasic, ReadBasicPayload(kPowerLow, BandPoint::kTest)));
}

// For low, mid and high, the page sends the typed pair with that point's selector and records the
// point. It colours only that point's two edits, taking the highlight off the test and default
// pairs. Byte 7 of the last request is BandPointCode(point), so the follow-up read asks for the
// same point.
TEST_F(ProTestPageTest, SwitchesSendThePointsFrequenciesAndMoveTheHighlight) {
  ProTestPage& p = Start();
  struct Case {
    int button;
    BandPoint point;
    std::uint8_t selector;
    int transmitEdit, receiveEdit;
  };
  const std::vector<Case> cases = {
      {kIdLowSwitchButton, BandPoint::kLow, 0xF1, kIdLowTransmitEdit, kIdLowReceiveEdit},
      {kIdMidSwitchButton, BandPoint::kMid, 0xF2, kIdMidTransmitEdit, kIdMidReceiveEdit},
      {kIdHighSwitchButton, BandPoint::kHigh, 0xF3, kIdHighTransmitEdit, kIdHighReceiveEdit},
  };
  ResponderRadio radio;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    ASSERT_TRUE(p.Type(c.transmitEdit, "4505250"));
    ASSERT_TRUE(p.Type(c.receiveEdit, "4000000"));
    ASSERT_TRUE(p.Click(c.button));
    EXPECT_EQ(link.LastWrite(), SwitchRequestFrame(c.point, "4505250", "4000000"));
    EXPECT_EQ(link.LastWrite()[6], c.selector);
    EXPECT_EQ(p.bandPoint(), c.point);
    EXPECT_EQ(ColorOf(p, c.transmitEdit), kHighlightColor);
    EXPECT_EQ(ColorOf(p, c.receiveEdit), kHighlightColor);
    EXPECT_EQ(ColorOf(p, kIdTestTransmitEdit), std::nullopt);
    EXPECT_EQ(ColorOf(p, kIdDefaultTransmitEdit), std::nullopt);
    // AnswerAll counts the exchanges it answered: here the switch and the parameter read it sets
    // off.
    EXPECT_EQ(AnswerAll(radio), 2);  // the switch, then the point's parameters
    EXPECT_EQ(radio.requests.back()[7], BandPointCode(c.point));
  }
}

// Pressing the button clears the band edits as the request is sent, while the test pair keeps
// 4505250. The 24-byte reply fills them; its first three bytes decode to low transmit 4505250. The
// band reply logs success, then chains a read of the basic parameters at low power with no point.
// The status shows success only when that read answers.
TEST_F(ProTestPageTest, ReadBandEmptiesDecodesAndReadsTheBasicParameters) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdReadBandButton));
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0], Frame({0x96, 0x05, 0x80, 0x9D, 0x00, 0x01, 0x8F}));
  for (const int id : kBandEditIds) EXPECT_EQ(p.GetText(id), "") << id;
  EXPECT_EQ(p.GetText(kIdTestTransmitEdit), "4505250");
  Bytes band(24, 0);
  const Bytes first = {0x01, 0x19, 0x94}, eightDigits = {0x02, 0x71, 0x00};
  std::copy(first.begin(), first.end(), band.begin());
  std::copy(eightDigits.begin(), eightDigits.end(), band.begin() + 21);
  Deliver(0x9E, band);
  EXPECT_EQ(p.GetText(kIdLowTransmitEdit), "4505250");
  EXPECT_EQ(p.GetText(kIdDefaultReceiveEdit), "1000000");
  EXPECT_TRUE(HasLog("\r\n读取频段成功!"));
  EXPECT_EQ(status[kStatusOperation], "");  // no success text before the chain ends
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1], Request(code::kReadBasic, ReadBasicPayload(kPowerLow, BandPoint::kNone)));
  Deliver(0x94, {1, 2, 3, 4, 5, 6, 7, 8, 0x22, 0x00});
  EXPECT_EQ(status[kStatusOperation], "基本参数读取成功");
}

// --- responses ----------------------------------------------------------------

TEST_F(ProTestPageTest, DataQualityWords) {
  // Each sample puts a different quality byte at payload index 4. The reading edit is emptied on
  // every send and then shows a word, "--" and the number. The other readings come from the last
  // payload as big-endian pairs: 0x073A gives 1850, 0x02E6 gives 742, 0x01E0 gives 480, and the
  // single byte 0x70 gives 112.
  ProTestPage& p = Start();
  const std::vector<std::pair<int, std::string>> cases = {
      {170, "较差--170"}, {210, "一般--210"}, {230, "优良--230"}, {231, "理想--231"}};
  for (const auto& [q, text] : cases) {
    ASSERT_TRUE(p.Click(kIdReadReadingsButton));
    EXPECT_EQ(p.GetText(kIdDataQualityReading), "");
    Deliver(0x96, {0x07, 0x3A, 0x02, 0xE6, static_cast<std::uint8_t>(q), 0x01, 0xE0, 0x00, 0x70});
    EXPECT_EQ(p.GetText(kIdDataQualityReading), text);
  }
  EXPECT_EQ(p.GetText(kIdFieldStrengthReading), "1850");
  EXPECT_EQ(p.GetText(kIdSupplyReading), "742");
  EXPECT_EQ(p.GetText(kIdSquelchReading), "480");
  EXPECT_EQ(p.GetText(kIdStandingWaveReading), "112");
  EXPECT_EQ(status[kStatusOperation], "监测参数读取成功");
  EXPECT_FALSE(p.busy());
}

// Payload bytes 8 and 9 give power and point. 0x22 checks low power and 0x11 high, judging by
// lowChecked. A set is stored only when both point and power are known: mid at low power fills B2
// (index 3), mid at high power B1, low at low power A2. No point, or an unknown power, stores
// nothing.
TEST_F(ProTestPageTest, BasicParametersStoreASetOnlyForAPointAndAPowerLevel) {
  struct Case {
    const char* name;
    std::uint8_t power, point;
    int storedSet;  // -1: none
    BandPoint shownPoint;
    bool lowChecked;
  };
  const std::vector<Case> cases = {
      {"no point", 0x22, 0x00, -1, BandPoint::kNone, true},
      {"mid, low power: B2", 0x22, 0x22, 3, BandPoint::kMid, true},
      {"mid, high power: B1", 0x11, 0x22, 2, BandPoint::kMid, false},
      {"high, unknown power", 0x44, 0x33, -1, BandPoint::kHigh, false},
      {"low, low power: A2", 0x22, 0x11, 1, BandPoint::kLow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProTestPage& p = Start();
    link.writes.clear();
    ASSERT_TRUE(p.Click(kIdLowPowerRadio));  // reads the parameters
    Deliver(0x94, {10, 11, 12, 13, 14, 15, 16, 17, c.power, c.point});
    EXPECT_EQ(p.GetText(kIdPowerControlEdit), "10");
    EXPECT_EQ(p.GetText(kIdSensitivityEdit), "11");
    EXPECT_EQ(p.GetText(kIdPromptVolumeEdit), "13");
    EXPECT_EQ(p.GetText(kIdAnalogueDeviationEdit), "14");
    EXPECT_EQ(p.GetText(kIdFrequencyAdjustEdit), "15");
    EXPECT_EQ(p.GetText(kIdBalancedModulationEdit), "16");
    EXPECT_EQ(p.GetText(kIdDigitalDeviationEdit), "17");
    EXPECT_EQ(p.IsChecked(kIdLowPowerRadio), c.lowChecked);
    EXPECT_EQ(p.IsChecked(kIdHighPowerRadio), !c.lowChecked);
    EXPECT_EQ(p.bandPoint(), c.shownPoint);
    for (std::size_t s = 0; s < kSetCount; ++s) {
      const ParameterSet expected =
          static_cast<int>(s) == c.storedSet ? ParameterSet{{10, 13, 16, 12, 17, 14, 11, 15}} : ParameterSet{};
      EXPECT_EQ(p.parameterSets()[s], expected) << kSetNames[s];
    }
    EXPECT_EQ(link.writes.size(), 1u);  // nothing follows
    EXPECT_EQ(status[kStatusOperation], "基本参数读取成功");
  }
}

// The 0x9A reply carries a type byte, a three-byte code and version text. Type 0x21 selects entry
// 4 and labels it "[21] ". The code bytes 0x0C5C11 make 810001, shown as "0810001" and split into
// year 08, batch 1 and sequence 0001. A band read (0x9D) follows.
TEST_F(ProTestPageTest, MachineTypeAndVersionFillTheNumberingAndReadTheBand) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(p.Click(kIdReadBasicButton));
  EXPECT_EQ(link.LastWrite(), Request(0x99, {0x00, 0x01}));
  // All four numbering edits are emptied while the request is out.
  for (const int id : {kIdYearEdit, kIdBatchEdit, kIdSequenceEdit, kIdMachineCodeEdit}) {
    EXPECT_EQ(p.GetText(id), "") << id;
  }
  Deliver(0x9A, {0x21, 0x0C, 0x5C, 0x11, 'V', '1', '.', '0'});
  EXPECT_EQ(p.CurSel(kIdMachineTypeList), 4);
  EXPECT_EQ(p.GetText(kIdMachineTypeLabel), "[21] " + std::string(MachineTypes()[4].text));
  EXPECT_EQ(p.GetText(kIdMachineCodeEdit), "0810001");
  EXPECT_EQ(p.GetText(kIdYearEdit), "08");
  EXPECT_EQ(p.GetText(kIdBatchEdit), "1");
  EXPECT_EQ(p.GetText(kIdSequenceEdit), "0001");
  EXPECT_EQ(status[kStatusVersion], "V1.0");
  EXPECT_TRUE(HasLog("\r\n读取机型和版本信息成功!"));
  EXPECT_EQ(link.LastWrite()[3], 0x9D);
  SkipWrites();
  // Ends the chained band read so the next click is free to send.
  TimeOut();
  // An unknown type keeps the selection; the label follows the selection.
  ASSERT_TRUE(p.SelectItem(kIdMachineTypeList, 7));
  ASSERT_TRUE(p.Click(kIdReadBasicButton));
  // Type 0x15 is not in the list, so the user's selection 7 stays and the label follows it. Code
  // bytes 00 00 02 give "0000002".
  Deliver(0x9A, {0x15, 0x00, 0x00, 0x02});
  EXPECT_EQ(p.CurSel(kIdMachineTypeList), 7);
  EXPECT_EQ(p.GetText(kIdMachineTypeLabel), "[41] " + std::string(MachineTypes()[7].text));
  EXPECT_EQ(p.GetText(kIdMachineCodeEdit), "0000002");
}

// Code 0x12 is not handled while readings are awaited. The page sends nothing more, stays busy and
// leaves the status alone; the frame is only logged and marked.
TEST_F(ProTestPageTest, UnhandledResponseChangesNothing) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdReadReadingsButton));
  status[kStatusOperation] = "unchanged";
  Deliver(0x12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(link.writes.size(), 1u);
  EXPECT_TRUE(p.busy());
  EXPECT_EQ(status[kStatusOperation], "unchanged");
  ASSERT_EQ(logs.size(), 3u);  // the request, the frame itself and its mark
  EXPECT_EQ(logs[2].second, kUnexpectedMark);
}

// Flipping every bit of the last byte breaks the check. The frame is logged as bad and fills
// nothing, so the request still times out at 2000 ms with the failure box and status.
TEST_F(ProTestPageTest, BadCheckByteIsLoggedAndTimesOut) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdReadReadingsButton));
  Bytes bad = trainradio::testing::FakeLink::Response(0x96, {0, 1, 0, 0, 0, 0, 200, 0, 0, 0, 0});
  bad.back() ^= 0xFF;
  link.Deliver(bad);
  host.Pump();
  EXPECT_EQ(p.GetText(kIdDataQualityReading), "");
  EXPECT_NE(logs.back().second.find("数据校验不正确!"), std::string::npos);
  host.Advance(2000);
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"操作失败！请检查设备连接是否正常？"});
  EXPECT_EQ(status[kStatusOperation], "操作失败");
}

// --- basic parameters ------------------------------------------------------------

TEST_F(ProTestPageTest, SpinStepsWrapAndWriteAllSevenParameters) {
  // Steps wrap within 0 to 255: 255 + 1 shows 0 and 0 - 1 shows 255. A typed 300 stepped down
  // shows 0, and an empty edit stepped up shows 1. The spin position follows the shown text. Each
  // step sends one 0x91 write holding all seven edits, in kParameterControls order, at low power.
  struct Case {
    const char* name;
    int spin, edit;
    std::string start;
    int delta;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"up from 255", kIdPowerControlSpin, kIdPowerControlEdit, "255", +1, "0"},
      {"down from 0", kIdSensitivitySpin, kIdSensitivityEdit, "0", -1, "255"},
      {"up from 7", kIdDigitalDeviationSpin, kIdDigitalDeviationEdit, "7", +1, "8"},
      {"down from 300 (typed)", kIdFrequencyAdjustSpin, kIdFrequencyAdjustEdit, "300", -1, "0"},
      {"up from empty", kIdPromptVolumeSpin, kIdPromptVolumeEdit, "", +1, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettleLine();  // the hold of the case before
    ProTestPage& p = Start();
    link.writes.clear();
    const std::vector<std::pair<int, std::string>> others = {
        {kIdPowerControlEdit, "1"},      {kIdDigitalDeviationEdit, "2"}, {kIdPromptVolumeEdit, "3"},
        {kIdAnalogueDeviationEdit, "4"}, {kIdBalancedModulationEdit, "5"}, {kIdSensitivityEdit, "6"},
        {kIdFrequencyAdjustEdit, "7"}};
    for (const auto& [id, text] : others) p.Type(id, text);
    p.SetText(c.edit, c.start);
    const auto before = host.NowMilliseconds();
    ASSERT_TRUE(p.PressSpin(c.spin, c.delta));
    EXPECT_EQ(p.GetText(c.edit), c.shown);
    EXPECT_EQ(p.GetPos(c.spin), std::stoi(c.shown));
    ASSERT_EQ(link.writes.size(), 1u);
    BasicBlock block;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      block.values[i] = static_cast<std::uint8_t>(std::stoi(p.GetText(kParameterControls[i].edit)));
    }
    block.powerLevel = kPowerLow;
    EXPECT_EQ(link.writes[0], Request(0x91, WriteBasicPayload(block)));
    // The step holds the line 100 ms for whatever comes next; the page does not wait.
    EXPECT_EQ(host.NowMilliseconds() - before, 0u);
    // SendRaw reports when the next send may leave, which here is 100 ms after now.
    const EventLoop::TimePoint next = session.SendRaw({0x96}, SendOrigin::kHand);
    EXPECT_EQ(next - session.loop().Now(), std::chrono::milliseconds(100));
  }
}

// Posting kWmOpenBackup opens one file dialog. An empty answer is queued for it before the message
// is pumped.
TEST_F(ProTestPageTest, OpenBackupListsProductionTestBackupsFirst) {
  ProTestPage& p = Start();
  host.AnswerFileDialog(std::nullopt);
  ui::Message message;
  message.id = kWmOpenBackup;
  host.Post(p.handle(), std::move(message));
  host.Pump();
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.filter,
            "本页的备份(protest-*.ini)|protest-*.ini|所有备份文件(*.ini)|*.ini||");
}

// At the test point the parameter read carries power 0x11 and point byte 0x00. The 17-byte basic
// write then puts power control 200 at byte 6, power 0x11 at byte 14 and 0x00 at byte 15.
TEST_F(ProTestPageTest, WriteBasicAtTheTestPointSendsNoPointCode) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdTestSwitchButton));
  TimeOut();
  ASSERT_EQ(p.bandPoint(), BandPoint::kTest);
  ASSERT_TRUE(p.Click(kIdHighPowerRadio));  // reads at the test point
  EXPECT_EQ(link.LastWrite(), Request(0x93, {0x00, 0x01, 0x11, 0x00}));
  TimeOut();
  ASSERT_TRUE(p.Type(kIdPowerControlEdit, "200"));
  ASSERT_TRUE(p.Click(kIdWriteBasicButton));
  const Bytes w = link.LastWrite();
  ASSERT_EQ(w.size(), 17u);
  EXPECT_EQ(w[3], 0x91);
  EXPECT_EQ(w[6], 200);
  EXPECT_EQ(w[14], 0x11);
  EXPECT_EQ(w[15], 0x00);
}

// The read-basic button chains three exchanges: type and version (0x99), band (0x9D), then
// parameters (0x93).
TEST_F(ProTestPageTest, ReadBasicParametersRunsThreeExchanges) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(p.Click(kIdReadBasicButton));
  EXPECT_EQ(AnswerAll(radio), 3);
  ASSERT_EQ(radio.requests.size(), 3u);
  EXPECT_EQ(radio.requests[0][3], 0x99);
  EXPECT_EQ(radio.requests[1][3], 0x9D);
  EXPECT_EQ(radio.requests[2][3], 0x93);
  EXPECT_EQ(status[kStatusOperation], "基本参数读取成功");
  EXPECT_FALSE(p.busy());
}

// --- transmit test and other settings ---------------------------------------------------

TEST_F(ProTestPageTest, TransmitTestModesFollowTheTransmitterState) {
  // Request 0x97 carries a mode byte and a transmitter byte. The mode byte is 0xAA for digital 2,
  // 0x55 for analogue and 0x00 for digital 1; the transmitter byte is 0x55 on and 0x00 off.
  // Changing mode resends with the current transmitter state, and each 0x98 reply sets the status
  // that state implies.
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdDigital2Radio));
  EXPECT_EQ(link.LastWrite(), Request(0x97, {0x00, 0x01, 0xAA, 0x00}));
  Deliver(0x98, {});
  EXPECT_EQ(status[kStatusOperation], "电台发射关闭完成");
  ASSERT_TRUE(p.Click(kIdTransmitOnButton));
  EXPECT_EQ(link.LastWrite(), Request(0x97, {0x00, 0x01, 0xAA, 0x55}));
  EXPECT_TRUE(p.transmitterOn());
  Deliver(0x98, {});
  EXPECT_TRUE(HasLog("\r\n电台发射打开完成!"));
  ASSERT_TRUE(p.Click(kIdAnalogueRadio));
  EXPECT_EQ(link.LastWrite(), Request(0x97, {0x00, 0x01, 0x55, 0x55}));
  Deliver(0x98, {});
  EXPECT_EQ(status[kStatusOperation], "电台发射打开完成");
  ASSERT_TRUE(p.Click(kIdTransmitOffButton));
  EXPECT_EQ(link.LastWrite(), Request(0x97, {0x00, 0x01, 0x55, 0x00}));
  Deliver(0x98, {});
  EXPECT_EQ(status[kStatusOperation], "电台发射关闭完成");
  ASSERT_TRUE(p.Click(kIdDigital1Radio));
  EXPECT_EQ(link.LastWrite(), Request(0x97, {0x00, 0x01, 0x00, 0x00}));
}

// Each setting asks an OK/Cancel question first. A cancelled press writes nothing, so the
// confirmed press leaves the second box. That press sends the code and selector, and its reply
// code sets the done status.
TEST_F(ProTestPageTest, ConfirmedSettingsSendTheirSelectorAndCancelledOnesNothing) {
  struct Case {
    int button;
    std::string question;
    std::uint8_t code, selector, response;
    std::string done;
  };
  const std::vector<Case> cases = {
      {kIdFirstBarButton, "确认设置第一格场强为-116dBm?", 0xA0, 0x11, 0xA1, "场强档位设置成功"},
      {kIdFifthBarButton, "确认设置第五格场强为-90dBm?", 0xA0, 0x22, 0xA1, "场强档位设置成功"},
      {kIdDefaultFieldButton, "确认设置场强为缺省值?", 0xA0, 0x33, 0xA1, "场强档位设置成功"},
      {kIdSquelchButton, "确认设置SQ门限?", 0xA4, 0x11, 0xA5, "SQ门限设置成功"},
      {kIdSquelchDefaultButton, "确认设置SQ默认门限?", 0xA4, 0x33, 0xA5, "SQ门限设置成功"},
  };
  ProTestPage& p = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    host.ClearMessageBoxes();
    link.writes.clear();
    host.AnswerMessageBox(ui::kIdCancel);
    ASSERT_TRUE(p.Click(c.button));
    EXPECT_TRUE(link.writes.empty());
    host.AnswerMessageBox(ui::kIdOk);
    ASSERT_TRUE(p.Click(c.button));
    ASSERT_EQ(host.messageBoxes().size(), 2u);
    EXPECT_EQ(host.messageBoxes()[1].text, c.question);
    EXPECT_EQ(host.messageBoxes()[1].caption, "提示");
    EXPECT_EQ(host.messageBoxes()[1].flags, kOkCancel | kIconQuestion);
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0], Request(c.code, {0x00, 0x01, c.selector}));
    Deliver(c.response, {});
    EXPECT_EQ(status[kStatusOperation], c.done);
  }
}

}  // namespace
}  // namespace trainradio::protest::testing
