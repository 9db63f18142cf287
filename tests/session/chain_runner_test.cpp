/*
 * Tests ChainRunner, which sends a Chain's steps over the session one at a time. Each step's
 * request is written, the runner waits for that step's response code, calls onAnswer, and sends
 * the next step once the line's hold has passed; the chain then ends once through onEnd with a
 * kind, a status and a text. The fixture makes the runner the session's only receiver, and a fake
 * link keeps each write with its virtual time. Answer delivers a response frame and host.Advance
 * moves the clock, so every timing below is traced in virtual milliseconds.
 */
#include "session/chain_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/session_test_support.h"

namespace trainradio {
namespace {

using testing::FakeLink;

class ChainRunnerTest : public ::testing::Test, public testing::SessionFixture {
 protected:
  // With a 50 ms write hold, each write keeps the line busy for 50 ms before the next write.
  // Frames received by the session are handed to `runner`.
  ChainRunnerTest() : SessionFixture(LineTiming{.writeHold = std::chrono::milliseconds(50)}) {
    session.SetReceivers([this] { return std::vector<ChainRunner*>{&runner}; });
  }

  // A step that is answered by code + 1 and notes what reached it.
  ChainStep Step(std::uint8_t code, std::string success) {
    ChainStep step;
    step.request = code;
    // The payload is a callable, so it is built only when the step's request is sent; a step
    // refused earlier never calls it.
    step.payload = [code] { return Bytes{0x00, code}; };
    // For example, 0x22 is answered by 0x23.
    step.response = static_cast<std::uint8_t>(code + 1);
    step.onAnswer = [this](const CheckedFrame& f) { answers.push_back(f.code()); };
    step.successText = std::move(success);
    return step;
  }

  Chain ThreeSteps() {
    // Three steps: 0x22, 0x52 and 0x76, answered by 0x23, 0x53 and 0x77. onRequest notes each code
    // as it goes out, and onEnd collects every end so tests can count them.
    Chain chain;
    chain.steps = {Step(0x22, "公共参数读取成功!"), Step(0x52, "身份信息读取成功!"), Step(0x76, "按键设置读取成功!")};
    chain.doneStatus = "数据读取成功";
    chain.onRequest = [this](std::uint8_t code) { requests.push_back(code); };
    chain.onEnd = [this](const ChainEnd& end) { ends.push_back(end); };
    return chain;
  }

  // This is the text of the last log event, or empty when nothing was logged.
  std::string LastText() const { return log.events.empty() ? "" : log.last().text; }

