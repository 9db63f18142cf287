// What the page refuses to send, and what it does with answers nobody asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "protest/protest_page.h"
#include "protest/protest_test_support.h"

namespace trainradio::protest::testing {
namespace {

// Answer codes the page handles. The tests deliver each one unasked and expect it to be marked as
// unexpected and ignored.
constexpr std::array<std::uint8_t, 11> kHandledCodes{0x11, 0x90, 0x92, 0x94, 0x96, 0x98,
                                                     0x9A, 0x9C, 0x9E, 0xA1, 0xA5};

// Clicks that start an exchange, with the question boxes answered OK.
struct Action {
  const char* name;
  // Starts the action and returns whatever the click or spin press returns.
  std::function<bool(ProTestPage&, ui::HeadlessHost&)> start;
  int steps;  // exchanges a radio that answers everything sees
};

// The OK answer is queued before the click, so a confirmation box shown by the action is accepted.
bool ClickWithOk(ProTestPage& p, ui::HeadlessHost& host, int id) {
  host.AnswerMessageBox(ui::kIdOk);
  return p.Click(id);
}

std::vector<Action> Actions() {
  // The id is captured by value, so each returned starter clicks its own control.
  auto click = [](int id) { return [id](ProTestPage& p, ui::HeadlessHost& h) { return ClickWithOk(p, h, id); }; };
  // steps is the exact number of answered exchanges before the page is idle, for example 14 for
  // ReadAll and 1 for each single request.
  return {
      {"ReadAll", click(kIdReadAllButton), 14},
      {"WriteAll", click(kIdWriteAllButton), 7},
      {"ReadBasicButton", click(kIdReadBasicButton), 3},
      {"ReadBand", click(kIdReadBandButton), 2},
      {"LowSwitch", click(kIdLowSwitchButton), 2},
      {"TestSwitch", click(kIdTestSwitchButton), 2},
      {"WriteBand", click(kIdWriteBandButton), 1},
      {"WriteBasic", click(kIdWriteBasicButton), 1},
      {"PowerRadio", click(kIdHighPowerRadio), 1},
      {"Spin", [](ProTestPage& p, ui::HeadlessHost&) { return p.PressSpin(kIdSensitivitySpin, 1); }, 1},
      {"Readings", click(kIdReadReadingsButton), 1},
      {"TransmitterOn", click(kIdTransmitOnButton), 1},
      {"TransmitMode", click(kIdAnalogueRadio), 1},
      {"FieldStrength", click(kIdFirstBarButton), 1},
      {"Squelch", click(kIdSquelchDefaultButton), 1},
      {"Initialise", click(kIdInitMachineButton), 1},
  };
}

class ProTestActionTest : public ProTestPageTest, public ::testing::WithParamInterface<Action> {};

void PrintTo(const Action& a, std::ostream* os) { *os << a.name << " (" << a.steps << " exchanges)"; }

// Names each instance after its action, e.g. EveryAction/ClosedPortTest.ReadAll.
std::string ActionName(const ::testing::TestParamInfo<Action>& info) { return info.param.name; }

// --- the port first -----------------------------------------------------------------

using ClosedPortTest = ProTestActionTest;

TEST_P(ClosedPortTest, IsRefusedAtOnceWithNothingResetLoggedOrAwaited) {
  ProTestPage& p = Start();
  link.Close();
  // The control texts are captured before the click, so the refused action can be shown to change
  // none of them.
  const std::vector<std::string> before = [&] {
    std::vector<std::string> texts;
    for (const auto& c : p.controls()) texts.push_back(c.text);
    return texts;
  }();
  // Earlier boxes are cleared, so back() is the box the refusal shows.
  host.ClearMessageBoxes();
  GetParam().start(p, host);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(logs.empty());
  ASSERT_FALSE(host.messageBoxes().empty());
  EXPECT_EQ(host.messageBoxes().back().text, kPortNotOpenText);
  EXPECT_EQ(status[kStatusOperation], kPortNotOpenStatus);
  EXPECT_FALSE(p.busy());
  EXPECT_FALSE(p.running());
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
  std::vector<std::string> after;
  for (const auto& c : p.controls()) after.push_back(c.text);
  EXPECT_EQ(after, before);
  // Nothing reaches the journal, and no serial-number file is created.
  EXPECT_TRUE(Journal().empty());
  EXPECT_FALSE(std::filesystem::exists(state.serialNumberFilePath));
  const std::size_t boxes = host.messageBoxes().size();
  // Five seconds pass with no new box, so no timer was left running by the refused action.
  host.Advance(5000);
  EXPECT_EQ(host.messageBoxes().size(), boxes);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, ClosedPortTest, ::testing::ValuesIn(Actions()), ActionName);

// --- a chain ends once; only answers to our own questions ----------------------------

using ChainAnswerTest = ProTestActionTest;

// At every step of every exchange, any handled code but the awaited one is
// marked and ignored: nothing is sent, the step keeps waiting, the page stays
// locked; then the awaited answer goes on.
TEST_P(ChainAnswerTest, OnlyTheAwaitedAnswerMovesTheChain) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(GetParam().start(p, host));
  int answered = 0;
  // Each pass answers one exchange; the ASSERT_LT bound stops the loop once a chain runs longer
  // than steps.
  while (p.busy()) {
    ASSERT_LT(answered, GetParam().steps);
    SCOPED_TRACE("step " + std::to_string(answered + 1));
    const std::size_t written = link.writes.size();
    // The awaited code is byte 3 of the responder's answer to the request last sent.
    const std::uint8_t awaited = static_cast<std::uint8_t>(radio.Answer(link.LastWrite()).value()[3]);
    for (const std::uint8_t code : kHandledCodes) {
      if (code == awaited) continue;
      // Each other handled code arrives with 30 bytes of payload; the page must send nothing and
      // log kUnexpectedMark.
      Deliver(code, Bytes(30, 0x11));
      EXPECT_EQ(link.writes.size(), written) << "after " << int(code);
      EXPECT_EQ(logs.back().second, kUnexpectedMark) << int(code);
    }
    EXPECT_TRUE(p.busy());
    EXPECT_FALSE(p.IsEnabled(kIdReadAllButton));
    EXPECT_TRUE(p.busy());
    // Old requests are cleared, so the responder answers only the request now waiting, one at a
    // time.
    radio.requests.clear();
    AnswerAll(radio, 1);
    ++answered;
  }
  EXPECT_EQ(answered, GetParam().steps);
  // After the last step every sending control is enabled again.
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
}

TEST_P(ChainAnswerTest, AfterATimeOutTheLateAnswerIsMarkedAndGoesNowhere) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(GetParam().start(p, host));
  const Bytes request = link.LastWrite();
  host.ClearMessageBoxes();
  // Waiting exactly the response time-out ends the chain with a single failure box.
  host.Advance(kResponseTimeoutMs);
  ASSERT_EQ(host.MessageBoxTexts(), std::vector<std::string>{kOperationFailedText});
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
  std::vector<std::string> shown;
  for (const auto& c : p.controls()) shown.push_back(c.text);
  const std::size_t written = link.writes.size();
  // The real answer to the timed-out request arrives now; it is logged with kLateMark and changes
  // no control, status or box.
  link.Deliver(*radio.Answer(request));
  host.Pump();
  EXPECT_EQ(logs.back().second, kLateMark);
  EXPECT_EQ(link.writes.size(), written);
  std::vector<std::string> after;
  for (const auto& c : p.controls()) after.push_back(c.text);
  EXPECT_EQ(after, shown);
  EXPECT_EQ(status[kStatusOperation], kOperationFailedStatus);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_P(ChainAnswerTest, ClosingThePortEndsItAtOnceWithOneReport) {
  ProTestPage& p = Start();
  ASSERT_TRUE(GetParam().start(p, host));
  host.ClearMessageBoxes();
  // Closing the port mid-chain clears busy, running and the file mark at once and shows one box.
  state.ClosePort();
  EXPECT_FALSE(p.busy());
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(p.fileMark());
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{kPortClosedDuringText});
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
  // No time-out box follows once the chain has ended.
  host.Advance(5000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, ChainAnswerTest, ::testing::ValuesIn(Actions()), ActionName);

// With nothing sent, every handled code is marked unexpected and leaves the controls, the
// parameter sets and the status unchanged.
TEST_F(ProTestPageTest, AnIdlePageActsOnNoAnswerAtAll) {
  ProTestPage& p = Start();
  std::vector<std::string> shown;
  for (const auto& c : p.controls()) shown.push_back(c.text);
  const ParameterSets sets = p.parameterSets();
  for (const std::uint8_t code : kHandledCodes) {
    SCOPED_TRACE(int(code));
    Deliver(code, Bytes(30, 0x22));
    EXPECT_EQ(logs.back().second, kUnexpectedMark);
  }
  // The stray answer of a radio that just wrote its band: nothing follows it.
  link.Deliver({0x96, 0x03, 0x80, 0x9C, 0x89});
  // The raw frame is delivered through the link, then pumped so the page reads it.
  host.Pump();
  EXPECT_TRUE(link.writes.empty());
  std::vector<std::string> after;
  for (const auto& c : p.controls()) after.push_back(c.text);
  EXPECT_EQ(after, shown);
  EXPECT_EQ(p.parameterSets(), sets);
  EXPECT_TRUE(status.empty());
}

// --- check before sending ---------------------------------------------------------------

TEST_F(ProTestPageTest, BadValuesAreAllNamedInOneNoticeAndNothingIsSent) {
  // One set of bad edits and the button that must refuse them.
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> typed;
    int button;
    std::vector<std::string> named;  // label：problem, in the notice's order
    // The control that must hold focus afterwards: the first named edit.
    int focus;
  };
  const std::vector<Case> cases = {
      {"parameters out of range, empty or not a number",
       {{kIdPowerControlEdit, "9999999"}, {kIdSensitivityEdit, ""}, {kIdFrequencyAdjustEdit, "256"}},
       kIdWriteBasicButton,
       {"功率控制：9999999 超出范围，应为 0~255", "灵敏度：未填写，应为 0~255", "频率调整：256 超出范围，应为 0~255"},
       kIdPowerControlEdit},
      {"band: off the raster and empty",
       {{kIdMidReceiveEdit, "4505300"}, {kIdDefaultTransmitEdit, ""}},
       kIdWriteBandButton,
       {"中点接收频率：4505300 不在12.5kHz频点上，可用 4505250 或 4505375", "默认发射频率：未填写"},
       kIdMidReceiveEdit},
      {"a switch names both of its frequencies",
       {{kIdLowTransmitEdit, "4505300"}, {kIdLowReceiveEdit, "4505310"}},
       kIdLowSwitchButton,
       {"低点发射频率：4505300 不在12.5kHz频点上", "低点接收频率：4505310 不在12.5kHz频点上"},
       kIdLowTransmitEdit},
      {"the test switch checks its own pair", {{kIdTestReceiveEdit, "4505300"}}, kIdTestSwitchButton,
       {"测试接收频率：4505300 不在12.5kHz频点上"}, kIdTestReceiveEdit},
      {"write all checks the band edits", {{kIdHighTransmitEdit, "1"}}, kIdWriteAllButton,
       {"高点发射频率：1 不在12.5kHz频点上"}, kIdHighTransmitEdit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh page, so one case's edits don't carry over to the next.
    ProTestPage& p = Start();
    host.ClearMessageBoxes();
    // SetText puts the text straight in, without the typing that p.Type does.
    for (const auto& [id, text] : c.typed) p.SetText(id, text);
    ASSERT_TRUE(p.Click(c.button));
    EXPECT_TRUE(link.writes.empty());
    EXPECT_TRUE(logs.empty());
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    const ui::ShownMessageBox& box = host.messageBoxes()[0];
    EXPECT_EQ(box.caption, "提示");
    EXPECT_EQ(box.flags, ui::mb::kOk | ui::mb::kIconInformation);
    // Each part is searched from the last match, so the order is enforced; after a miss, at stays
    // where it was, so the later parts are still checked.
    std::size_t at = 0;
    for (const std::string& part : c.named) {
      const std::size_t found = box.text.find(part, at);
      EXPECT_NE(found, std::string::npos) << part << " in " << box.text;
      at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(host.focusControl(), c.focus);
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(p.fileMark());
  }
}

TEST_F(ProTestPageTest, WriteAllRefusesStoredSetsThatCannotBeSent) {
  const std::string path = PathOf("wide.ini");
  // The file holds one frequency, an out-of-range power control B1, a negative C2 adjustment and
  // no low-point receive frequency, and is written in GBK.
  std::string text = "[ProTest]\r\n发射频率01=4000000\r\n";
  std::ofstream(path, std::ios::binary) << Utf8ToGbk(text + "功率控制B1=300\r\n频率调整C2=-1\r\n");
  ProTestPage& p = Start();
  host.AnswerFileDialog(path);
  ASSERT_TRUE(p.Click(kIdOpenFileButton));
  host.ClearMessageBoxes();
  // Write all checks the stored sets loaded from the file, not only the edits, and names every
  // problem in one notice.
  ASSERT_TRUE(p.Click(kIdWriteAllButton));
  EXPECT_TRUE(link.writes.empty());
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const std::string& notice = host.messageBoxes()[0].text;
  EXPECT_NE(notice.find("功率控制B1：300 超出范围，应为 0~255"), std::string::npos) << notice;
  EXPECT_NE(notice.find("频率调整C2："), std::string::npos) << notice;
  EXPECT_NE(notice.find("低点接收频率：未填写"), std::string::npos) << notice;  // missing in the file
  EXPECT_FALSE(p.fileMark());
  // The power control edit still reads "0" after the open and the refused write.
  EXPECT_EQ(p.GetText(kIdPowerControlEdit), "0");
}

// --- locks -------------------------------------------------------------------------------

TEST_F(ProTestPageTest, SendingControlsAreLockedExactlyWhileAChainRuns) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(p.Click(kIdReadBandButton));
  for (const int id : kSendingControlIds) EXPECT_FALSE(p.IsEnabled(id)) << id;
  // Edits and the save button stay usable.
  EXPECT_TRUE(p.IsEnabled(kIdSaveFileButton));
  EXPECT_TRUE(p.IsEnabled(kIdLowTransmitEdit));
  // A second sending click is refused while the chain runs.
  EXPECT_FALSE(p.Click(kIdWriteBandButton));
  // Answering the first exchange leaves the chain waiting for its second, so the locks stay.
  EXPECT_EQ(AnswerAll(radio, 1), 1);
  EXPECT_FALSE(p.IsEnabled(kIdReadBandButton));  // still waiting for the parameters
  // The last answer ends the chain, and only then do the locks lift.
  EXPECT_EQ(AnswerAll(radio), 1);
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
}

// --- on the air ------------------------------------------------------------------------

TEST_F(ProTestPageTest, TheTransmitterIsShownWhileItMayBeOn) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdTransmitOnButton));
  EXPECT_TRUE(p.onAir());
  // The label shows while the transmitter may be on; onAirShown records each change, so one entry
  // means it was shown once.
  EXPECT_TRUE(p.IsControlVisible(kIdOnAirLabel));
  EXPECT_EQ(p.GetText(kIdOnAirLabel), "发射中");
  EXPECT_EQ(p.control(kIdOnAirLabel).textColor, kOnAirColor);
  EXPECT_EQ(onAirShown, std::vector<bool>{true});
  // A time-out leaves it unknown, so it stays shown.
  TimeOut();
  EXPECT_TRUE(p.IsControlVisible(kIdOnAirLabel));
  EXPECT_TRUE(p.IsEnabled(kIdTransmitOffButton));
  ASSERT_TRUE(p.Click(kIdTransmitOffButton));
  EXPECT_TRUE(p.onAir());  // until the radio says it is off
  // The radio's answer to the off request; only now is the page off the air, and the label is
  // hidden.
  Deliver(0x98, {});
  EXPECT_FALSE(p.onAir());
  EXPECT_FALSE(p.IsControlVisible(kIdOnAirLabel));
  EXPECT_EQ(onAirShown, (std::vector<bool>{true, false}));
}

