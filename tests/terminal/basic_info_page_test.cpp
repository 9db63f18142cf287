/*
 * Drives the basic page through BasicPageFixture. Clicks and typing go to `page`, each request
 * lands in `link.writes`, Respond feeds an answer back, and host.Advance moves the clock so that a
 * request left unanswered for 2000 ms ends its chain with a failure box. A read sends 0x99, 0x22,
 * 0x16, 0x1E, 0x7A and takes 0x9A, 0x23, 0x17, 0x1F, 0x7B. A write first reads the common block
 * with 0x22, then sends 0x20, 0x14, 0x1C, 0x78, answered by 0x23, 0x21, 0x15, 0x1D, 0x79. Each
 * request goes out only after the previous answer, so a test can stop a chain midway and check the
 * last frame.
 */
#include "terminal/basic_info_page.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/frequency.h"
#include "terminal/basic_info_layout.h"
#include "terminal/terminal_test_support.h"
#include "ui/field_problems.h"

namespace trainradio {
namespace {

using testing::CommonBlock;
using testing::BasicPageFixture;

// Each int is narrowed to its low eight bits, so values are meant to be 0..255.
Bytes Hex(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// 0x17 payload: 00 g, then transmit and receive code of each row.
Bytes FrequencyPayload(std::uint8_t group, const std::vector<std::pair<int, Bytes>>& rows = {}) {
  // Builds 98 bytes: two leading bytes with the group second, then sixteen 6-byte rows. Row r
  // (counted from 1) starts at 2 + 6*(r-1); for example, row 16 sits at 92..97. Rows not listed
  // stay zero.
  Bytes p(2 + 16 * 6, 0);
  p[1] = group;
  for (const auto& [row, six] : rows) std::copy(six.begin(), six.end(), p.begin() + 2 + 6 * (row - 1));
  return p;
}

// 0x1F payload: 00 g, then function byte, 00, 00 per row.
Bytes FunctionPayload(std::uint8_t group, std::uint8_t every) {
  // Builds 50 bytes. Each row's first byte is `every` and the two bytes after it stay 0.
  Bytes p(2 + 16 * 3, 0);
  p[1] = group;
  for (int r = 0; r < 16; ++r) p[2 + 3 * r] = every;
  return p;
}

// This common block matches the page's start values. Writing an untouched page sends these same
// bytes (see CommonWriteWithStartValues).
const Bytes kStartBlock = CommonBlock(60, 0, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22);

class BasicPageTest : public ::testing::Test, public BasicPageFixture {
 protected:
  // Read chain up to and including the response `last` (in chain order).
  void ReadUntil(std::uint8_t last, std::uint8_t group = 1) {
    // A `last` that is not one of the five codes answers the whole chain.
    page.Click(kIdReadButton);
    // `group` only changes the 0x17 and 0x1F payloads. The requests carry whatever group the page
    // shows at the time.
    const std::vector<std::pair<std::uint8_t, Bytes>> chain{
        {0x9A, Hex({0, 0, 0, 0, 0, 0, 'V', '1', 0})},
        {0x23, kStartBlock},
        {0x17, FrequencyPayload(group)},
        {0x1F, FunctionPayload(group, 0x80)},
        {0x7B, Hex({0, 0, 0x80})},
    };
    for (const auto& [code, payload] : chain) {
      Respond(code, payload);
      if (code == last) return;
    }
  }
  // Write chain (confirmed) up to and including the response `last`.
  void WriteUntil(std::uint8_t last, std::uint8_t radioFlags = 0x00) {
    // The click needs no answer to a confirmation here; the tests below rely on the chain starting
    // from it.
    page.Click(kIdWriteButton);
    const std::vector<std::pair<std::uint8_t, Bytes>> chain{
        {0x23, CommonBlock(1, 2, radioFlags, 0x11, 0x03, 0x3C, 0x00, 0x01, 0x44)},
        {0x21, {}},
        {0x15, {}},
        {0x1D, {}},
        {0x79, {}},
    };
    for (const auto& [code, payload] : chain) {
      Respond(code, payload);
      if (code == last) return;
    }
  }
};

// --- request frames ------------------------------------------------------------

TEST_F(BasicPageTest, EveryFrequencyEditTellsItsUnit) {
  // Every row's send and receive edit must carry the same unit hint.
  for (const auto& row : kChannelRowIds) {
    EXPECT_EQ(page.control(row.send).toolTip, "单位 100 Hz：4505250 即 450.5250 MHz");
    EXPECT_EQ(page.control(row.receive).toolTip, "单位 100 Hz：4505250 即 450.5250 MHz");
  }
}

TEST_F(BasicPageTest, ReadChainRequestsAreByteExact) {
  // Five frames, one per step. The 0x16 and 0x1E requests carry group 1 in byte 5; the 0x7A
  // request carries 0 there.
  ReadUntil(0x7B);
  ASSERT_EQ(link.writes.size(), 5u);
  EXPECT_EQ(link.writes[0], Hex({0x96, 0x05, 0x80, 0x99, 0x00, 0x01, 0x8B}));
  EXPECT_EQ(link.writes[1], Hex({0x96, 0x03, 0x80, 0x22, 0x37}));
  EXPECT_EQ(link.writes[2], Hex({0x96, 0x05, 0x80, 0x16, 0x00, 0x01, 0x04}));
  EXPECT_EQ(link.writes[3], Hex({0x96, 0x05, 0x80, 0x1E, 0x00, 0x01, 0x0C}));
  EXPECT_EQ(link.writes[4], Hex({0x96, 0x05, 0x80, 0x7A, 0x00, 0x00, 0x69}));
}

TEST_F(BasicPageTest, FrequencyReadCarriesTheTypedGroup) {
  // Typing "2" changes byte 5 of the 0x16 request to 0x02, and its last byte changes with it.
  page.Type(kIdChannelGroup, "2");
  ReadUntil(0x23);
  EXPECT_EQ(link.LastWrite(), Hex({0x96, 0x05, 0x80, 0x16, 0x00, 0x02, 0x07}));
}

TEST_F(BasicPageTest, CommonWriteWithStartValues) {
  // Stopping after 0x23 leaves the common read and the common write as the only frames. Bytes
  // 6..14 of the write carry the page's values: 60, 0, flags 0x4F, power 0x22 and the five
  // code-table bytes.
  WriteUntil(0x23);
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[0], Hex({0x96, 0x03, 0x80, 0x22, 0x37}));
  EXPECT_EQ(link.writes[1], Hex({0x96, 0x0F, 0x80, 0x20, 0x00, 0x01, 0x3C, 0x00, 0x4F, 0x22, 0x44, 0xCC, 0x03,
                                 0x00, 0x22, 0x00, 0xC0}));
}

// Traced from the start 0x4F: voice off drops 0x01, unchecking the power-on tone drops 0x08, and
// single frequency adds 0x20. That gives 0x66 at byte 8, next to 44 = 0x2C and 7. High power
// writes 0x11. Items 9/2/4/1/3 encode as 77 C3 07 01 44, the same codes a read maps back to those
// items.
TEST_F(BasicPageTest, CommonWriteEncodesEveryControl) {
  page.Click(kIdVoiceOff);
  page.Click(kIdPowerHigh);
  page.Click(kIdToneOnPowerOn);  // unchecks
  page.Click(kIdSingleFrequency);
  page.Type(kIdPttLimit, "44");
  page.Type(kIdSleepDelay, "7");
  page.SelectItem(kIdSerialRate, 9);
  page.SelectItem(kIdParity, 2);
  page.SelectItem(kIdDataBits, 4);
  page.SelectItem(kIdStopBits, 1);
  page.SetCurSel(kIdAirSpeed, 3);
  WriteUntil(0x23);
  const Bytes w = link.LastWrite();
  ASSERT_EQ(w.size(), 17u);
  EXPECT_EQ(w[6], 0x2C);
  EXPECT_EQ(w[7], 0x07);
  EXPECT_EQ(w[8], 0x40 | 0x02 | 0x04 | 0x20);
  EXPECT_EQ(w[9], 0x11);
  EXPECT_EQ((Bytes{w.begin() + 10, w.begin() + 15}), Hex({0x77, 0xC3, 0x07, 0x01, 0x44}));
}

TEST_F(BasicPageTest, CommonWriteWithoutSelectionsSendsZeros) {
  // No power radio checked and no selection (-1) in any table: byte 9 and the five table bytes all
  // go out as 0.
  for (int id : {kIdPowerLow, kIdPowerHigh, kIdPowerManual}) page.SetCheck(id, false);
  for (const auto& table : basic_info::kCodeTables) page.SetCurSel(table.controlId, -1);
  WriteUntil(0x23);
  const Bytes w = link.LastWrite();
  EXPECT_EQ(w[9], 0x00);
  EXPECT_EQ((Bytes{w.begin() + 10, w.begin() + 15}), Bytes(5, 0x00));
}

TEST_F(BasicPageTest, ManualPowerWriteIsTheInverseOfThePosition) {
  // The wire value is 255 minus the position: 0 gives FF, 255 gives 00.
  const std::vector<std::pair<int, Bytes>> cases{
      {0, Hex({0x96, 0x06, 0x80, 0x78, 0x00, 0x00, 0xFF, 0x97})},
      {255, Hex({0x96, 0x06, 0x80, 0x78, 0x00, 0x00, 0x00, 0x68})},
  };
  for (const auto& [pos, frame] : cases) {
    SCOPED_TRACE(pos);
    // Clearing the frames each round keeps the second round's chain from mixing with the first.
    link.writes.clear();
    page.Slide(kIdManualPower, pos);
    WriteUntil(0x79);
    ASSERT_EQ(WrittenCodes().back(), 0x78);
    EXPECT_EQ(link.LastWrite(), frame);
  }
}

TEST_F(BasicPageTest, FunctionWriteAllDigitalAndNone) {
  // Stopping after 0x15 makes the 0x1C function write the last frame. It is 6 leading bytes,
  // sixteen rows of 80 00 00 for checked boxes, and one final byte: 55 in all.
  WriteUntil(0x15);
  Bytes all = Hex({0x96, 0x35, 0x80, 0x1C, 0x00, 0x01});
  for (int r = 0; r < 16; ++r) all.insert(all.end(), {0x80, 0x00, 0x00});
  all.push_back(0x3E);
  EXPECT_EQ(link.LastWrite(), all);

  // The test then ends the chain so a new write can start.
  host.Advance(2000);  // the chain times out and ends
  // Each box starts checked, so one click unchecks it and every row's byte becomes 00.
  for (const auto& row : kChannelRowIds) page.Click(row.digital);
  WriteUntil(0x15);
  Bytes none = Hex({0x96, 0x35, 0x80, 0x1C, 0x00, 0x01});
  none.insert(none.end(), 48, 0x00);
  none.push_back(0x3E);
  EXPECT_EQ(link.LastWrite(), none);
}

TEST_F(BasicPageTest, FrequencyWriteWithRowOneSet) {
  page.Type(kChannelRowIds[0].send, "4505250");
  page.Type(kChannelRowIds[0].receive, "4400000");
  WriteUntil(0x21);
  // Row 1 fills bytes 6..11: 4505250 encodes as 01 19 94 and 4400000 as 01 13 00. Rows 2-16 still
  // hold "0", giving 90 zero bytes, then the final byte: 6 + 96 + 1 = 103.
  Bytes expected = Hex({0x96, 0x65, 0x80, 0x14, 0x00, 0x01, 0x01, 0x19, 0x94, 0x01, 0x13, 0x00});
  expected.insert(expected.end(), 90, 0x00);
  expected.push_back(0xF8);
  EXPECT_EQ(link.LastWrite(), expected);
  EXPECT_EQ(link.LastWrite().size(), 103u);
}

TEST_F(BasicPageTest, FrequencyWritePutsRowSixteenLast) {
  page.Type(kChannelRowIds[15].send, "125");   // code 2
  page.Type(kChannelRowIds[15].receive, "250"); // code 4
  WriteUntil(0x21);
  const Bytes w = link.LastWrite();
  ASSERT_EQ(w.size(), 103u);
  // Row 16 starts at byte 6 + 6*15 = 96.
  EXPECT_EQ((Bytes{w.begin() + 96, w.begin() + 102}), Hex({0, 0, 2, 0, 0, 4}));
}

// --- decoding --------------------------------------------------------------------

TEST_F(BasicPageTest, VersionTextGoesToStatusPartOne) {
  page.Click(kIdReadButton);
  // Bytes 0..5 of the 0x9A payload are skipped. The text runs from byte 6 up to the zero byte.
  Respond(0x9A, Hex({1, 2, 3, 4, 5, 6, 'V', '2', '.', '1', 0}));
  EXPECT_EQ(status[kStatusVersion], "V2.1");
  EXPECT_TRUE(Logged("\r\n读取版本信息成功!"));
  // The success text waits for the end of the chain.
  EXPECT_FALSE(StatusShown("数据读取成功"));
}

TEST_F(BasicPageTest, ShortVersionResponseGivesAnEmptyText) {
  page.Click(kIdReadButton);
  status[kStatusVersion] = "old";
  Respond(0x9A, Hex({1, 2, 3, 4, 5}));  // length byte 8
  // Five bytes hold no text, so the old status text is replaced by an empty one, not kept.
  EXPECT_EQ(status[kStatusVersion], "");
}

TEST_F(BasicPageTest, CommonParametersFlagsAndPower) {
  struct Case {
    std::uint8_t flags, power;
    bool voiceOn, powerOnTone, releaseTone, switchTone, single;
    int powerButton;
  };
  // Read off the cases: 0x01 voice on, 0x08 power-on tone, 0x02 PTT-release tone, 0x04
  // channel-switch tone, 0x20 single frequency. Power 0x22 is low and 0x11 is high; the other
  // values here (0x00, 0x33) select manual.
  const std::vector<Case> cases{
      {0x20, 0x22, false, false, false, false, true, kIdPowerLow},
      {0x00, 0x11, false, false, false, false, false, kIdPowerHigh},
      {0x0F, 0x00, true, true, true, true, false, kIdPowerManual},
      {0x02, 0x33, false, false, true, false, false, kIdPowerManual},
      {0x05, 0x22, true, false, false, true, false, kIdPowerLow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    page.Click(kIdReadButton);
    // A seven-byte version answer with no text moves the chain on to the common request.
    Respond(0x9A, Hex({0, 0, 0, 0, 0, 0, 0}));
    Respond(0x23, CommonBlock(12, 34, c.flags, c.power, 0x44, 0xCC, 0x03, 0x00, 0x22));
    EXPECT_EQ(page.IsChecked(kIdVoiceOn), c.voiceOn);
    EXPECT_EQ(page.IsChecked(kIdVoiceOff), !c.voiceOn);
    EXPECT_EQ(page.IsChecked(kIdToneOnPowerOn), c.powerOnTone);
    EXPECT_EQ(page.IsChecked(kIdToneOnPttRelease), c.releaseTone);
    EXPECT_EQ(page.IsChecked(kIdToneOnChannelSwitch), c.switchTone);
    EXPECT_EQ(page.IsChecked(kIdSingleFrequency), c.single);
    EXPECT_EQ(page.CheckedRadio(kIdPowerLow, kIdPowerManual), c.powerButton);
    EXPECT_EQ(page.GetText(kIdPttLimit), "12");
    EXPECT_EQ(page.GetText(kIdSleepDelay), "34");
    // Letting the rest of the chain time out ends it, so the next case's click starts a fresh
    // read.
    host.Advance(2000);
  }
}

TEST_F(BasicPageTest, ValueTablesWithTheirFallBacks) {
  struct Case {
    int id;
    std::uint8_t code;
    int expected;  // item index; -1: the selection before
  };
  // Codes can land on an item other than an exact entry; for example, serial-rate 0x99 and 0x00
  // both give item 9, and parity 0x12 gives item 0. Stop bits 0x02 has no item, so the selection
  // stays where the reset put it.
  const std::vector<Case> cases{
      {kIdSerialRate, 0x03, 0}, {kIdSerialRate, 0x34, 5}, {kIdSerialRate, 0x77, 9},
      {kIdSerialRate, 0x99, 9}, {kIdSerialRate, 0x00, 9}, {kIdParity, 0x3C, 1},
      {kIdParity, 0xC3, 2},     {kIdParity, 0x12, 0},     {kIdDataBits, 0x00, 0},
      {kIdDataBits, 0x03, 3},   {kIdDataBits, 0x05, 4},   {kIdDataBits, 0x07, 4},
      {kIdStopBits, 0x01, 1},   {kIdStopBits, 0x02, -1},  {kIdAirSpeed, 0x11, 0},
      {kIdAirSpeed, 0x44, 3},   {kIdAirSpeed, 0x05, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " code " + std::to_string(c.code));
    const basic_info::CodeTable* table = basic_info::FindCodeTable(c.id);
    ASSERT_NE(table, nullptr);
    const std::map<int, std::size_t> offsets{{kIdSerialRate, basic_info::kOffsetSerialRate},
                                             {kIdParity, basic_info::kOffsetParity},
                                             {kIdDataBits, basic_info::kOffsetDataBits},
                                             {kIdStopBits, basic_info::kOffsetStopBits},
                                             {kIdAirSpeed, basic_info::kOffsetAirSpeed}};
    Bytes block = kStartBlock;
    // Each kOffset value is four more than the index into the payload CommonBlock builds, hence
    // the subtraction.
    block[offsets.at(c.id) - 4] = c.code;
    page.Click(kIdReadButton);
    Respond(0x9A, Hex({0, 0, 0, 0, 0, 0, 0}));
    // The reset has put the start item in place; a code outside a table
    // without a fall-back must leave it there.
    Respond(0x23, block);
    EXPECT_EQ(page.CurSel(c.id), c.expected >= 0 ? c.expected : table->startIndex);
    host.Advance(2000);
  }
}

TEST_F(BasicPageTest, StopBitsOutsideTheTableKeepAnEarlierSelection) {
  page.Click(kIdReadButton);
  page.SelectItem(kIdStopBits, 1);  // chosen after the reset
  Respond(0x9A, Hex({0, 0, 0, 0, 0, 0, 0}));
  Bytes block = kStartBlock;
  block[basic_info::kOffsetStopBits - 4] = 0x02;
  Respond(0x23, block);
  // An out-of-table stop-bits code keeps a selection made after the reset, not only the start
  // item.
  EXPECT_EQ(page.CurSel(kIdStopBits), 1);
}

TEST_F(BasicPageTest, FrequenciesAndGroupFromTheRadio) {
  ReadUntil(0x23);
  // Row 2's FF FF FF send code shows as empty (not programmed), while FF FF FE is shown through
  // FrequencyText like any code. Row 16's codes 2 and 4 show as 125 and 250. Group 3 gives labels
  // (3-1)*16+1 = 33 through 48.
  Respond(0x17, FrequencyPayload(3, {{1, Hex({0x01, 0x19, 0x94, 0x01, 0x13, 0x00})},
                                     {2, Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})},
                                     {16, Hex({0x00, 0x00, 0x02, 0x00, 0x00, 0x04})}}));
  EXPECT_EQ(page.GetText(kIdChannelGroup), "3");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "33");
  EXPECT_EQ(page.GetText(kChannelRowIds[15].label), "48");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].send), "4505250");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].receive), "4400000");
  EXPECT_EQ(page.GetText(kChannelRowIds[1].send), "");  // unprogrammed
  EXPECT_EQ(page.GetText(kChannelRowIds[1].receive), FrequencyText(0xFFFFFE));
  EXPECT_EQ(page.GetText(kChannelRowIds[15].send), "125");
  EXPECT_EQ(page.GetText(kChannelRowIds[15].receive), "250");
  // The next request asks for the group now shown.
  EXPECT_EQ(link.LastWrite(), Hex({0x96, 0x05, 0x80, 0x1E, 0x00, 0x03, 0x0E}));
}