  ChainRunner runner{session};
  std::vector<std::uint8_t> answers;
  std::vector<std::uint8_t> requests;
  std::vector<ChainEnd> ends;
};

TEST_F(ChainRunnerTest, EachAnswerSendsTheNextStepAfterTheHoldAndTheLastEndsTheChainOnce) {
  ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
  EXPECT_EQ(link.writes, std::vector<Bytes>{ShortFrame::Build(0x22, Bytes{0x00, 0x22})});
  // The byte right after the written request in the send buffer must be zero.
  EXPECT_EQ(runner.sendData()[link.writes[0].size()], 0) << "zeros behind the request";
  Answer(0x23);
  // The answer at 0 queues 0x52, which waits for the hold and goes out at 50; 0x76 then goes out
  // at 100.
  EXPECT_EQ(WrittenCodes().size(), 1u) << "the next request waits for the line";
  host.Advance(50);
  Answer(0x53);
  host.Advance(50);
  Answer(0x77);
  EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x22, 0x52, 0x76}));
  EXPECT_EQ(link.writeTimes, (std::vector<std::uint64_t>{0, 50, 100}));
  EXPECT_EQ(requests, (std::vector<std::uint8_t>{0x22, 0x52, 0x76}));
  EXPECT_EQ(answers, (std::vector<std::uint8_t>{0x23, 0x53, 0x77}));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, ChainEndKind::kDone);
  EXPECT_EQ(ends[0].status, "数据读取成功");
  // A chain that ends done has an empty text, and its status is the chain's doneStatus.
  EXPECT_EQ(ends[0].text, "");
  EXPECT_EQ(log.last().kind, FrameEvent::Kind::kStepDone);
  EXPECT_EQ(log.last().protocol, 0x77);
  // The step's success text is logged with a leading "\r\n".
  EXPECT_EQ(LastText(), "\r\n按键设置读取成功!");
  EXPECT_FALSE(runner.Busy());
  // Long after the end, no time-out fires and no second end comes.
  host.Advance(5000);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(ChainRunnerTest, TheDoneStatusIsTheLastSuccessTextWithoutItsMarkUnlessTheChainNamesOne) {
  // With neither doneStatus nor doneStatusOf set, the status is the last success text without its
  // trailing "!". When doneStatusOf is set, its result is used instead.
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named);
    Chain chain;
    chain.steps = {Step(0x72, "列调参数读取成功!")};
    if (named) chain.doneStatusOf = [] { return std::string("写入完成"); };
    chain.onEnd = [this](const ChainEnd& end) { ends.push_back(end); };
    ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
    Answer(0x73);
    // Moves past this write's 50 ms hold so the next round's request goes out at once.
    host.Advance(50);
    EXPECT_EQ(ends.back().status, named ? "写入完成" : "列调参数读取成功");
  }
}

TEST_F(ChainRunnerTest, NothingStartsWhileAChainRunsWithoutStepsOrWithThePortClosed) {
  // The start results are kEmpty for a chain without steps, kBusy while a chain runs, and
  // kPortClosed after Close.
  EXPECT_EQ(runner.Run(Chain{}), ChainRunner::Start::kEmpty);
  ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
  EXPECT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kBusy);
  session.Close();
  // Close ended the running chain with an end of its own, so that end is cleared to check only the
  // refused start.
  ends.clear();
  requests.clear();
  EXPECT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kPortClosed);
  EXPECT_EQ(WrittenCodes(), std::vector<std::uint8_t>{0x22});
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(ends.empty()) << "a chain that never started does not end";
}

TEST_F(ChainRunnerTest, TheTimeOutRunsFromTheWriteNotFromTheHandOver) {
  Chain chain = ThreeSteps();
  // The answer comes at 0, the hold ends at 50, and the 100 ms pause puts 0x52 at 150. The
  // time-out therefore counts from 150, not from the answer at 0.
  chain.steps[1].pauseBeforeMs = 100;
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  Answer(0x23);  // at 0: 0x52 goes out at 150
  host.Advance(150 + kResponseTimeoutMs - 1);
  EXPECT_TRUE(ends.empty());
  host.Advance(1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, ChainEndKind::kTimedOut);
  EXPECT_EQ(ends[0].text, kOperationFailedText);
  EXPECT_EQ(ends[0].status, kOperationFailedStatus);
  EXPECT_EQ(link.writeTimes, (std::vector<std::uint64_t>{0, 150}));
}

