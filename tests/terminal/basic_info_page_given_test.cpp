// The basic page's write asks before it sends a part nobody gave: not read
// from the radio since the port was opened (or read and lost to a failed
// read), not loaded from a file or a backup, not edited.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/basic_info_layout.h"
#include "terminal/ungiven_test_support.h"

namespace trainradio {
namespace {

using testing::CommonBlock;
using testing::FakeLink;

// These are the part labels as the question names them. Each case's expected list uses them in the
// order the page asks: common parameters first, manual power last, and group-1 parts unless the
// group was changed.
const char* const kCommon = "公共参数";
const char* const kFrequencies1 = "信道组1 频率";
const char* const kFunctions1 = "信道组1 数字";
const char* const kFrequencies2 = "信道组2 频率";
const char* const kFunctions2 = "信道组2 数字";
const char* const kPower = "人工功率";

// Builds a 0x17 answer for `group` whose sixteen 6-byte rows are all zero, so every frequency
// reads back as "0", the same as the page's start text.
Bytes FrequencyPayload(std::uint8_t group) {
  Bytes p(2 + 16 * 6, 0);
  p[1] = group;
  return p;
}

// Builds a 0x1F answer with bit 7 set in each row's first byte, so a read leaves all sixteen
// digital boxes checked, as they are at start.
Bytes FunctionPayload(std::uint8_t group) {
  Bytes p(2 + 16 * 3, 0);
  p[1] = group;
  for (int r = 0; r < 16; ++r) p[2 + 3 * r] = 0x80;
  return p;
}

// The read chain's answers in their order.
std::vector<std::pair<std::uint8_t, Bytes>> ReadAnswers(std::uint8_t group = 1) {
  // The order is version, common block, frequencies, functions, manual power. Answering all five
  // completes a read and gives every group-1 part. Answering fewer leaves the chain waiting on the
  // next request.
  return {{0x9A, {0, 0, 0, 0, 0, 0, 'V', '1', 0}},
          {0x23, CommonBlock(60, 0, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22)},
          {0x17, FrequencyPayload(group)},
          {0x1F, FunctionPayload(group)},
          {0x7B, {0x00, 0x00, 0x80}}};
}

// Cases in this fixture press the page's buttons and answer its requests. AskedLabels and Question
// then show what the ungiven question listed.
class BasicUngivenTest : public ::testing::Test, public testing::UngivenFixture {
 public:
  // Presses "读取数据" and gives the first `answers` answers of its chain.
  void Read(std::size_t answers = 5) {
    // The click sends the version request first. The loop's bound ignores counts above five. For
    // example, answers = 2 stops after the common block, leaving the frequency request open until
    // it times out.
    basic().Click(kIdReadButton);
    const auto all = ReadAnswers();
    for (std::size_t i = 0; i < answers && i < all.size(); ++i) Respond(all[i].first, all[i].second);
  }
  // Presses "写录数据" with the question answered `answer` and "确认写录数据?"
  // with OK, then answers every request of the chain.
  void Write(int answer) {
    // Clearing earlier boxes and sent frames first means a case sees only what this press shows
    // and sends.
    host.ClearMessageBoxes();
    link.writes.clear();
    // This rule matches only a box whose text contains the ungiven heading. The confirmation text
    // does not contain it.
    host.AnswerMessageBoxesContaining(kUngivenHeading, answer);
    basic().Click(kIdWriteButton);
    // The rule is removed right after the click, so it cannot answer a box raised by a later press
    // in the same case.
    host.ClearMessageBoxRules();
    // These are the write chain's answer codes, in order. Only the common-parameter answer carries
    // a payload; the write answers are empty.
    for (const std::uint8_t code : {0x23, 0x21, 0x15, 0x1D, 0x79}) {
      // A cancelled question or confirmation leaves the page idle, so nothing is answered.
      if (!basic().busy()) break;
      Respond(code, code == 0x23 ? CommonBlock(60, 0, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22) : Bytes{});
    }
  }
};

// Each case has a name, steps run on the fixture before the write, and the labels the question
// must list. An empty list means no question may appear.
struct AskCase {
  const char* name;
  std::function<void(BasicUngivenTest&)> before;
  std::vector<std::string> asked;
};

// Prints a failing case by its name and expected labels.
void PrintTo(const AskCase& c, std::ostream* os) {
  *os << c.name << ": asks for";
  for (const auto& label : c.asked) *os << " [" << label << "]";
}

class BasicAskTest : public BasicUngivenTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(BasicAskTest, TheQuestionNamesEveryPartNobodyGave) {
  // The case's steps run first. Then the write is pressed with the question, if it appears,
  // cancelled.
  GetParam().before(*this);
  Write(ui::kIdCancel);
  EXPECT_EQ(AskedLabels(), GetParam().asked) << Question();
  // With nothing ungiven no question appears. The first box is then the confirmation, and the
  // fixture answers it, so the chain sends frames.
  if (GetParam().asked.empty()) {
    EXPECT_EQ(host.MessageBoxTexts().front(), "确认写录数据?");
    EXPECT_FALSE(link.writes.empty());
  } else {
    // 取消 sends nothing, and asks nothing more.
    EXPECT_TRUE(link.writes.empty());
    // Only the question was shown: cancelling it means the confirmation never appears.
    EXPECT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_TRUE(basic().IsEnabled(kIdWriteButton));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasicAskTest,
    ::testing::Values(
        AskCase{"NeverRead", [](BasicUngivenTest&) {}, {kCommon, kFrequencies1, kFunctions1, kPower}},
        AskCase{"ReadWhole", [](BasicUngivenTest& f) { f.Read(); }, {}},
        AskCase{"ReadTimedOutAfterTheCommonParameters",
                [](BasicUngivenTest& f) {
                  // Version and common parameters are answered. The frequency answer then fails to
                  // arrive within 2000 ms, so the chain times out and only the common parameters
                  // stay given.
                  f.Read(2);
                  f.host.Advance(2000);
                },
                {kFrequencies1, kFunctions1, kPower}},
        AskCase{"AFailedReadTakesBackWhatAnEarlierOneGave",
                [](BasicUngivenTest& f) {
                  f.Read();
                  // A complete read, then a second read answered through the frequencies before it
                  // times out. The failed read leaves functions and manual power ungiven, although
                  // the first read gave them.
                  f.Read(3);
                  f.host.Advance(2000);
                },
                {kFunctions1, kPower}},
        AskCase{"ReadCutOffThenThePortOpenedAgain",
                [](BasicUngivenTest& f) {
                  f.Read(3);
                  // The lost link, delivered by Pump, cuts the read after the frequencies. The
                  // reopen then drops even the three parts that were answered.
                  f.link.Lose("串口设备 /dev/fake1 已断开");
                  f.host.Pump();
                  f.ReopenPort();
                },
                {kCommon, kFrequencies1, kFunctions1, kPower}},
        AskCase{"ReadThenThePortOpenedAgain",
                [](BasicUngivenTest& f) {
                  f.Read();
                  // Reopening the port forgets even a complete read.
                  f.ReopenPort();
                },
                {kCommon, kFrequencies1, kFunctions1, kPower}},
        AskCase{"FileLoadedHoldsNoManualPower",
                [](BasicUngivenTest& f) {
                  f.Save(f.dir / "Train.ini");
                  // Saving and reopening the start values gives every part except manual power,
                  // the only part still asked.
                  f.Open(f.dir / "Train.ini");
                },
                {kPower}},
        AskCase{"FileLoadedStaysGivenWhenThePortOpens",
                [](BasicUngivenTest& f) {
                  f.Save(f.dir / "Train.ini");
                  f.Open(f.dir / "Train.ini");
                  // Unlike a read, what a file gave survives a port reopen.
                  f.ReopenPort();
                },
                {kPower}},
        AskCase{"BackupOpened",
                [](BasicUngivenTest& f) {
                  std::vector<Bytes> frames;
                  // The backup holds the same five frames a read would receive, wrapped by
                  // FakeLink::Response. Opening it gives every part.
                  for (const auto& [code, payload] : ReadAnswers()) frames.push_back(FakeLink::Response(code, payload));
                  f.OpenBackupOf(frames);
                },
                {}},
        AskCase{"TypedAFrequency",
                [](BasicUngivenTest& f) { f.basic().Type(kChannelRowIds[4].send, "4505250"); },
                {kCommon, kFunctions1, kPower}},
        AskCase{"ClickedADigitalBox", [](BasicUngivenTest& f) { f.basic().Click(kChannelRowIds[0].digital); },
                {kCommon, kFrequencies1, kPower}},
        AskCase{"MovedTheTrackbar", [](BasicUngivenTest& f) { f.basic().Slide(kIdManualPower, 127); },
                {kCommon, kFrequencies1, kFunctions1}},
        AskCase{"SpunThePttLimit", [](BasicUngivenTest& f) { f.basic().PressSpin(kIdPttLimitSpin, 1); },
                {kFrequencies1, kFunctions1, kPower}},
        AskCase{"ChoseAParity", [](BasicUngivenTest& f) { f.basic().SelectItem(kIdParity, 1); },
                {kFrequencies1, kFunctions1, kPower}},
        AskCase{"EditedEveryPartAfterThePortOpened",
                [](BasicUngivenTest& f) {
                  // Each user edit gives its whole part. One typed frequency, one digital click,
                  // the trackbar and a power button (a common parameter) cover all four parts.
                  // Reopening the port first shows that edits made after the reopen count.
                  f.ReopenPort();
                  f.basic().Type(kChannelRowIds[4].send, "4505250");
                  f.basic().Click(kChannelRowIds[0].digital);
                  f.basic().Slide(kIdManualPower, 127);
                  f.basic().Click(kIdPowerHigh);
                },
                {}},
        AskCase{"ProgramChangesAreNoEdits",
                [](BasicUngivenTest& f) {
                  // SetText and SetPos change controls without a user action. They give nothing,
                  // so every part is still asked.
                  f.basic().SetText(kChannelRowIds[4].send, "4505250");
                  f.basic().SetPos(kIdManualPower, 127);
                },
                {kCommon, kFrequencies1, kFunctions1, kPower}},
        AskCase{"GroupOneReadThenGroupTwoTyped",
                [](BasicUngivenTest& f) {
                  f.Read();
                  // Typing group 2 switches the asked frequency and function parts to group 2,
                  // which the group-1 read never gave. Common parameters and manual power stay
                  // given by that read.
                  f.basic().Type(kIdChannelGroup, "2");
                },
                {kFrequencies2, kFunctions2}},
        AskCase{"GroupOneEditedThenGroupTwoSpun",
                [](BasicUngivenTest& f) {
                  f.basic().Type(kChannelRowIds[0].receive, "4400000");
                  // An edit to a group-1 receive frequency gives nothing for group 2 once the spin
                  // moves there.
                  f.basic().PressSpin(kIdChannelGroupSpin, 1);
                },
                {kCommon, kFrequencies2, kFunctions2, kPower}},
        AskCase{"AWriteSentAsItStoodIsNotAskedAgain",
                [](BasicUngivenTest& f) {
                  // The write is confirmed and answered to the end, sending all five requests. The
                  // parts it sent count as given, so the case's own later write asks nothing.
                  f.Write(ui::kIdOk);
                  ASSERT_EQ(f.link.writes.size(), 5u);
                },
                {}}),
    [](const ::testing::TestParamInfo<AskCase>& p) { return std::string(p.param.name); });

TEST_F(BasicUngivenTest, AWriteBeforeAnyReadAsksOnceWithCancelAsTheDefault) {
  // Enter answers the box: its default button.
  basic().Click(kIdWriteButton);
  // No answer rule is set, so the one box takes its default button. kDefaultButton2 makes that
  // Cancel. The text lists what each ungiven part would send, from the page's start values; manual
  // power position 0 would go out as FF.
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const ui::ShownMessageBox box = host.messageBoxes()[0];
  EXPECT_EQ(box.text,
            "以下内容未从电台或文件取得，将按页面当前值写入电台：\n"
            "公共参数: 语音压扩打开，低功率，PTT 时限 60 秒，休眠时延 0 秒，提示音 开机、PTT松开、频道切换，"
            "数传 9600/无校验/8/1；\n"
            "信道组1 频率: 全部为 0；\n"
            "信道组1 数字: 全部勾选；\n"
            "人工功率: 0（发送 FF）。\n"
            "是否继续?");
  EXPECT_EQ(box.caption, "提问");
  EXPECT_EQ(box.flags, ui::mb::kOkCancel | ui::mb::kIconQuestion | ui::mb::kDefaultButton2);
  EXPECT_EQ(box.answer, ui::kIdCancel);
  EXPECT_TRUE(link.writes.empty());
  // Cancel leaves the page idle, with the read button enabled again.
  EXPECT_TRUE(basic().IsEnabled(kIdReadButton));
}

TEST_F(BasicUngivenTest, TheQuestionComesFirstAndCancelInEitherSendsNothing) {
  // Queued answers go to boxes in order: OK to the question, then Cancel to the confirmation.
  host.AnswerMessageBox(ui::kIdOk);
  host.AnswerMessageBox(ui::kIdCancel);
  basic().Click(kIdWriteButton);
  ASSERT_EQ(host.MessageBoxTexts().size(), 2u);
  EXPECT_EQ(host.MessageBoxTexts()[0].rfind(kUngivenHeading, 0), 0u);
  EXPECT_EQ(host.MessageBoxTexts()[1], "确认写录数据?");
  EXPECT_TRUE(link.writes.empty());

  // Both confirmed: the page's values go out as they stand, "0" included.
  host.ClearMessageBoxes();
  // Only one OK is queued. The question takes it, and the confirmation falls to its default
  // button. Both boxes are shown, and the chain starts.
  host.AnswerMessageBox(ui::kIdOk);
  basic().Click(kIdWriteButton);
  EXPECT_EQ(host.MessageBoxTexts().size(), 2u);
  ASSERT_EQ(link.writes.size(), 1u);
  // Each request waits for its answer, so only the first frame is out. Its code 0x22 at byte 3 is
  // the common-parameter read.
  EXPECT_EQ(link.writes[0][3], 0x22);
}

TEST_F(BasicUngivenTest, TheQuestionSaysWhatTheChannelsWouldSend) {
  // Typing group 2 makes rows 1-16 channels 17-32. The SetText and SetCheck changes that follow
  // are not user edits, so both group-2 parts stay ungiven.
  basic().Type(kIdChannelGroup, "2");
  basic().SetText(kChannelRowIds[0].send, "4505250");
  basic().SetText(kChannelRowIds[0].receive, "4400000");
  // Rows 9-16 (channels 25-32) are emptied and unchecked. Rows 2-8 (channels 18-24) keep their
  // start text "0" and their check.
  for (std::size_t r = 8; r < kChannelRowIds.size(); ++r) {
    basic().SetText(kChannelRowIds[r].send, "");
    basic().SetText(kChannelRowIds[r].receive, "");
    basic().SetCheck(kChannelRowIds[r].digital, false);
  }
  Write(ui::kIdCancel);
  // The question describes the page as it would be sent: one channel with a frequency, "0" rows
  // reported as 0, and empty rows as not programmed.
  const std::string question = Question();
  EXPECT_NE(question.find("信道组2 频率: 信道 17 有频率，18-24 为 0，25-32 为空（不编程）；\n"), std::string::npos)
      << question;
  EXPECT_NE(question.find("信道组2 数字: 信道 17-24 勾选，其余不勾选；\n"), std::string::npos) << question;
}

}  // namespace
}  // namespace trainradio