TEST_F(BasicPageTest, DigitalFlagsUseBitSevenOnly) {
  ReadUntil(0x17);
  // 0x7F sets every bit except bit 7, so those rows stay unchecked. Only row 5 (0x80) and row 16
  // (0xFF) end up checked.
  Bytes p = FunctionPayload(1, 0x7F);
  p[2 + 3 * 4] = 0x80;   // row 5
  p[2 + 3 * 15] = 0xFF;  // row 16
  Respond(0x1F, p);
  for (int r = 0; r < 16; ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(page.IsChecked(kChannelRowIds[static_cast<std::size_t>(r)].digital), r == 4 || r == 15);
  }
}

TEST_F(BasicPageTest, ManualPowerIsTheInverseOfTheWireValue) {
  // The position is 255 minus the wire value; for example, 0x80 = 128 gives 127.
  for (const auto& [wire, pos] : std::vector<std::pair<int, int>>{{0x00, 255}, {0xFF, 0}, {0x80, 127}}) {
    SCOPED_TRACE(wire);
    ReadUntil(0x1F);
    Respond(0x7B, Hex({0, 0, wire}));
    EXPECT_EQ(page.GetPos(kIdManualPower), pos);
    host.Advance(2000);
  }
}

TEST_F(BasicPageTest, UnknownResponseChangesNothingAndTimesOut) {
  page.Click(kIdReadButton);
  // 0x55 is not an awaited code. No further request is sent, the log ends with the unexpected
  // mark, and the open request still times out 2000 ms later.
  Respond(0x55, Hex({1, 2, 3}));
  EXPECT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(log.back().text, kUnexpectedMark);
  host.Advance(2000);
  EXPECT_EQ(status[kStatusOperation], "操作失败");
}