TEST_F(ChainRunnerTest, AnAnswerThatComesAfterItsTimeOutIsMarkedLateOnceAndChangesNothing) {
  ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
  // The first request times out, so its answer arriving afterwards is logged as ignored and late.
  // It calls no onAnswer and sends nothing.
  host.Advance(kResponseTimeoutMs);
  ASSERT_EQ(ends.size(), 1u);
  Answer(0x23);
  EXPECT_EQ(log.last().kind, FrameEvent::Kind::kIgnored);
  EXPECT_TRUE(log.last().late);
  EXPECT_EQ(LastText(), kLateMark);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(WrittenCodes(), std::vector<std::uint8_t>{0x22});
  // Only that one answer was late: the same code again was asked by no one.
  Answer(0x23);
  EXPECT_EQ(LastText(), kUnexpectedMark);
  EXPECT_FALSE(log.last().late);
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(ChainRunnerTest, AnAnswerTakenLaterEndsTheWaitForALateOne) {
  // The first chain times out and a new chain asks for 0x23 again. Once the new chain takes an
  // answer, the old late one is no longer awaited, so a second 0x23 is only unexpected.
  ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
  host.Advance(kResponseTimeoutMs);  // 0x23 timed out
  ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
  Answer(0x23);  // the new chain's answer: the old one will not come after it
  Answer(0x23);
  EXPECT_EQ(LastText(), kUnexpectedMark);
}

TEST_F(ChainRunnerTest, FramesNobodyAskedForAreMarkedUnexpectedAndSendNothing) {
  struct Case {
    const char* name;
    bool running;
    std::uint8_t code;
  };
  // The cases are an idle runner (a code nobody asked for and a read answer) and a running chain
  // (a different code and 0x53, whose request has not gone out). Each case must send nothing, call
  // no onAnswer, log the unexpected mark and leave Busy unchanged.
  for (const Case& c : {Case{"idle runner", false, 0x21}, Case{"idle runner, a read answer", false, 0x23},
                        Case{"running chain, another code", true, 0x21},
                        Case{"running chain, a later step's code", true, 0x53}}) {
    SCOPED_TRACE(c.name);
    // The writes are cleared so that only what this case sends is counted.
    link.writes.clear();
    if (c.running) {
      ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
    }
    const std::size_t written = link.writes.size();
    answers.clear();
    Answer(c.code);
    EXPECT_EQ(link.writes.size(), written);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(LastText(), kUnexpectedMark);
    EXPECT_EQ(runner.Busy(), c.running);
    // The time-out ends the running chain so the next case's Run can start.
    if (c.running) host.Advance(kResponseTimeoutMs);  // end it for the next case
  }
}

// A frame that had arrived before a request went out is no answer to it, even
// with the awaited code: a radio that sends a stale answer behind a real one
// must not have it taken for the next request's answer.
TEST_F(ChainRunnerTest, AFrameReceivedBeforeItsRequestWentOutIsNoAnswer) {
  // The stale 0x23 arrives either before Run, or right behind the answer to a prepended 0x20 step
  // and before 0x22 is written at 50. In the second case the 0x21 answer is taken and the 0x23 is
  // not.
  for (const bool behindAnAnswer : {false, true}) {
    SCOPED_TRACE(behindAnAnswer ? "glued behind the answer before" : "queued before the chain began");
    link.writes.clear();
    answers.clear();
    Chain chain = ThreeSteps();
    if (behindAnAnswer) {
      chain.steps.push_front(Step(0x20, "公共参数设置成功!"));
      ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
      link.Deliver(FakeLink::Response(0x21, {0x00, 0x01}));
      link.Deliver(FakeLink::Response(0x23, {0x00, 0x01}));
    } else {
      link.Deliver(FakeLink::Response(0x23, {0x00, 0x01}));
      ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
    }
    // Lets the hold pass so 0x22 is written.
    host.Advance(50);
    EXPECT_EQ(answers, behindAnAnswer ? std::vector<std::uint8_t>{0x21} : std::vector<std::uint8_t>{});
    EXPECT_EQ(WrittenCodes().back(), 0x22) << "nothing sent for the stale frame";
    EXPECT_EQ(LastText(), kUnexpectedMark);
    // The answer that comes after the request is taken.
    Answer(0x23);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back(), 0x23);
    // Waits past the time-out so the chain ends before the next round.
    host.Advance(kResponseTimeoutMs + 100);  // end it for the next case
  }
}

