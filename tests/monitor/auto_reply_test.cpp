/*
 * Tests the monitor's automatic reply: when a log entry for a received frame whose protocol code
 * matches the configured text is appended to the shared state, the monitor writes each reply-list
 * entry to the fake link, the first at once and each later one 100 ms after the previous went out
 * on the host's manual clock. The MonitorTest fixture supplies state, host, link and monitor, and
 * each test drives them by appending entries, delivering frames, clicking buttons and advancing
 * host time. Results are read back from link.writes and link.times, the log text, message boxes,
 * and the run button's text and caption. Runs started by hand with the run button go the same way,
 * and the tests also cover loop shutdown, bad entries, closed ports and a closed or uncreated
 * monitor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_log_formatter.h"
#include "monitor/c_show_set.h"
#include "monitor/hex_text.h"
#include "monitor/monitor_dialog.h"
#include "monitor/monitor_test_support.h"
#include "support/exchange_test_page.h"

namespace trainradio {
namespace {

// The bytes of the fixture's two reply-list texts, so a whole run's writes compare equal to this
// vector.
const std::vector<Bytes> kReplies = {{0x11, 0x22}, {0x33, 0x44, 0x55}};

// The constructor fills the state before OpenMonitor, so the monitor starts in reply mode with
// protocol 96, as the caption check in RunButtonShowsAndStopsWhatRunsByItself shows.
class AutoReplyTest : public testing::MonitorTest {
 protected:
  AutoReplyTest() {
    state.ReplyList = {"11 22", "33 44 55"};
    state.AutoReplyEnabled = true;
    state.ReceiveProtocolText = "96";
    OpenMonitor();
  }

  // Lets a run send its remaining entries.
  void FinishRun() { host.Advance(1000); }

  // Builds the text the formatter produces for a received response with this code, stamped with
  // the host's current time; appending it stands in for a reception without going through the
  // link.
  std::string Received(std::uint8_t code) {
    const Bytes frame = testing::FakeLink::Response(code);
    return FrameLogFormatter::ReceivedText(host.Now(), frame.data(), frame.size());
  }
};

TEST_F(AutoReplyTest, MatchingReceivedFrameIsAnsweredWithTheListAtLeast100MsApart) {
  state.AppendLog(0x96, Received(0x96));
  // The first reply goes inside the handling of the frame, the next 100 ms
  // after it went out.
  EXPECT_EQ(link.writes, std::vector<Bytes>{kReplies[0]});
  EXPECT_TRUE(monitor->IsReplyRunning());
  // The gap counts from when the first reply went out: at 99 ms only one write exists, and the
  // second comes at exactly 100 ms.
  host.Advance(99);
  EXPECT_EQ(link.writes.size(), 1u);
  host.Advance(1);

  EXPECT_EQ(link.writes, kReplies);
  ASSERT_EQ(link.times.size(), 2u);
  EXPECT_EQ(link.times[1] - link.times[0], 100u);
  EXPECT_FALSE(monitor->IsReplyRunning());
  // The send edit, disabled while the run lasts, is enabled again once the last entry has gone.
  EXPECT_TRUE(monitor->IsEnabled(kIdMonitorSendText));
  const std::string& log = state.MonitorLogText;
  const auto received = log.find("接收信息");
  const auto first = log.find("11 22 ");
  const auto second = log.find("33 44 55 ");
  ASSERT_NE(received, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The log must read received entry, then first reply, then second reply.
  EXPECT_LT(received, first);
  EXPECT_LT(first, second);
  EXPECT_EQ(LogCount("发送信息"), 2u);
}

// A trigger needs two hex digits, blanks trimmed, either case, on a received entry only; 0x80 and
// 0x81 never trigger, while an entry with a failed-check line appended still does.
TEST_F(AutoReplyTest, OnlyTheCodeOfAReceivedFrameTriggersInEitherCase) {
  struct Case {
    const char* name;
    bool enabled;
    std::string protocolText;
    std::uint8_t protocol;
    enum { kReceived, kBadCheck, kSent, kSuccess } entry;
    bool replies;
  };
  const std::vector<Case> cases = {
      {"96 on 0x96", true, "96", 0x96, Case::kReceived, true},
      {"9d on 0x9D", true, "9d", 0x9D, Case::kReceived, true},
      {"upper-case 9D", true, "9D", 0x9D, Case::kReceived, true},
      {"blank before", true, " 9d", 0x9D, Case::kReceived, true},
      {"blank after", true, "9d ", 0x9D, Case::kReceived, true},
      {"one digit", true, "9", 0x09, Case::kReceived, false},
      {"not hex", true, "9g", 0x9D, Case::kReceived, false},
      {"other code", true, "96", 0x42, Case::kReceived, false},
      {"0x80 never", true, "80", 0x80, Case::kReceived, false},
      {"0x81 never", true, "81", 0x81, Case::kReceived, false},
      {"bad check still triggers", true, "96", 0x96, Case::kBadCheck, true},
      {"sent frame", true, "96", 0x96, Case::kSent, false},
      {"success line", true, "96", 0x96, Case::kSuccess, false},
      {"switched off", false, "96", 0x96, Case::kReceived, false},
  };
  // One monitor serves every case, so writes are cleared first and FinishRun lets each run end
  // before the next case starts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.writes.clear();
    state.AutoReplyEnabled = c.enabled;
    state.ReceiveProtocolText = c.protocolText;
    const Bytes frame = testing::FakeLink::Response(c.protocol);
    std::string text;
    switch (c.entry) {
      case Case::kReceived: text = Received(c.protocol); break;
      case Case::kBadCheck: text = Received(c.protocol) + "\r\n数据校验不正确!"; break;
      case Case::kSent: text = FrameLogFormatter::SentText(host.Now(), frame.data(), frame.size()); break;
      case Case::kSuccess: text = "\r\n读取成功!"; break;
    }
    state.AppendLog(c.protocol, text);
    FinishRun();
    // Where a reply is due it sends both list entries, so the count is 2 or 0.
    EXPECT_EQ(link.writes.size(), c.replies ? 2u : 0u);
  }
}

TEST_F(AutoReplyTest, FirstReplyGoesBeforeThePageGoesOn) {
  testing::ExchangeTestPage page(state);
  page.Attach();
  state.ReceiveProtocolText = "42";

  // writes[0] is this request, so the first reply is expected at writes[1].
  page.Request(0x42, Bytes{0x07});
  link.Deliver(testing::FakeLink::Response(0x42, {0x01}));
  host.Pump();
  // The reply is queued first; it goes out when the request's pause ends.
  host.Advance(50);

  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1], kReplies[0]);
  const std::string& log = state.MonitorLogText;
  // The first reply lands in the log before the page's success line; the second comes after it.
  EXPECT_LT(log.find("11 22 "), log.find("读取成功!"));
  FinishRun();
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(link.writes[2], kReplies[1]);
  EXPECT_GT(log.find("33 44 55 "), log.find("读取成功!"));

  // A response that fails its check is not decoded but still answered.
  link.writes.clear();
  // The last byte fails the check, so page.taken stays at 1 while both replies still go out.
  link.Deliver({0x96, 0x03, 0x80, 0x42, 0x00});
  host.Pump();
  FinishRun();
  EXPECT_EQ(page.taken.size(), 1u);
  EXPECT_EQ(link.writes, kReplies);
}

// The mark of a frame nobody asked for belongs to that frame's entry, not
// under the reply it triggered.
TEST_F(AutoReplyTest, TheMarkOfAnUnrequestedFrameComesBeforeTheReply) {
  testing::ExchangeTestPage page(state);
  page.Attach();
  link.Deliver(testing::FakeLink::Response(0x96));
  host.Pump();
  FinishRun();
  // The unrequested response is still answered with the full list.
  ASSERT_EQ(link.writes, kReplies);
  const std::string& log = state.MonitorLogText;
  const auto received = log.find("接收信息");
  const auto mark = log.find("(未请求的应答，已忽略)");
  const auto reply = log.find("发送信息");
  ASSERT_NE(mark, std::string::npos);
  EXPECT_LT(received, mark);
  EXPECT_LT(mark, reply);
  EXPECT_EQ(LogCount("(未请求的应答，已忽略)"), 1u);
}

// A radio that answers every reply with the trigger code makes a loop: the
// automatic reply ends it after kAutoReplyLoopLimit runs in a row and says so.
TEST_F(AutoReplyTest, AReplyLoopSwitchesTheAutomaticReplyOff) {
  // Every write brings back a 0x96 response, so each run triggers the next.
  link.onWrite = [this] { link.Deliver(testing::FakeLink::Response(0x96)); };
  state.AppendLog(0x96, Received(0x96));
  // Up to 200 steps of 100 ms; the loop stops as soon as the limit switches the mode off.
  for (int i = 0; i < 200 && state.AutoReplyEnabled; ++i) host.Advance(100);
  EXPECT_FALSE(state.AutoReplyEnabled);
  // Each run writes two entries, so the limit of runs gives twice that many writes.
  EXPECT_EQ(link.writes.size(), 2u * kAutoReplyLoopLimit);
  EXPECT_EQ(LogCount("自动回复已连续触发50次，疑为循环，已关闭自动回复"), 1u);
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "运行");
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1)");
}

// Each trigger is followed by 200 ms plus the loop gap, more than the 100 ms a run needs, so
// triggers never count as in a row and all limit+10 runs are answered.
TEST_F(AutoReplyTest, TriggersFarApartAreNoLoop) {
  for (int i = 0; i < kAutoReplyLoopLimit + 10; ++i) {
    state.AppendLog(0x96, Received(0x96));
    host.Advance(200 + kAutoReplyLoopGapMs);
  }
  EXPECT_TRUE(state.AutoReplyEnabled);
  EXPECT_EQ(link.writes.size(), 2u * (kAutoReplyLoopLimit + 10));
}

TEST_F(AutoReplyTest, StoppedLoggingSendsNoReply) {
  // With logging stopped, even the first reply, sent inside the frame's handling elsewhere, is not
  // written.
  monitor->Click(kIdMonitorStopLog);
  state.AppendLog(0x96, Received(0x96));
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(AutoReplyTest, ClosedMonitorStillReplies) {
  monitor->Click(kIdMonitorClose);
  state.AppendLog(0x96, Received(0x96));
  FinishRun();
  EXPECT_EQ(link.writes, kReplies);
}

TEST_F(AutoReplyTest, NoReplyBeforeTheMonitorExists) {
  // The dialog is constructed but never opened, and a frame then brings no reply.
  monitor = std::make_unique<MonitorDialog>(state);  // not created
  state.AppendLog(0x96, Received(0x96));
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(AutoReplyTest, ReplyFramesNeverTriggerAnotherRun) {
  state.ReceiveProtocolText = "00";  // the protocol of the run's own entries
  // Switched off only while clicking, so the click starts a run by hand rather than leaving reply
  // mode.
  state.AutoReplyEnabled = false;
  monitor->Click(kIdMonitorRun);
  state.AutoReplyEnabled = true;
  FinishRun();
  // The run's own logged entries match protocol 00 yet start nothing beyond the single list.
  EXPECT_EQ(link.writes, kReplies);
}

TEST_F(AutoReplyTest, FrameHandledDuringARunStartsNoSecondRun) {
  state.AppendLog(0x96, Received(0x96));
  // Frames are handled between the entries of a run, and inside a write.
  state.AppendLog(0x96, Received(0x96));
  // The counter limits the nested trigger to the first write, so the run's second write does not
  // start another.
  int nested = 0;
  link.onWrite = [&] {
    if (nested++ == 0) state.AppendLog(0x96, Received(0x96));
  };
  FinishRun();
  // Neither the trigger between entries nor the one inside a write adds writes.
  EXPECT_EQ(link.writes, kReplies);
  EXPECT_TRUE(monitor->IsEnabled(kIdMonitorSendText));
  // The run is over: the next frame is answered again.
  link.writes.clear();
  link.onWrite = nullptr;
  state.AppendLog(0x96, Received(0x96));
  FinishRun();
  EXPECT_EQ(link.writes, kReplies);
}

TEST_F(AutoReplyTest, RunByHandDisablesTheSendEditMeanwhile) {
  std::vector<bool> enabledDuringWrites;
  link.onWrite = [&] { enabledDuringWrites.push_back(monitor->IsEnabled(kIdMonitorSendText)); };
  state.AutoReplyEnabled = false;
  monitor->Click(kIdMonitorRun);
  EXPECT_FALSE(monitor->IsEnabled(kIdMonitorSendText));
  FinishRun();
  EXPECT_EQ(link.writes, kReplies);
  // The send edit stays disabled during both writes.
  EXPECT_EQ(enabledDuringWrites, (std::vector<bool>{false, false}));
  EXPECT_TRUE(monitor->IsEnabled(kIdMonitorSendText));

  link.writes.clear();
  state.ReplyList.clear();
  // With an empty list the click writes nothing and leaves the send edit enabled.
  monitor->Click(kIdMonitorRun);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(monitor->IsEnabled(kIdMonitorSendText));
}

TEST_F(AutoReplyTest, WrongEntryIsReportedAndSkipped) {
  state.ReplyList = {"11", "9g 00", "22"};
  state.AutoReplyEnabled = false;
  monitor->Click(kIdMonitorRun);
  FinishRun();
  // The unparsable middle entry is skipped with one message box; the entries around it are still
  // sent.
  EXPECT_EQ(link.writes, (std::vector<Bytes>{{0x11}, {0x22}}));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, kHexNotHexText);
  EXPECT_EQ(host.messageBoxes()[0].caption, "输入错误");
  EXPECT_TRUE(monitor->IsEnabled(kIdMonitorSendText));
}

TEST_F(AutoReplyTest, ClosedPortStillLogsTheReplies) {
  link.Close();
  state.AutoReplyEnabled = false;
  monitor->Click(kIdMonitorRun);
  FinishRun();
  // Nothing reaches the closed link, yet both entries are still logged as sent.
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(LogCount("发送信息"), 2u);
}

TEST_F(AutoReplyTest, RunButtonShowsAndStopsWhatRunsByItself) {
  const std::string plain = "收发数据显示(Port:1)";
  // Reply mode on: the button switches it off.
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "停止回复");
  EXPECT_EQ(monitor->Caption(), plain + " - 自动回复:96");
  monitor->Click(kIdMonitorRun);
  EXPECT_FALSE(state.AutoReplyEnabled);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "运行");
  EXPECT_EQ(monitor->Caption(), plain);

  // A run: the same button stops it before its next entry.
  monitor->Click(kIdMonitorRun);
  EXPECT_TRUE(monitor->IsReplyRunning());
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "停止运行");
  EXPECT_EQ(monitor->Caption(), plain + " - 正在回复");
  // A second click during the run lets only the entry already sent go out.
  monitor->Click(kIdMonitorRun);
  FinishRun();
  EXPECT_EQ(link.writes, std::vector<Bytes>{kReplies[0]});
  EXPECT_FALSE(monitor->IsReplyRunning());
  EXPECT_TRUE(monitor->IsEnabled(kIdMonitorSendText));
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "运行");
  EXPECT_EQ(monitor->Caption(), plain);
}

TEST_F(AutoReplyTest, TriggeredRunShowsItselfThenTheModeAgain) {
  state.AppendLog(0x96, Received(0x96));
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "停止运行");
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1) - 正在回复");
  FinishRun();
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "停止回复");
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1) - 自动回复:96");
}

TEST_F(AutoReplyTest, ConfigurationShowsOnTheRunButtonWhenItEnds) {
  host.ScriptModal(kShowSetDialogId, [](ui::Window& w) {
    // Even though the dialog is closed with Escape, the test expects the mode to be off and the
    // button to show it.
    w.Click(kIdShowSetAutoReply);  // off
    w.PressEscape();
  });
  monitor->Click(kIdMonitorConfigure);
  EXPECT_FALSE(state.AutoReplyEnabled);
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "运行");

  host.ScriptModal(kShowSetDialogId, [](ui::Window& w) {
    w.Click(kIdShowSetAutoReply);  // on again
    w.Type(kIdShowSetProtocol, "9d");
    w.Click(kIdShowSetOk);
  });
  monitor->Click(kIdMonitorConfigure);
  EXPECT_EQ(monitor->GetText(kIdMonitorRun), "停止回复");
  // The protocol typed as 9d shows in upper case in the caption.
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1) - 自动回复:9D");
}

}  // namespace
}  // namespace trainradio
