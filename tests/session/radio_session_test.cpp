/*
 * Exercises RadioSession on the fixture's virtual clock and fake link. It covers how a received
 * frame is published to subscribers and then offered to the receivers that SetReceivers lists, and
 * how failures thrown inside receivers or observers are caught and noted. It also covers how raw
 * frames are paced and ordered around a close, and how a lost port is reported. Two ChainRunners
 * on the one session stand in for two takers. Ask starts a one-step chain on either of them,
 * recording in taken which runner accepted which code and in ends how each chain finished, so
 * routing is compared directly.
 */
#include "session/radio_session.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/session_test_support.h"

namespace trainradio {
namespace {

using testing::FakeLink;

// Both runners are built on the fixture's session; with writeHold left empty, back-to-back Ask
// calls write at once instead of waiting on a line timer.
class RadioSessionTest : public ::testing::Test, public testing::SessionFixture {
 protected:
  // No pause after a write: every request goes out when asked.
  RadioSessionTest() : SessionFixture(LineTiming{.writeHold = {}}) {}

  // A one-step chain on `runner` asking `request`, answered by request + 1.
  void Ask(ChainRunner& runner, std::uint8_t request, std::function<void(const CheckedFrame&)> onAnswer = {}) {
    Chain chain;
    ChainStep step;
    step.request = request;
    step.response = static_cast<std::uint8_t>(request + 1);
    // Capturing runner by reference ties each entry in taken to the runner that actually accepted
    // the frame; the caller's callback runs first, so a throw from it skips the record.
    step.onAnswer = [this, &runner, onAnswer](const CheckedFrame& f) {
      if (onAnswer) onAnswer(f);
      taken.emplace_back(&runner, f.code());
    };
    step.successText = "成功!";
    chain.steps = {step};
    // Every end, including refusals and port closure, lands in ends so tests can check both its
    // kind and its text.
    chain.onEnd = [this](const ChainEnd& end) { ends.push_back(end); };
    ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  }
  // Reduces the log to its event kinds so a whole sequence can be compared in one expectation.
  std::vector<FrameEvent::Kind> Kinds() const {
    std::vector<FrameEvent::Kind> kinds;
    for (const FrameEvent& e : log.events) kinds.push_back(e.kind);
    return kinds;
  }

  ChainRunner first{session};
  ChainRunner second{session};
  std::vector<std::pair<ChainRunner*, std::uint8_t>> taken;
  std::vector<ChainEnd> ends;
};

using Kind = FrameEvent::Kind;

TEST_F(RadioSessionTest, AFrameGoesToTheFirstReceiverThatAwaitsIt) {
  struct Case {
    const char* name;
    bool secondFirst;
    std::uint8_t firstAsks, secondAsks;
    ChainRunner* takes;
  };
  // Every case answers with 0x21, the response to 0x20; secondFirst flips the receiver order, and
  // when both runners ask 0x20 the runner listed first wins, so the last case gives second.
  const Case cases[] = {
      {"only the second awaits it", false, 0x52, 0x20, &second},
      {"only the first awaits it", true, 0x20, 0x52, &first},
      {"both await it: the one asked first", false, 0x20, 0x20, &first},
      {"both await it, the other order", true, 0x20, 0x20, &second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taken.clear();
    // The lambda captures c by reference, which stays valid because the receivers are replaced
    // before the next case runs.
    session.SetReceivers([this, &c] {
      return c.secondFirst ? std::vector<ChainRunner*>{&second, &first} : std::vector<ChainRunner*>{&first, &second};
    });
    Ask(first, c.firstAsks);
    Ask(second, c.secondAsks);
    Answer(0x21);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, c.takes);
    // Advancing by the response timeout ends the runner that got nothing, so both are idle before
    // the next case asks again.
    host.Advance(kResponseTimeoutMs);  // the other one times out
  }
}

TEST_F(RadioSessionTest, EveryFrameIsPublishedAndMarkedWhenNoReceiverTakesIt) {
  // No receivers at all (a window that takes nothing): still published.
  Answer(0x21);
  // Received comes first, then Ignored marks that no receiver took the frame; the mark carries
  // protocol 0, the received entry the frame's code.
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kReceived, Kind::kIgnored}));
  EXPECT_EQ(log.events[0].protocol, 0x21);
  EXPECT_EQ(log.events[0].frame, FakeLink::Response(0x21, {0x00, 0x01}));
  // The logged text is a blank line, a header stamped with the host clock's time, then the frame
  // bytes as lowercase hex, each followed by a space.
  EXPECT_EQ(log.events[0].text, "\r\n\r\n接收信息(2026-12-15 09:30:00)\r\n96 05 80 21 00 01 33 ");
  EXPECT_EQ(log.events[1].text, kUnexpectedMark);
  EXPECT_EQ(log.events[1].protocol, 0);
}