// --- chains ----------------------------------------------------------------------

TEST_F(BasicPageTest, ReadChainOrderStatusAndLog) {
  ReadUntil(0x7B);
  EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x99, 0x22, 0x16, 0x1E, 0x7A}));
  std::vector<std::string> successes;
  // Keeps lines that start with "\r\n" and end in "!" (the per-step success lines), with the
  // prefix removed.
  for (const auto& e : log) {
    if (e.text.rfind("\r\n", 0) == 0 && e.text.back() == '!') successes.push_back(e.text.substr(2));
  }
  EXPECT_EQ(successes, (std::vector<std::string>{"读取版本信息成功!", "公共参数读取成功!", "信道频率读取成功!",
                                                  "信道功能读取成功!", "人工功率读取成功!"}));
  EXPECT_EQ(status[kStatusOperation], "数据读取成功");
  EXPECT_FALSE(page.busy());
  // A finished chain leaves no timer running: 5000 ms later no failure box appears.
  host.Advance(5000);
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(BasicPageTest, PauseOfOneHundredMillisecondsBeforeFrequencyRead) {
  ReadUntil(0x9A);
  // The 300 ms idle before the answer shows the 100 ms pause is counted from the 0x23 answer, not
  // from the click.
  host.Advance(300);
  const std::uint64_t answered = host.NowMilliseconds();
  Respond(0x23, kStartBlock);
  ASSERT_EQ(WrittenCodes().back(), 0x16);
  EXPECT_EQ(link.writeTimes.back() - answered, 100u);
  // The response timer runs from the request, after the pause.
  host.Advance(1999);
  EXPECT_TRUE(host.messageBoxes().empty());
  host.Advance(1);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(BasicPageTest, WriteChainOrderAndStatus) {
  WriteUntil(0x79);
  // A write also starts with the 0x22 common read. Its success is logged, but the status never
  // shows it.
  EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x22, 0x20, 0x14, 0x1C, 0x78}));
  for (const char* text : {"\r\n公共参数读取成功!", "\r\n公共参数设置成功!", "\r\n信道频率设置成功!",
                           "\r\n信道功能设置成功!", "\r\n人工功率设置成功!"}) {
    EXPECT_TRUE(Logged(text)) << text;
  }
  EXPECT_EQ(status[kStatusOperation], "数据设置成功");
  // The common read of the write chain leaves the status alone.
  for (const auto& [part, text] : statusHistory) EXPECT_NE(text, "公共参数读取成功");
}