// On a real line the answer's write report and the answer itself cross
// threads: an answer is taken only once its request is known to be written.
TEST_F(ChainRunnerTest, AnAnswerBeforeItsRequestWasWrittenIsNoAnswer) {
  Chain chain = ThreeSteps();
  chain.steps[1].pauseBeforeMs = 100;
  // The hold ends at 50 and the pause puts 0x52 at 150, so an 0x53 at 0 comes before its request.
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  Answer(0x23);       // 0x52 is handed over, due at 150
  Answer(0x53);       // too early: its request is not out yet
  EXPECT_EQ(LastText(), kUnexpectedMark);
  host.Advance(150);  // 0x52 goes out
  Answer(0x53);
  EXPECT_EQ(answers, (std::vector<std::uint8_t>{0x23, 0x53}));
}

TEST_F(ChainRunnerTest, ClosingOrLosingThePortEndsTheChainAtOnceWithOneEnd) {
  // Each round reopens the session if the round before closed it. A lost port is reported through
  // the host's loop, so Pump is needed to deliver it, while Close ends the chain directly. Either
  // way there is exactly one kPortClosed end, and no time-out follows.
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost" : "closed");
    ends.clear();
    if (!session.IsOpen()) session.Open(1, 9600);
    ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
    if (lost) {
      link.Lose("串口设备 /dev/fake1 已断开");
      host.Pump();
    } else {
      session.Close();
    }
    EXPECT_FALSE(runner.Busy());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, ChainEndKind::kPortClosed);
    EXPECT_EQ(ends[0].text, kPortClosedDuringText);
    host.Advance(5000);
    EXPECT_EQ(ends.size(), 1u);
  }
}

TEST_F(ChainRunnerTest, AWriteThatDoesNotGoOutEndsTheChain) {
  struct Case {
    const char* name;
    bool closeLink;  // the port went away without anyone having said so
  };
  // closeLink closes the fake link without the session being told, while shortWrites makes writes
  // come up short. The 0x52 write at 50 then fails, and the end is kPortClosed or kWriteFailed.
  for (const Case& c : {Case{"short write", false}, Case{"port gone unannounced", true}}) {
    SCOPED_TRACE(c.name);
    ends.clear();
    if (!session.IsOpen()) session.Open(1, 9600);
    link.shortWrites = false;
    ASSERT_EQ(runner.Run(ThreeSteps()), ChainRunner::Start::kStarted);
    if (c.closeLink) {
      link.Close();
    } else {
      link.shortWrites = true;
    }
    Answer(0x23);
    host.Advance(50);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, c.closeLink ? ChainEndKind::kPortClosed : ChainEndKind::kWriteFailed);
    EXPECT_EQ(ends[0].text, c.closeLink ? kPortClosedDuringText : kWriteFailedText);
    // Resets the link and closes the session so the next round starts from a reopened port.
    link.shortWrites = false;
    session.Close();
  }
}

TEST_F(ChainRunnerTest, AnAnswerMayQueueTheNextStepOrEndTheChainRefused) {
  Chain chain;
  ChainStep first = Step(0x9D, "读取频段成功!");
  // Calling Then from onAnswer appends 0x10 behind 0x9D. It goes out at 50, and its answer 0x11
  // ends the chain done.
  first.onAnswer = [this](const CheckedFrame&) { runner.Then(Step(0x10, "切换频率成功!")); };
  chain.steps = {first};
  chain.onEnd = [this](const ChainEnd& end) { ends.push_back(end); };
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  Answer(0x9E);
  host.Advance(50);
  Answer(0x11);
  EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x9D, 0x10}));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, ChainEndKind::kDone);

  Chain refused;
  ChainStep only = Step(0x9D, "读取频段成功!");
  // Calling Fail from onAnswer ends the chain refused with the given text. The queued 0x10 is
  // never sent, and no success line is logged.
  only.onAnswer = [this](const CheckedFrame&) { runner.Fail("数据不对"); };
  refused.steps = {only, Step(0x10, "切换频率成功!")};
  refused.onEnd = [this](const ChainEnd& end) { ends.push_back(end); };
  // Moves past the hold of the 0x10 write so the new chain's request goes out at once.
  host.Advance(50);
  ASSERT_EQ(runner.Run(std::move(refused)), ChainRunner::Start::kStarted);
  Answer(0x9E);
  host.Advance(1000);
  EXPECT_EQ(WrittenCodes().back(), 0x9D);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].kind, ChainEndKind::kRefused);
  EXPECT_EQ(ends[1].text, "数据不对");
  EXPECT_NE(LastText(), "\r\n读取频段成功!") << "no success line for a refused answer";
}

