/*
 * Tests how CommandExchange runs a chain of request steps one at a time, using a headless host and
 * a fake serial link. Each awaited answer sends the next request and the last answer ends the
 * chain. Time-outs, closed or lost ports, refusals and unawaited frames end the chain or leave it
 * as each test asserts. ChainPage hands each frame message to exchange.Receive and then Take, and
 * hands the response timer to OnTimeout. The fixture records log entries, operation status texts,
 * answered codes and done/failed counts through the ProgramState callbacks. Frames reach the page
 * only when the host is pumped, and timers fire only when the host clock is advanced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/command_exchange.h"
#include "support/exchange_test_page.h"
#include "support/fake_link.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using testing::FakeLink;

// A page that runs chains through its exchange and hands every checked frame
// to it, as the radio pages do.
class ChainPage : public ui::Window {
 public:
  explicit ChainPage(ProgramState& state)
      : ui::Window(state.host, testing::ExchangeTestPageTemplate()), exchange(*this, state) {
    // Only a frame that Receive returns is passed to Take; a message from which it yields nothing
    // is dropped here with result 0.
    OnMessage(ui::kWmFrameReceived, [this](const ui::Message& message) -> std::int64_t {
      if (auto frame = exchange.Receive(message)) exchange.Take(*frame);
      return 0;
    });
    // Time-outs reach the exchange only through this timer id, so host.Advance is what fails a
    // step that waits too long.
    OnTimer(kResponseTimerId, [this] { exchange.OnTimeout(); });
  }
  CommandExchange exchange;
};

class ChainTest : public ::testing::Test {
 protected:
  ChainTest() {
    // Each entry is kept with its protocol byte, so tests can check which code a line was logged
    // under, e.g. 0x77 for the last success line.
    state.AppendLog = [this](std::uint8_t protocol, const std::string& text) {
      log.push_back({protocol, text});
    };
    // Only the operation part of the status bar is kept; texts for other parts are ignored.
    state.SetStatusText = [this](int part, const std::string& text) {
      if (part == kStatusOperation) status.push_back(text);
    };
    page.Create(nullptr);
    page.Show(true);
    // The handle is taken after Create and Show, so the link posts its frames to the window that
    // now exists.
    link.SetNotifyWindow(page.handle());
  }

  // A step that answers 0x(code+1) and records what reached the page.
  ChainStep Step(std::uint8_t code, std::string success) {
    // For example Step(0x22) writes ShortFrame::Build(0x22, {0x00, 0x22}) and awaits 0x23, as the
    // first test checks.
    ChainStep step;
    step.request = code;
    step.payload = [code] { return Bytes{0x00, code}; };
    // The cast wraps a code of 0xFF to an awaited 0x00.
    step.response = static_cast<std::uint8_t>(code + 1);
    step.onAnswer = [this](const CheckedFrame& f) { answers.push_back(f.code()); };
    step.successText = std::move(success);
    return step;
  }

  // Requests 0x22, 0x52 and 0x76 await 0x23, 0x53 and 0x77; doneStatus is what the status bar
  // shows once all three have been answered.
  Chain ThreeSteps() {
    Chain chain;
    chain.steps = {Step(0x22, "公共参数读取成功!"), Step(0x52, "身份信息读取成功!"), Step(0x76, "按键设置读取成功!")};
    chain.doneStatus = "数据读取成功";
    chain.onDone = [this] { ++done; };
    chain.onFailed = [this] { ++failed; };
    return chain;
  }

  // Pumping right after the delivery lets the page handle the frame, and any request it sends,
  // before the caller's next assertion.
  void Answer(std::uint8_t code) {
    link.Deliver(FakeLink::Response(code, {0x00, 0x01}));
    host.Pump();
  }

  // The code byte of each write, in the order written, so a test can compare the sequence of
  // requests sent.
  std::vector<std::uint8_t> Written() const {
    std::vector<std::uint8_t> codes;
    for (const auto& w : link.writes) codes.push_back(w[frame::kOffsetCode]);
    return codes;
  }
  // Returns an empty string when nothing was logged, so tests can compare without checking first.
  std::string LastLog() const { return log.empty() ? "" : log.back().second; }

  // Members are built in declaration order: the link needs the host, the state needs both, and the
  // page needs the state.
  ui::HeadlessHost host;
  FakeLink link{host};
  ProgramState state{host, link};
  ChainPage page{state};
  std::vector<std::pair<std::uint8_t, std::string>> log;
  std::vector<std::string> status;
  std::vector<std::uint8_t> answers;
  int done = 0;
  int failed = 0;
};

// Trace: Run writes 0x22 at once; 0x23 sends 0x52; 0x53 sends 0x76; 0x77 ends the chain. The end
// status and onDone come only after the last answer. The 5000 ms advance shows the response timer
// was stopped.
TEST_F(ChainTest, EachAnswerSendsTheNextStepAndTheLastEndsTheChainOnce) {
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x22}));
  EXPECT_EQ(link.writes[0], ShortFrame::Build(0x22, Bytes{0x00, 0x22}));
  Answer(0x23);
  EXPECT_EQ(LastLog().substr(0, 4), "\r\n\r\n");  // the next request's log entry
  Answer(0x53);
  EXPECT_EQ(done, 0);
  EXPECT_NE(status.back(), "数据读取成功");  // no success text before the end
  Answer(0x77);

  EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x22, 0x52, 0x76}));
  EXPECT_EQ(answers, (std::vector<std::uint8_t>{0x23, 0x53, 0x77}));
  EXPECT_EQ(LastLog(), "\r\n按键设置读取成功!");
  EXPECT_EQ(log.back().first, 0x77);
  EXPECT_EQ(status.back(), "数据读取成功");
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(page.exchange.Busy());
  host.Advance(5000);
  EXPECT_TRUE(host.messageBoxes().empty());
}

// Without doneStatus, the last step's successText is shown with its trailing "!" removed.
TEST_F(ChainTest, WithoutADoneStatusTheLastSuccessTextShowsWithoutItsMark) {
  Chain chain;
  chain.steps = {Step(0x72, "列调参数读取成功!")};
  ASSERT_TRUE(page.exchange.Run(std::move(chain)));
  Answer(0x73);
  EXPECT_EQ(status.back(), "列调参数读取成功");
}

// The chain never starts here, so onFailed is not called and no timer runs; the only report is one
// box and one status text.
TEST_F(ChainTest, ClosedPortRefusesAtOnceWithoutSendingLoggingOrWaiting) {
  link.Close();
  EXPECT_FALSE(page.exchange.Run(ThreeSteps()));
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "串口未打开，请先打开串口");
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  EXPECT_EQ(status.back(), "串口未打开");
  EXPECT_FALSE(page.IsTimerRunning(kResponseTimerId));
  host.Advance(5000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(failed, 0);
}

// The refused second Run writes nothing; only the first chain's 0x22 went out.
TEST_F(ChainTest, ASecondChainIsRefusedWhileOneRuns) {
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  EXPECT_FALSE(page.exchange.Run(ThreeSteps()));
  EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x22}));
}

// The 2000 ms limit is counted from the 0x52 request sent on taking 0x23: nothing happens at 1999
// ms, and the notice comes at 2000 ms.
TEST_F(ChainTest, TimeOutIsReportedOnceAndALateAnswerChangesNothing) {
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  Answer(0x23);
  host.Advance(1999);
  EXPECT_TRUE(host.messageBoxes().empty());
  host.Advance(1);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "操作失败！请检查设备连接是否正常？");
  EXPECT_EQ(status.back(), "操作失败");
  EXPECT_EQ(failed, 1);

  // The count is taken before the late answer so that the two entries it adds can be indexed.
  const std::size_t logged = log.size();
  Answer(0x53);  // the answer of the step that timed out
  EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x22, 0x52}));
  EXPECT_EQ(answers, (std::vector<std::uint8_t>{0x23}));
  ASSERT_EQ(log.size(), logged + 2);  // the frame, then its mark
  EXPECT_NE(log[logged].second.find("接收信息"), std::string::npos);
  // The mark is logged under protocol 0 and does not change the status or the done count.
  EXPECT_EQ(log[logged + 1], (std::pair<std::uint8_t, std::string>{0, kLateMark}));
  EXPECT_EQ(status.back(), "操作失败");
  EXPECT_EQ(done, 0);
  host.Advance(5000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);

  // Only that one answer was late: the same code again was asked by no one.
  Answer(0x53);
  EXPECT_EQ(log.back(), (std::pair<std::uint8_t, std::string>{0, kUnexpectedMark}));
}

// After a time-out, an answer taken for a new chain ends the wait for the old late one. A second
// 0x23 is therefore unexpected, not late.
TEST_F(ChainTest, AnAnswerTakenLaterEndsTheWaitForALateOne) {
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  // kResponseTimeoutMs is used rather than a fixed number, so the test follows whatever limit the
  // exchange uses.
  host.Advance(kResponseTimeoutMs);  // 0x23 timed out
  host.ClearMessageBoxes();
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  Answer(0x23);  // the new chain's answer: the old one will not come after it
  Answer(0x23);
  EXPECT_EQ(log.back(), (std::pair<std::uint8_t, std::string>{0, kUnexpectedMark}));
}

// Each case clears what was recorded before. A frame that no running step awaits is marked
// unexpected, sends nothing, calls no onAnswer and leaves Busy as it was.
TEST_F(ChainTest, FramesNobodyAskedForAreMarkedAndSendNothing) {
  struct Case {
    const char* name;
    bool running;
    std::uint8_t code;
  };
  // 0x23 on an idle page would answer the first step of ThreeSteps, but with no chain running it
  // is still unexpected.
  for (const Case& c : {Case{"idle page", false, 0x21}, Case{"idle page, a read answer", false, 0x23},
                        Case{"running chain, another code", true, 0x21},
                        Case{"running chain, a later step's code", true, 0x53}}) {
    SCOPED_TRACE(c.name);
    link.writes.clear();
    log.clear();
    answers.clear();
    if (c.running) {
      ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
    }
    // The count is taken after Run has already written 0x22, so only writes caused by the answer
    // would change it.
    const std::size_t written = link.writes.size();
    Answer(c.code);
    EXPECT_EQ(link.writes.size(), written);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(log.back(), (std::pair<std::uint8_t, std::string>{0, kUnexpectedMark}));
    EXPECT_EQ(page.exchange.Busy(), c.running);
    // Advancing 2000 ms times out the running chain so the next case starts on an idle page; the
    // time-out box is left unchecked.
    if (c.running) host.Advance(2000);  // end it for the next case
  }
}

// A frame that had arrived before a request went out is no answer to it, even
// with the awaited code: a radio that sends a stale answer behind a real one
// must not have it taken for the next request's answer.
TEST_F(ChainTest, AFrameReceivedBeforeItsRequestWentOutIsNoAnswer) {
  struct Case {
    const char* name;
    bool answerFirst;  // the stale 0x23 rides behind the answer to an earlier step
  };
  for (const Case& c : {Case{"queued before the chain began", false}, Case{"glued behind the answer before", true}}) {
    SCOPED_TRACE(c.name);
    link.writes.clear();
    log.clear();
    answers.clear();
    Chain chain = ThreeSteps();
    // With 0x20 first, 0x22 goes out only after 0x21 is taken. Both frames are delivered before
    // one Pump, so the stale 0x23 arrived before the 0x22 request went out.
    if (c.answerFirst) chain.steps.push_front(Step(0x20, "公共参数设置成功!"));
    if (c.answerFirst) {
      ASSERT_TRUE(page.exchange.Run(std::move(chain)));
      link.Deliver(FakeLink::Response(0x21, {0x00, 0x01}));
      link.Deliver(FakeLink::Response(0x23, {0x00, 0x01}));
    } else {
      // Here the 0x23 is queued before Run sends 0x22.
      link.Deliver(FakeLink::Response(0x23, {0x00, 0x01}));
      ASSERT_TRUE(page.exchange.Run(std::move(chain)));
    }
    // One pump handles every queued frame in arrival order.
    host.Pump();
    const std::vector<std::uint8_t> before = c.answerFirst ? std::vector<std::uint8_t>{0x21} : std::vector<std::uint8_t>{};
    EXPECT_EQ(answers, before);
    EXPECT_EQ(Written().back(), 0x22);  // nothing sent for the stale frame
    EXPECT_EQ(log.back(), (std::pair<std::uint8_t, std::string>{0, kUnexpectedMark}));
    // The answer that comes after the request is taken.
    Answer(0x23);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back(), 0x23);
    EXPECT_EQ(Written().back(), 0x52);
    // This times out the 0x52 step; the notice is cleared so the next case starts with no boxes.
    host.Advance(2000);  // end it for the next case
    host.ClearMessageBoxes();
  }
}

// Closing through ProgramState ends the chain synchronously: onFailed once, one notice, and no
// second notice from the timer afterwards.
TEST_F(ChainTest, ClosingThePortEndsTheChainAtOnceWithOneReport) {
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  state.ClosePort();
  EXPECT_FALSE(page.exchange.Busy());
  EXPECT_EQ(failed, 1);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "串口已关闭，操作未完成！");
  EXPECT_EQ(status.back(), "操作失败");
  host.Advance(5000);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(ChainTest, APortClosedWhileASuccessLineIsLoggedEndsTheChainThere) {
  // The log is where an automatic reply runs, with its own message loop.
  state.AppendLog = [this](std::uint8_t protocol, const std::string& text) {
    log.push_back({protocol, text});
    // The matched text includes the "\r\n" prefix the exchange puts before success lines, as
    // LastLog shows in the first test.
    if (text == "\r\n公共参数读取成功!") state.ClosePort();
  };
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  Answer(0x23);
  // The close during the first success line stops the chain before 0x52 is written.
  EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x22}));
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(status.back(), "操作失败");
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(ChainTest, LosingThePortEndsTheChainToo) {
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  // The link is closed before the state is told of the loss, as when a device disappears.
  link.Close();
  state.PortLost();
  EXPECT_FALSE(page.exchange.Busy());
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(ChainTest, AWriteThatDoesNotGoOutEndsTheChain) {
  // The port is gone by the time the second step is due, without anyone
  // having told the page.
  ASSERT_TRUE(page.exchange.Run(ThreeSteps()));
  link.Close();
  Answer(0x23);  // delivered before the close in the queue
  EXPECT_FALSE(page.exchange.Busy());
  EXPECT_EQ(failed, 1);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "串口已关闭，操作未完成！");
}

// onAnswer may use Then to append a step: 0x10 follows 0x9D, and the chain is done after 0x11.
// Fail from onAnswer instead ends the chain with its text as the notice and skips the remaining
// 0x10 step.
TEST_F(ChainTest, AnAnswerMayQueueTheNextStepOrEndTheChain) {
  Chain chain;
  ChainStep first = Step(0x9D, "读取频段成功!");
  first.onAnswer = [this](const CheckedFrame&) { page.exchange.Then(Step(0x10, "切换频率成功!")); };
  chain.steps = {first};
  chain.onDone = [this] { ++done; };
  ASSERT_TRUE(page.exchange.Run(std::move(chain)));
  Answer(0x9E);
  Answer(0x11);
  EXPECT_EQ(Written(), (std::vector<std::uint8_t>{0x9D, 0x10}));
  EXPECT_EQ(done, 1);

  Chain refused;
  ChainStep only = Step(0x9D, "读取频段成功!");
  only.onAnswer = [this](const CheckedFrame&) { page.exchange.Fail("数据不对"); };
  refused.steps = {only, Step(0x10, "切换频率成功!")};
  refused.onFailed = [this] { ++failed; };
  ASSERT_TRUE(page.exchange.Run(std::move(refused)));
  Answer(0x9E);
  EXPECT_EQ(Written().back(), 0x9D);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(host.messageBoxes().back().text, "数据不对");
  // Failing inside onAnswer keeps that step's success line out of the log.
  EXPECT_NE(LastLog(), "\r\n读取频段成功!");
}

TEST_F(ChainTest, PauseBeforeAStepDelaysItsRequest) {
  Chain chain;
  ChainStep second = Step(0x16, "信道频率读取成功!");
  // The 100 ms pause applies only before this second request, not before the first.
  second.pauseBeforeMs = 100;
  chain.steps = {Step(0x22, "公共参数读取成功!"), second};
  ASSERT_TRUE(page.exchange.Run(std::move(chain)));
  const std::uint32_t before = host.TickCount();
  Answer(0x23);
  // The host's tick count advances by at least the pause while Answer pumps, before 0x16 is
  // written.
  EXPECT_GE(host.TickCount() - before, 100u);
  EXPECT_EQ(Written().back(), 0x16);
}

// SendWithoutAnswer writes and logs one frame but starts neither the response timer nor a chain.
TEST_F(ChainTest, ARequestWithoutAnswerIsLoggedAndWrittenOnly) {
  page.exchange.SendWithoutAnswer(0x97, Bytes{0x00, 0x01, 0x00, 0x00});
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0][3], 0x97);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(page.IsTimerRunning(kResponseTimerId));
  EXPECT_FALSE(page.exchange.Busy());
}

}  // namespace
}  // namespace trainradio

namespace trainradio {
namespace {

// TapRequests hands each request frame to the callback as it is written, but only for codes the
// predicate accepts. Here 0x52 is excluded, so writes 0 and 2 are tapped. It returns false when no
// step matches, and then the callback is never called.
TEST_F(ChainTest, TappedRequestsAreHandedOverAsTheyGoOut) {
  Chain chain = ThreeSteps();
  std::vector<Bytes> tapped;
  ASSERT_TRUE(TapRequests(
      chain, [](std::uint8_t code) { return code != 0x52; }, [&tapped](ByteView f) { tapped.emplace_back(f.begin(), f.end()); }));
  // Nothing is handed over before the request is due.
  EXPECT_TRUE(tapped.empty());
  ASSERT_TRUE(page.exchange.Run(std::move(chain)));
  Answer(0x23);
  Answer(0x53);
  Answer(0x77);
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(tapped, (std::vector<Bytes>{link.writes[0], link.writes[2]}));

  Chain untouched = ThreeSteps();
  EXPECT_FALSE(TapRequests(untouched, [](std::uint8_t) { return false; }, [](ByteView) { ADD_FAILURE(); }));
}

}  // namespace
}  // namespace trainradio