TEST_F(BasicPageTest, WriteChainCarriesTheRadiosBitSevenOnly) {
  // Radio flags 0x80 with the page's 0x4F give 0xCF. The later 0x7F gives 0x4F, so bits 0-6 of the
  // radio's byte never reach the frame.
  WriteUntil(0x23, 0x80);
  EXPECT_EQ(link.LastWrite()[8], 0xCF);
  // The write chain's read shows nothing: the radio's values stay off the page.
  EXPECT_TRUE(page.IsChecked(kIdToneOnPowerOn));
  EXPECT_EQ(page.GetText(kIdPttLimit), "60");
  EXPECT_TRUE(page.IsChecked(kIdPowerLow));

  // 3000 ms times out the unfinished chain, so the second write can start.
  host.Advance(3000);
  WriteUntil(0x23, 0x7F);
  EXPECT_EQ(link.LastWrite()[8], 0x4F);
}

TEST_F(BasicPageTest, ASecondCommonResponseInTheWriteChainIsIgnored) {
  WriteUntil(0x23);
  // After 0x23 the chain waits for 0x21. A repeated 0x23 sends nothing more, changes no control
  // and is logged as unexpected.
  Respond(0x23, CommonBlock(9, 0, 0x00, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22));
  EXPECT_EQ(page.GetText(kIdPttLimit), "60");
  EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x22, 0x20}));
  EXPECT_EQ(log.back().text, kUnexpectedMark);
}