TEST_F(ChainRunnerTest, AStepsCheckRefusesItBeforeAnythingIsBuiltOrSent) {
  Chain chain = ThreeSteps();
  bool built = false;
  chain.steps[1].payload = [&built] {
    built = true;
    return Bytes{};
  };
  // When a step's check returns a text, the step is refused before its payload is built, and that
  // text becomes the end's text.
  chain.steps[1].check = [] { return std::optional<std::string>("电台当前所在的频点未知"); };
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  Answer(0x23);
  host.Advance(1000);
  EXPECT_FALSE(built);
  EXPECT_EQ(WrittenCodes(), std::vector<std::uint8_t>{0x22});
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, ChainEndKind::kRefused);
  EXPECT_EQ(ends[0].text, "电台当前所在的频点未知");
}

TEST_F(ChainRunnerTest, ARunnerDestroyedMidChainEndsItWithoutAnEnd) {
  auto mine = std::make_unique<ChainRunner>(session);
  // After the runner is destroyed, neither the answer nor the time-out reaches any callback.
  session.SetReceivers([&mine] { return std::vector<ChainRunner*>{mine.get()}; });
  ASSERT_EQ(mine->Run(ThreeSteps()), ChainRunner::Start::kStarted);
  mine.reset();
  Answer(0x23);
  host.Advance(kResponseTimeoutMs * 2);
  EXPECT_TRUE(ends.empty());
  EXPECT_TRUE(answers.empty());
}

TEST_F(ChainRunnerTest, TappedRequestsAreHandedOverAsTheyAreBuilt) {
  Chain chain = ThreeSteps();
  std::vector<Bytes> tapped;
  // TapRequests returns true when some step's code passes the predicate. That step's frame is
  // handed to the sink when the request is built, so the sink receives what is written for 0x22
  // and 0x76 but nothing for 0x52.
  ASSERT_TRUE(TapRequests(
      chain, [](std::uint8_t code) { return code != 0x52; },
      [&tapped](ByteView f) { tapped.emplace_back(f.begin(), f.end()); }));
  EXPECT_TRUE(tapped.empty()) << "nothing before the request is due";
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  for (const std::uint8_t answer : {0x23, 0x53, 0x77}) {
    Answer(answer);
    host.Advance(50);
  }
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(tapped, (std::vector<Bytes>{link.writes[0], link.writes[2]}));

  Chain untouched = ThreeSteps();
  // When no step matches, TapRequests returns false and the sink is never called.
  EXPECT_FALSE(TapRequests(untouched, [](std::uint8_t) { return false; }, [](ByteView) { ADD_FAILURE(); }));
}

TEST_F(ChainRunnerTest, TheLongestPayloadKeepsItsCheckByteInTheBuffer) {
  Chain chain;
  ChainStep step = Step(0x42, "");
  // A 300-byte payload must still give a frame that fits kSendDataSize, whose length field matches
  // the bytes written and whose check verifies.
  step.payload = [] { return Bytes(300, 0x11); };
  chain.steps = {step};
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  ASSERT_EQ(link.writes.size(), 1u);
  const Bytes& sent = link.writes[0];
  EXPECT_LE(sent.size(), frame::kSendDataSize);
  EXPECT_EQ(WholeFrameLength(sent), sent.size());
  EXPECT_TRUE(VerifyFrame(sent, sent.size()));
}

}  // namespace
}  // namespace trainradio