TEST_F(ProTestPageTest, LeavingTheTransmitterOnIsNotPossible) {
  using Leave = std::function<void(ProgramState&, trainradio::testing::FakeLink&, std::unique_ptr<ProTestPage>&)>;
  struct Case {
    const char* name;
    Leave leave;
    bool sent;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"page hidden", [](ProgramState&, auto&, std::unique_ptr<ProTestPage>& p) { p->Show(false); }, true,
       "\r\n生产测试页面隐藏前已发送“关闭电台发射”（不等待应答）"},
      {"port closed", [](ProgramState& s, auto&, auto&) { s.ClosePort(); }, true,
       "\r\n关闭串口前已发送“关闭电台发射”（不等待应答）"},
      {"page closed", [](ProgramState&, auto&, std::unique_ptr<ProTestPage>& p) { p.reset(); }, true,
       "\r\n生产测试页面关闭前已发送“关闭电台发射”（不等待应答）"},
      {"port lost",
       [this](ProgramState&, trainradio::testing::FakeLink& l, auto&) {
         l.Lose("串口已断开");
         host.Pump();
       },
       false, "\r\n串口已断开，无法关闭电台发射，请检查电台是否仍在发射！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProTestPage& p = Start();
    // A case that closed the port leaves the session shut, so it is reopened before the next case.
    if (!session.IsOpen()) session.Open(1, 9600);
    link.writes.clear();
    onAirShown.clear();
    // Picks the analogue mode and keys the transmitter, each answered, so the page is on the air
    // before it is left.
    ASSERT_TRUE(p.Click(kIdAnalogueRadio));
    Deliver(0x98, {});
    ASSERT_TRUE(p.Click(kIdTransmitOnButton));
    Deliver(0x98, {});
    // The setup's frames are dropped, so only what leaving sends is counted.
    link.writes.clear();
    c.leave(state, link, page);
    if (c.sent) {
      // Exactly one off frame goes out without waiting for an answer, and the indicator is shown,
      // then hidden.
      ASSERT_EQ(link.writes.size(), 1u);
      EXPECT_EQ(link.writes[0], ShortFrame::Build(0x97, Bytes{0x00, 0x01, 0x55, 0x00}));
      EXPECT_EQ(onAirShown, (std::vector<bool>{true, false}));
    } else {
      // A lost link can't carry the off frame, so nothing is written and the log warns instead.
      EXPECT_TRUE(link.writes.empty());
    }
    EXPECT_TRUE(HasLog(c.logged));
    // The logs are cleared, so HasLog in the next case sees only its own entry.
    logs.clear();
  }
}

}  // namespace
}  // namespace trainradio::protest::testing