TEST_F(BasicPageTest, ReadRefusesAGroupOutsideOneToEightBeforeAnythingIsSent) {
  // Group 9 is outside 1..8, so the read is refused before the page reset. Row 1 keeps "125",
  // nothing is sent, and focus goes to the group edit.
  page.Type(kIdChannelGroup, "9");
  page.Type(kChannelRowIds[0].send, "125");
  page.Click(kIdReadButton);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(page.GetText(kChannelRowIds[0].send), "125");  // nothing reset
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_NE(host.messageBoxes()[0].text.find("信道组号：9 超出范围，应为 1~8"), std::string::npos);
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  EXPECT_EQ(host.focusControl(), kIdChannelGroup);
  EXPECT_TRUE(page.IsEnabled(kIdReadButton));
}

TEST_F(BasicPageTest, GroupFromTheRadioOutsideRangeStopsTheFunctionRead) {
  ReadUntil(0x23);
  // Group 0 in the frequency answer is logged as a success, then the check stops the chain before
  // the 0x1E request. No timer stays running, so no timeout box follows.
  Respond(0x17, FrequencyPayload(0));
  EXPECT_EQ(WrittenCodes().back(), 0x16);
  // The answer itself was good: it is logged before the check stops the chain.
  EXPECT_EQ(log.back().text, "\r\n信道频率读取成功!");
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{kGroupErrorText}));
  EXPECT_TRUE(page.IsEnabled(kIdReadButton));
  host.Advance(3000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);  // no timeout report follows
}

// Each case gives the edits to place, the expected lines under the heading in page order, and the
// control that must get focus: the one named by the first problem.
struct WriteCheckCase {
  const char* name;
  std::vector<std::pair<int, std::string>> edits;  // control id, text
  std::vector<std::string> problems;               // label and text, in page order
  int focus;
};

void PrintTo(const WriteCheckCase& c, std::ostream* os) {
  *os << c.name << ":";
  for (const auto& [id, text] : c.edits) *os << " " << id << "=\"" << text << "\"";
}

class BasicWriteCheckTest : public ::testing::TestWithParam<WriteCheckCase>, public BasicPageFixture {};