TEST_F(RadioSessionTest, FramesThatFailTheirCheckOrAreNotDecodedArePublishedButNeverOffered) {
  session.SetReceivers([this] { return std::vector<ChainRunner*>{&first}; });
  Ask(first, 0x20);
  log.events.clear();
  // Length 3 counts the 0x80 byte, the code and the check; the wrong check is published with
  // checkOk false and the failure text appended, but not offered to first.
  Deliver({0x96, 0x03, 0x80, 0x21, 0x35});        // wrong check
  // An 0xEC long frame passes its check, yet it is only published and never offered.
  Deliver({0xEC, 0x01, 0x00, 0x21, 0x07, 0x29});  // never decoded
  EXPECT_TRUE(taken.empty());
  ASSERT_EQ(Kinds(), (std::vector<Kind>{Kind::kReceived, Kind::kReceived}));
  EXPECT_FALSE(log.events[0].checkOk);
  EXPECT_EQ(log.events[0].protocol, 0x21);
  EXPECT_NE(log.events[0].text.find("96 03 80 21 35 \r\n数据校验不正确!"), std::string::npos);
  EXPECT_TRUE(log.events[1].checkOk);
  EXPECT_NE(log.events[1].text.find("ec 01 00 21 07 29 "), std::string::npos);
  // The step still waits and still times out.
  Answer(0x21);
  // A good answer afterwards is still taken, showing that the two earlier frames left the step
  // waiting.
  EXPECT_EQ(taken.size(), 1u);
}