TEST_P(BasicWriteCheckTest, EveryBadFieldIsNamedAndNothingIsSent) {
  const WriteCheckCase& c = GetParam();
  for (const auto& [id, text] : c.edits) page.SetText(id, text);
  page.Click(kIdWriteButton);
  EXPECT_TRUE(link.writes.empty());
  // Any field problem stops the write before the confirmation, so the only box is the list of
  // problems.
  ASSERT_EQ(host.messageBoxes().size(), 1u);  // no confirmation is asked
  const auto& box = host.messageBoxes()[0];
  EXPECT_EQ(box.caption, "提示");
  std::string expected = ui::kFieldProblemsHeading;
  for (const std::string& problem : c.problems) expected += "\n" + problem;
  EXPECT_EQ(box.text, expected);
  EXPECT_EQ(host.focusControl(), c.focus);
  EXPECT_TRUE(page.IsEnabled(kIdWriteButton));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasicWriteCheckTest,
    ::testing::Values(
        WriteCheckCase{"PttLimitAboveAByte", {{kIdPttLimit, "99999"}}, {"PTT 时限：99999 超出范围，应为 0~255"},
                       kIdPttLimit},
        WriteCheckCase{"EmptySleepDelay", {{kIdSleepDelay, ""}}, {"休眠时延：未填写，应为 0~255"}, kIdSleepDelay},
        WriteCheckCase{"GroupZero", {{kIdChannelGroup, "0"}}, {"信道组号：0 超出范围，应为 1~8"}, kIdChannelGroup},
        WriteCheckCase{"OffRasterNamesTheChannelAndTheSteps",
                       {{kIdChannelGroup, "2"}, {kChannelRowIds[5].receive, "4576100"}},
                       {"信道22 接收频率：4576100 不在12.5kHz频点上，可用 4576000 或 4576125"},
                       kChannelRowIds[5].receive},
        WriteCheckCase{"EightDigits",
                       {{kChannelRowIds[0].send, "45052500"}},
                       {"信道1 发射频率：“45052500” 不是频率，应为不超过 7 位的数字（单位 100Hz，12.5kHz 频点）"},
                       kChannelRowIds[0].send},
        WriteCheckCase{"AllAtOnceInPageOrder",
                       {{kChannelRowIds[10].receive, "4505300"},
                        {kChannelRowIds[2].send, "4505300"},
                        {kIdSleepDelay, "256"},
                        {kIdPttLimit, "300"}},
                       {"PTT 时限：300 超出范围，应为 0~255", "休眠时延：256 超出范围，应为 0~255",
                        "信道3 发射频率：4505300 不在12.5kHz频点上，可用 4505250 或 4505375",
                        "信道11 接收频率：4505300 不在12.5kHz频点上，可用 4505250 或 4505375"},
                       kIdPttLimit}),
    [](const ::testing::TestParamInfo<WriteCheckCase>& p) { return std::string(p.param.name); });

TEST_F(BasicPageTest, AnEmptyFrequencyIsAnUnprogrammedChannel) {
  // An empty row-3 send goes out as FF FF FF at bytes 18..20 (6 + 6*2). Its receive, still "0",
  // goes out as 00 00 00.
  page.Type(kChannelRowIds[2].send, "");
  WriteUntil(0x21);
  const Bytes w = link.LastWrite();
  ASSERT_EQ(w[3], 0x14);
  EXPECT_EQ((Bytes{w.begin() + 18, w.begin() + 21}), Hex({0xFF, 0xFF, 0xFF}));
  EXPECT_EQ((Bytes{w.begin() + 21, w.begin() + 24}), Hex({0x00, 0x00, 0x00}));
}

TEST_F(BasicPageTest, WhatIsTypedWhileTheWriteChainRunsIsNotSent) {
  // Values are taken at the click. PTT 300 and the off-raster 4505300 typed afterwards would fail
  // the checks, yet 60 and row 1's 00 00 00 are what get sent.
  page.Click(kIdWriteButton);
  page.Type(kIdPttLimit, "300");
  page.Type(kChannelRowIds[0].send, "4505300");
  Respond(0x23, kStartBlock);
  Respond(0x21);
  ASSERT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x22, 0x20, 0x14}));
  EXPECT_EQ(link.writes[1][6], 60);
  EXPECT_EQ((Bytes{link.writes[2].begin() + 6, link.writes[2].begin() + 9}), Hex({0, 0, 0}));
}

TEST_F(BasicPageTest, ClosedPortRefusesAtOnceAndChangesNothing) {
  // A closed port refuses both buttons before the reset: row 4 keeps "125", nothing is logged, one
  // box is shown, and no timer fires later.
  for (int button : {kIdReadButton, kIdWriteButton}) {
    SCOPED_TRACE(button);
    link.Close();
    host.ClearMessageBoxes();
    log.clear();
    page.Type(kChannelRowIds[3].send, "125");
    page.Click(button);
    EXPECT_EQ(page.GetText(kChannelRowIds[3].send), "125");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{kPortNotOpenText}));
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(page.IsEnabled(kIdReadButton));
    host.Advance(5000);
    EXPECT_EQ(host.messageBoxes().size(), 1u);
  }
}

TEST_F(BasicPageTest, ClosingThePortMidChainEndsItWithOneReport) {
  ReadUntil(0x9A);
  // Closing the port mid-read gives one box, a failure status and enabled buttons. No timeout box
  // follows 5000 ms later.
  state.ClosePort();
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{kPortClosedDuringText}));
  EXPECT_EQ(status[kStatusOperation], "操作失败");
  EXPECT_TRUE(page.IsEnabled(kIdReadButton));
  EXPECT_TRUE(page.IsEnabled(kIdWriteButton));
  host.Advance(5000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(BasicPageTest, ALateAnswerIsMarkedAndChangesNothing) {
  struct Case {
    int button;
    std::vector<std::pair<std::uint8_t, Bytes>> answered;
    std::uint8_t late;
  };
  // Each case times out after its first answer, then answers the next step late. Nothing is sent,
  // PTT stays at 60, and the timeout's failure box remains the last one.
  const Case cases[] = {
      {kIdReadButton, {{0x9A, Hex({0, 0, 0, 0, 0, 0, 0})}}, 0x23},
      {kIdWriteButton, {{0x23, kStartBlock}}, 0x21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    link.writes.clear();
    page.Click(c.button);
    for (const auto& [code, payload] : c.answered) Respond(code, payload);
    host.Advance(2000);
    const std::size_t written = link.writes.size();
    Respond(c.late, CommonBlock(9, 9, 0, 0x11, 0x44, 0xCC, 0x03, 0x00, 0x22));
    EXPECT_EQ(link.writes.size(), written);
    EXPECT_EQ(log.back().text, kLateMark);
    EXPECT_EQ(page.GetText(kIdPttLimit), "60");
    EXPECT_EQ(status[kStatusOperation], "操作失败");
    EXPECT_EQ(host.MessageBoxTexts().back(), kOperationFailedText);
  }
}

TEST_F(BasicPageTest, ResponseTimeoutReport) {
  page.Click(kIdReadButton);
  // One millisecond short of the timeout, the read button is still locked.
  host.Advance(1999);
  EXPECT_TRUE(host.messageBoxes().empty());
  EXPECT_FALSE(page.IsEnabled(kIdReadButton));
  host.Advance(1);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "操作失败！请检查设备连接是否正常？");
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  // The box is owned by the basic page's template.
  EXPECT_EQ(host.messageBoxes()[0].ownerTemplateId, kBasicInfoPageId);
  EXPECT_EQ(status[kStatusOperation], "操作失败");
  EXPECT_TRUE(page.IsEnabled(kIdReadButton));
  host.Advance(10000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(BasicPageTest, ButtonsStayLockedUntilTheChainEnds) {
  struct Case {
    int button;
    std::uint8_t last;
  };
  for (const auto& c : {Case{kIdReadButton, 0x7B}, Case{kIdWriteButton, 0x79}}) {
    SCOPED_TRACE(c.button);
    // The chain stops one step before its last answer. 1999 ms stays under the 2000 ms timeout, so
    // only the final answer unlocks the buttons, and a click while locked returns false.
    const std::uint8_t beforeLast = c.button == kIdReadButton ? 0x1F : 0x1D;
    if (c.button == kIdReadButton) {
      ReadUntil(beforeLast);
    } else {
      WriteUntil(beforeLast);
    }
    host.Advance(1999);  // long after any fixed lock
    EXPECT_FALSE(page.IsEnabled(kIdReadButton));
    EXPECT_FALSE(page.IsEnabled(kIdWriteButton));
    EXPECT_FALSE(page.Click(kIdReadButton));
    Respond(c.last, Hex({0, 0, 0x80}));
    EXPECT_TRUE(page.IsEnabled(kIdReadButton));
    EXPECT_TRUE(page.IsEnabled(kIdWriteButton));
  }
}

TEST_F(BasicPageTest, WriteNeedsConfirmation) {
  // After a full read nothing is ungiven, so only the confirmation appears. Its flags lack
  // kDefaultButton2, unlike the question's.
  ReadUntil(0x7B);
  link.writes.clear();
  host.AnswerMessageBox(ui::kIdCancel);
  page.Click(kIdWriteButton);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "确认写录数据?");
  EXPECT_EQ(host.messageBoxes()[0].caption, "提问");
  EXPECT_EQ(host.messageBoxes()[0].flags, ui::mb::kOkCancel | ui::mb::kIconQuestion);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(page.IsEnabled(kIdReadButton));
  EXPECT_TRUE(page.IsEnabled(kIdWriteButton));
}

TEST_F(BasicPageTest, ChainsMakeTheBasicPageActive) {
  for (int button : {kIdReadButton, kIdWriteButton}) {
    // Either chain makes the basic page active. 3000 ms then times the chain out, so the next
    // button can start.
    state.ActiveTerminalPage = TerminalPage::kUser;
    page.Click(button);
    EXPECT_EQ(state.ActiveTerminalPage, TerminalPage::kBasic);
    host.Advance(3000);
  }
}

// --- controls ----------------------------------------------------------------------

TEST_F(BasicPageTest, StartValues) {
  EXPECT_EQ(page.GetText(kIdChannelGroup), "1");
  for (int r = 0; r < 16; ++r) {
    const auto& row = kChannelRowIds[static_cast<std::size_t>(r)];
    EXPECT_EQ(page.GetText(row.label), std::to_string(r + 1));
    EXPECT_EQ(page.GetText(row.send), "0");
    EXPECT_EQ(page.GetText(row.receive), "0");
    EXPECT_TRUE(page.IsChecked(row.digital));
    // The send edits accept at most 7 characters.
    EXPECT_EQ(page.control(row.send).limit, 7);
  }
  EXPECT_TRUE(page.IsChecked(kIdVoiceOn));
  EXPECT_FALSE(page.IsChecked(kIdVoiceOff));
  EXPECT_EQ(page.CheckedRadio(kIdPowerLow, kIdPowerManual), kIdPowerLow);
  EXPECT_EQ(page.GetText(kIdPttLimit), "60");
  EXPECT_EQ(page.GetText(kIdSleepDelay), "0");
  EXPECT_TRUE(page.IsChecked(kIdToneOnPowerOn));
  EXPECT_TRUE(page.IsChecked(kIdToneOnPttRelease));
  EXPECT_TRUE(page.IsChecked(kIdToneOnChannelSwitch));
  EXPECT_FALSE(page.IsChecked(kIdSingleFrequency));
  EXPECT_EQ(page.GetText(kIdParity), "无校验");
  EXPECT_EQ(page.GetText(kIdSerialRate), "9600");
  EXPECT_EQ(page.GetText(kIdDataBits), "8");
  EXPECT_EQ(page.GetText(kIdStopBits), "1");
  EXPECT_EQ(page.GetText(kIdAirSpeed), "9600");
  // Air speed holds "9600" although its control is hidden.
  EXPECT_FALSE(page.IsControlVisible(kIdAirSpeed));
  EXPECT_EQ(page.GetPos(kIdManualPower), 0);
  EXPECT_EQ(page.control(kIdManualPower).rangeMax, 255);
}

TEST_F(BasicPageTest, ReadButtonResetsThePageButKeepsGroupAndTrackbar) {
  page.Type(kIdChannelGroup, "3");
  page.Slide(kIdManualPower, 100);
  page.Click(kIdVoiceOff);
  page.Click(kIdPowerManual);
  page.Click(kIdSingleFrequency);
  page.Type(kIdPttLimit, "20");
  page.Type(kIdSleepDelay, "9");
  page.Type(kChannelRowIds[4].send, "4505250");
  page.SelectItem(kIdSerialRate, 0);
  page.SelectItem(kIdStopBits, 1);
  // The click resets the page before the first request goes out.
  page.Click(kIdReadButton);
  ASSERT_EQ(link.writes.size(), 1u);
  // The read keeps group 3 (labels from 33) and trackbar position 100. Everything else returns to
  // the start values, except that digital boxes and tone checks are cleared, not checked.
  EXPECT_EQ(page.GetText(kIdChannelGroup), "3");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "33");
  EXPECT_EQ(page.GetPos(kIdManualPower), 100);
  EXPECT_TRUE(page.IsChecked(kIdVoiceOn));
  EXPECT_TRUE(page.IsChecked(kIdPowerLow));
  EXPECT_FALSE(page.IsChecked(kIdPowerManual));
  EXPECT_FALSE(page.IsChecked(kIdSingleFrequency));
  EXPECT_EQ(page.GetText(kIdPttLimit), "60");
  EXPECT_EQ(page.GetText(kIdSleepDelay), "0");
  EXPECT_EQ(page.GetText(kChannelRowIds[4].send), "0");
  for (const auto& row : kChannelRowIds) EXPECT_FALSE(page.IsChecked(row.digital));
  for (int id : {kIdToneOnPowerOn, kIdToneOnPttRelease, kIdToneOnChannelSwitch}) {
    EXPECT_FALSE(page.IsChecked(id));
  }
  EXPECT_EQ(page.GetText(kIdSerialRate), "9600");
  EXPECT_EQ(page.GetText(kIdStopBits), "1");
}

TEST_F(BasicPageTest, SpinButtonsWrap) {
  struct Case {
    int spin, edit;
    std::string before;
    int delta;
    std::string after;
  };
  // The group wraps within 1..8, and empty or out-of-range text goes to 1 going up or 8 going
  // down. PTT limit and sleep delay wrap within 0..255.
  const std::vector<Case> cases{
      {kIdChannelGroupSpin, kIdChannelGroup, "8", +1, "1"},
      {kIdChannelGroupSpin, kIdChannelGroup, "1", -1, "8"},
      {kIdChannelGroupSpin, kIdChannelGroup, "", +1, "1"},
      {kIdChannelGroupSpin, kIdChannelGroup, "12", +1, "1"},
      {kIdChannelGroupSpin, kIdChannelGroup, "0", -1, "8"},
      {kIdChannelGroupSpin, kIdChannelGroup, "4", +1, "5"},
      {kIdChannelGroupSpin, kIdChannelGroup, "4", -1, "3"},
      {kIdPttLimitSpin, kIdPttLimit, "255", +1, "0"},
      {kIdPttLimitSpin, kIdPttLimit, "0", -1, "255"},
      {kIdPttLimitSpin, kIdPttLimit, "100", +1, "101"},
      {kIdSleepDelaySpin, kIdSleepDelay, "255", +1, "0"},
      {kIdSleepDelaySpin, kIdSleepDelay, "0", -1, "255"},
      {kIdSleepDelaySpin, kIdSleepDelay, "30", -1, "29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.spin) + " " + c.before + " " + std::to_string(c.delta));
    page.Type(c.edit, c.before);
    ASSERT_TRUE(page.PressSpin(c.spin, c.delta));
    EXPECT_EQ(page.GetText(c.edit), c.after);
  }
}

TEST_F(BasicPageTest, RowLabelsFollowTheGroup) {
  page.Type(kIdChannelGroup, "3");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "33");
  EXPECT_EQ(page.GetText(kChannelRowIds[15].label), "48");
  // 9 is out of range, so the labels keep group 3's numbering. Group 8 gives (8-1)*16+1 = 113
  // through 128. Spinning up from 8 wraps to group 1, so row 16 reads 16.
  page.Type(kIdChannelGroup, "9");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "33");
  page.Type(kIdChannelGroup, "8");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "113");
  EXPECT_EQ(page.GetText(kChannelRowIds[15].label), "128");
  page.PressSpin(kIdChannelGroupSpin, +1);
  EXPECT_EQ(page.GetText(kChannelRowIds[15].label), "16");
}

TEST_F(BasicPageTest, EnterAndEscapeKeepThePageOpen) {
  page.Type(kChannelRowIds[0].send, "125");
  // Enter and Escape neither close the page nor send anything.
  page.PressEnter();
  page.PressEscape();
  EXPECT_TRUE(page.IsVisible());
  EXPECT_EQ(page.GetText(kChannelRowIds[0].send), "125");
  EXPECT_TRUE(link.writes.empty());
}

}  // namespace
}  // namespace trainradio