TEST_F(RadioSessionTest, LongFramesArePublishedWithTheirOwnLengthAndOnlyEAIsOffered) {
  struct Case {
    const char* name;
    Bytes frame;
    std::string loggedBytes;
    bool offered;
  };
  Bytes longest = {0xEA, 0xFB, 0x01, 0x10};  // 507 payload bytes: 512 in all, the longest still checked
  longest.resize(507 + 4, 0x01);
  // Long-frame lengths sit little-endian in bytes 1 and 2, so 0xFB, 0x01 is 507; four head bytes
  // plus the check byte make 512, and the check covers everything after the start byte.
  longest.push_back(LongFrame::Check(ByteView(longest).subspan(1)));
  // An 0xEA frame is offered whether or not it ends in a check byte, while the 0xEC frame is only
  // published.
  const std::vector<Case> cases = {
      {"EA without check byte", {0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, "ea 02 00 55 34 56 ", true},
      {"EA with good check", {0xEA, 0x01, 0x00, 0x10, 0xAA, 0xBB}, "ea 01 00 10 aa bb ", true},
      {"EC with good check", {0xEC, 0x01, 0x00, 0x10, 0xAA, 0xBB}, "ec 01 00 10 aa bb ", false},
      {"512 bytes", longest, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.events.clear();
    Deliver(c.frame);
    // An offered frame nobody asked for is marked after its entry.
    ASSERT_EQ(log.events.size(), c.offered ? 2u : 1u);
    const FrameEvent& received = log.events[0];
    EXPECT_EQ(received.protocol, c.frame[3]);
    EXPECT_EQ(received.frame, c.frame);
    ASSERT_GE(received.text.size(), c.loggedBytes.size());
    // For the 512-byte case loggedBytes is empty, so only the line-break rule below constrains its
    // text.
    EXPECT_EQ(received.text.substr(received.text.size() - c.loggedBytes.size()), c.loggedBytes);
    // No line break may follow the header's closing ")\r\n", so even 512 bytes are logged on a
    // single line.
    EXPECT_EQ(received.text.find("\r\n", received.text.find(")\r\n") + 3), std::string::npos);
  }
}

TEST_F(RadioSessionTest, WhatIsNoFrameIsDroppedWithoutAWord) {
  Bytes tooLong = {0xEA, 0xFC, 0x01, 0x10};  // 508 payload bytes: 513 in all
  tooLong.resize(508 + 4, 0x01);
  tooLong.push_back(LongFrame::Check(ByteView(tooLong).subspan(1)));
  // A wrong start byte and a frame one byte over the limit both leave no event at all, unlike a
  // bad check, which is still published.
  for (const Bytes& bytes : {Bytes{0x55, 0x03, 0x80, 0x21, 0x34}, tooLong}) Deliver(bytes);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(RadioSessionTest, AFailureWhileTheFrameIsTakenIsNotedAndEndsTheTakingChain) {
  session.SetReceivers([this] { return std::vector<ChainRunner*>{&first}; });
  // Both a standard exception and bad_alloc thrown from the answer callback must be caught inside
  // the session.
  for (const bool badAlloc : {false, true}) {
    SCOPED_TRACE(badAlloc);
    log.events.clear();
    ends.clear();
    Ask(first, 0x20, [badAlloc](const CheckedFrame&) {
      if (badAlloc) throw std::bad_alloc();
      throw std::out_of_range("no such control");
    });
    EXPECT_NO_THROW(Answer(0x21));
    // Sent for the request, Received for the answer, then the failure note; the callback throws
    // before recording, so taken stays empty.
    ASSERT_EQ(Kinds(), (std::vector<Kind>{Kind::kSent, Kind::kReceived, Kind::kNote}));
    EXPECT_EQ(log.last().text, "\r\n接收数据处理失败!\r\n");
    EXPECT_FALSE(first.Busy());
    ASSERT_EQ(ends.size(), 1u);
    // The taking chain ends as refused, carrying the same failure text, which leaves first free
    // for the next iteration.
    EXPECT_EQ(ends[0].kind, ChainEndKind::kRefused);
    EXPECT_EQ(ends[0].text, "接收数据处理失败!");
    host.Advance(50);
  }
}

TEST_F(RadioSessionTest, AFailureOfAnObserverIsNotedToo) {
  int calls = 0;
  log.onEvent = [&calls](const FrameEvent&) {
    // Only the first call throws, so the failure note raised in response still reaches the log and
    // last() sees it.
    if (++calls == 1) throw std::runtime_error("log full");
  };
  EXPECT_NO_THROW(Answer(0x21));
  EXPECT_EQ(log.last().text, "\r\n接收数据处理失败!\r\n");
}

TEST_F(RadioSessionTest, AnEventRaisedWhileObserversAreCalledReachesThemAfterTheCurrentOne) {
  testing::EventLog second;
  const int subscription = session.Subscribe(second);
  // The first observer answers a received frame at once, as an automatic reply does.
  log.onEvent = [this](const FrameEvent& e) {
    // SendRaw is called while observers are still receiving the Received event; its Sent event is
    // held until that delivery finishes, so both logs show the same order.
    if (e.kind == Kind::kReceived) session.SendRaw({0x96, 0x03, 0x80, 0x42, 0x45}, SendOrigin::kReply);
  };
  Answer(0x21);
  for (const testing::EventLog* observer : {&log, &second}) {
    std::vector<Kind> kinds;
    for (const FrameEvent& e : observer->events) kinds.push_back(e.kind);
    // Ignored comes last: the no-receiver mark follows the nested send rather than preceding it.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kReceived, Kind::kSent, Kind::kIgnored}));
  }
  EXPECT_EQ(second.events[1].origin, SendOrigin::kReply);
  EXPECT_EQ(second.events[1].protocol, 0) << "a reply travels without a code";
  EXPECT_EQ(link.writes, (std::vector<Bytes>{Bytes{0x96, 0x03, 0x80, 0x42, 0x45}}));
  session.Unsubscribe(subscription);
}

TEST_F(RadioSessionTest, ARawFrameGoesOutAsGivenPacedAndTellsWhenItWentOut) {
  std::vector<std::uint64_t> written;
  const auto note = [&](EventLoop::TimePoint at) {
    written.push_back(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count()));
  };
  // The first frame is written at time 0 and then holds the line for 50 ms; with writeHold empty,
  // that hold alone decides when the next frame may go.
  session.SendRaw({0x01, 0x02}, SendOrigin::kHand, {.extraHold = std::chrono::milliseconds(50)}, note);
  const EventLoop::TimePoint planned = session.SendRaw({0x03}, SendOrigin::kHand, {}, note);
  // SendRaw returns the planned write time, 50 ms, before the write happens; note fires only when
  // the write actually takes place.
  EXPECT_EQ(planned, EventLoop::TimePoint(std::chrono::milliseconds(50)));
  EXPECT_EQ(written, std::vector<std::uint64_t>{0});
  host.Advance(50);
  EXPECT_EQ(written, (std::vector<std::uint64_t>{0, 50}));
  EXPECT_EQ(link.writes, (std::vector<Bytes>{{0x01, 0x02}, {0x03}}));
  EXPECT_EQ(log.events[0].text, "\r\n\r\n发送信息(2026-12-15 09:30:00)\r\n01 02 ");
  // Closed: nothing goes out and nothing is said.
  session.Close();
  log.events.clear();
  session.SendRaw({0x04}, SendOrigin::kHand);
  session.SendUnanswered(0x97);
  // Still two writes: after Close, both SendRaw and SendUnanswered are dropped without an event.
  EXPECT_EQ(link.writes.size(), 2u);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(RadioSessionTest, ARequestWithoutAnswerGoesOutBeforeTheDeviceClosesAndNothingElseQueuedDoes) {
  session.SendRaw({0x01}, SendOrigin::kHand, {.extraHold = std::chrono::milliseconds(50)});  // holds the line
  session.SendRaw({0x02}, SendOrigin::kHand);  // queued: dropped at the close
  std::vector<std::size_t> writesWhenClosing;
  // closing runs while the port is still open, so the unanswered request written there goes out
  // right after the first frame, and the queued 0x02 never does.
  session.AddPortListener({.closing =
                               [&] {
                                 writesWhenClosing.push_back(link.writes.size());
                                 session.SendUnanswered(0x97, Bytes{0x00, 0x01, 0x00, 0x00});
                               },
                           .closed = [&] { writesWhenClosing.push_back(link.writes.size()); },
                           .lost = {}});
  session.Close();
  // One write when closing starts and two at closed: only the 0x97 request was added in between.
  EXPECT_EQ(writesWhenClosing, (std::vector<std::size_t>{1, 2}));
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1], ShortFrame::Build(0x97, Bytes{0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(log.last().origin, SendOrigin::kUnanswered);
  EXPECT_EQ(log.last().protocol, 0x97);
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(RadioSessionTest, ALostPortIsReleasedChainsEndThenListenersHearClosedThenLost) {
  session.SetReceivers([this] { return std::vector<ChainRunner*>{&first}; });
  Ask(first, 0x20);
  std::vector<std::string> heard;
  session.AddPortListener({.closing = [&] { heard.push_back("closing"); },
                           .closed = [&] { heard.push_back("closed, chains running: " + std::to_string(first.Busy())); },
                           .lost = [&](const std::string& reason) { heard.push_back("lost: " + reason); }});
  // The loss ends the waiting chain with kPortClosed before closed is heard, so the listener sees
  // no busy chain, and closing is never reported for a loss.
  link.Lose("串口设备 /dev/fake1 已断开");
  host.Pump();
  EXPECT_EQ(heard, (std::vector<std::string>{"closed, chains running: 0", "lost: 串口设备 /dev/fake1 已断开"}));
  EXPECT_FALSE(session.IsOpen());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, ChainEndKind::kPortClosed);
  EXPECT_TRUE(taken.empty());
  // A frame or a loss reported by an open that has been closed since is stale.
  session.Open(1, 9600);
  heard.clear();
  log.events.clear();
  // A frame and a loss queued by the previous open, then a close and a reopen before Pump: both
  // are discarded, leaving only closing and closed from the explicit Close.
  link.Deliver(FakeLink::Response(0x21));
  link.Lose("串口设备 /dev/fake1 已断开");
  session.Close();
  session.Open(1, 9600);
  host.Pump();
  EXPECT_EQ(heard, (std::vector<std::string>{"closing", "closed, chains running: 0"}));
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(session.IsOpen());
}

TEST_F(RadioSessionTest, NotesKeepTheirFormAndTravelWithoutACode) {
  session.Note("\r\n备份: /tmp/a.ini", NoteForm::kAsIs);
  session.Note("\r\n已发送");
  ASSERT_EQ(log.events.size(), 2u);
  // An explicit kAsIs form is kept, while a note given no form defaults to kMonitorForm.
  EXPECT_EQ(log.events[0].form, NoteForm::kAsIs);
  EXPECT_EQ(log.events[1].form, NoteForm::kMonitorForm);
  EXPECT_EQ(log.events[0].protocol, 0);
  // dwPort carries the port number that the fixture passed to Open.
  EXPECT_EQ(log.events[0].dwPort, 1u);
}

}  // namespace
}  // namespace trainradio
