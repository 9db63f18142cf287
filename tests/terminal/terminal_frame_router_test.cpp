/*
 * These tests cover RouteTerminalFrame, which takes a received-frame message and hands the frame
 * to whichever page's CommandExchange awaits its response code. When both pages await it, the
 * active page gets it. Frames nobody awaits are logged with an unexpected or late mark, and frames
 * with a bad check or bad shape are dropped. A failure while a page handles a frame, or while
 * logging, is caught, logged and shown in a box. AskingPage is a bare window running one-step
 * chains, and RouterTest holds three of them. StrayFrameTest drives the real container pages and
 * checks that, at each step of every read and write chain, no code other than the awaited one
 * moves the chain.
 */
#include "terminal/terminal_frame_router.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

// A child template with no controls is enough for a window that a CommandExchange can run on.
ui::DialogTemplate Empty(int id) {
  ui::DialogTemplate t;
  t.id = id;
  t.kind = ui::DialogKind::kChild;
  return t;
}

// A page that runs one-step chains and records the answers it takes.
struct AskingPage {
  AskingPage(ProgramState& state, int id) : window(state.host, Empty(id)), exchange(window, state) {
    window.Create(nullptr);
    // The response timer is wired to OnTimeout so that host.Advance ends a waiting chain, which
    // the late-frame test relies on.
    window.OnTimer(kResponseTimerId, [this] { exchange.OnTimeout(); });
  }
  // The awaited response is request + 1: asking 0x20 awaits 0x21, and asking 0x52 awaits 0x53.
  // onAnswer runs before the frame is recorded, so a throwing callback leaves taken empty.
  void Ask(std::uint8_t request, std::function<void()> onAnswer = {}) {
    Chain chain;
    chain.steps = {{.request = request,
                    .response = static_cast<std::uint8_t>(request + 1),
                    .onAnswer =
                        [this, onAnswer](const CheckedFrame& f) {
                          if (onAnswer) onAnswer();
                          taken.push_back(f);
                        },
                    .successText = "成功!"}};
    // An ASSERT here returns only from Ask; the calling test goes on.
    ASSERT_TRUE(exchange.Run(std::move(chain)));
  }
  ui::Window window;
  CommandExchange exchange;
  std::vector<CheckedFrame> taken;
};

class RouterTest : public ::testing::Test, public testing::PageFixtureBase {
 protected:
  RouterTest() : receiver(state, 901), basic(state, 902), user(state, 903) {}

  ui::Message FrameMessage(const Bytes& bytes) {
    ReceivedFrame frame;
    // The bytes are copied into the frame's fixed data array, so a test frame must fit in it.
    std::copy(bytes.begin(), bytes.end(), frame.data.begin());
    ui::Message m;
    m.id = ui::kWmFrameReceived;
    m.payload = frame;
    return m;
  }
  void Route(const Bytes& bytes) {
    RouteTerminalFrame(receiver.exchange, state, FrameMessage(bytes), basic.exchange, user.exchange);
  }

  AskingPage receiver;
  AskingPage basic;
  AskingPage user;
};

TEST_F(RouterTest, TheFrameGoesToThePageThatAwaitsItsCode) {
  struct Case {
    const char* name;
    TerminalPage active;
    std::uint8_t basicAsks, userAsks;
    Bytes frame;
    std::size_t basicTakes, userTakes;
  };
  // The response code is byte 3, so all three short frames carry 0x21. In the third case both
  // pages await 0x21 and the user page gets it because it is active. The 0xEA frame carries 0x55,
  // which basic awaits after asking 0x54.
  const Case cases[] = {
      {"basic awaits, user active", TerminalPage::kUser, 0x20, 0x52, {0x96, 0x03, 0x80, 0x21, 0x34}, 1, 0},
      {"user awaits, basic active", TerminalPage::kBasic, 0x22, 0x20, {0x96, 0x03, 0x80, 0x21, 0x34}, 0, 1},
      {"both await, the active page first", TerminalPage::kUser, 0x20, 0x20, {0x96, 0x03, 0x80, 0x21, 0x34}, 0, 1},
      {"long frame without check", TerminalPage::kBasic, 0x54, 0x20, {0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh pages for each case, so the awaited codes of one case cannot linger into the next.
    AskingPage b(state, 902), u(state, 903);
    b.Ask(c.basicAsks);
    u.Ask(c.userAsks);
    state.ActiveTerminalPage = c.active;
    RouteTerminalFrame(receiver.exchange, state, FrameMessage(c.frame), b.exchange, u.exchange);
    ASSERT_EQ(b.taken.size(), c.basicTakes);
    ASSERT_EQ(u.taken.size(), c.userTakes);
    const CheckedFrame& got = c.basicTakes ? b.taken[0] : u.taken[0];
    EXPECT_EQ(got.length, c.frame.size());
    // The byte right after the frame must be zero in what the page receives.
    EXPECT_EQ(got.ComRece[c.frame.size()], 0);  // zero behind the frame
  }
}

TEST_F(RouterTest, AFrameNoPageAwaitsIsMarkedOnceLateOrUnexpected) {
  // The user page awaits 0x53, so the 0x21 frame is unexpected.
  user.Ask(0x52);
  Route({0x96, 0x03, 0x80, 0x21, 0x34});
  EXPECT_EQ(log.back().text, kUnexpectedMark);
  host.Advance(2000);  // 0x53 is now late
  const std::size_t logged = log.size();
  Route(testing::FakeLink::Response(0x53));
  // A late frame adds two entries, the frame and then the late mark, and the page does not get it.
  ASSERT_EQ(log.size(), logged + 2);  // the frame, then one mark
  EXPECT_EQ(log.back().text, kLateMark);
  EXPECT_TRUE(user.taken.empty());
}

// The frame with a wrong check is logged with its text and its code as protocol, and the 0xEC
// frame is logged undecoded. The over-long frame and the one without a valid start byte leave no
// log entry, and basic, still awaiting 0x21, takes nothing.
TEST_F(RouterTest, DroppedFramesReachNoPage) {
  basic.Ask(0x20);
  const std::vector<Bytes> frames{
      {0x96, 0x03, 0x80, 0x21, 0x35},        // wrong check
      {0xEC, 0x01, 0x00, 0x21, 0x07, 0x29},  // never decoded
      {0xEA, 0xFF, 0x01, 0x21},              // longer than 512 bytes
      {0x55, 0x03, 0x80, 0x21, 0x34},        // no frame at all
  };
  for (const auto& f : frames) Route(f);
  EXPECT_TRUE(basic.taken.empty());
  ASSERT_EQ(log.size(), 3u);  // the request, then the two frames that were logged
  EXPECT_NE(log[1].text.find("96 03 80 21 35 \r\n数据校验不正确!"), std::string::npos);
  EXPECT_EQ(log[1].protocol, 0x21);
  EXPECT_NE(log[2].text.find("ec 01 00 21 07 29 "), std::string::npos);
}

TEST_F(RouterTest, LongFrameWithoutCheckIsLoggedAsItsSixBytes) {
  Route({0xEA, 0x02, 0x00, 0x55, 0x34, 0x56});
  ASSERT_EQ(log.size(), 2u);  // the frame, then its mark
  const std::string& text = log[0].text;
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "ea 02 00 55 34 56 ");
}

TEST_F(RouterTest, FailureWhileAPageTakesTheFrameIsLoggedAndEndsItsChain) {
  // Both a std::bad_alloc and an ordinary exception thrown inside the page's answer handler must
  // be caught the same way.
  for (bool badAlloc : {false, true}) {
    SCOPED_TRACE(badAlloc);
    // Clearing between rounds works because the failure ended the chain, which lets Ask start a
    // new one.
    log.clear();
    host.ClearMessageBoxes();
    basic.Ask(0x20, [badAlloc] {
      if (badAlloc) throw std::bad_alloc();
      throw std::out_of_range("no such control");
    });
    EXPECT_NO_THROW(Route({0x96, 0x03, 0x80, 0x21, 0x34}));
    ASSERT_EQ(log.size(), 3u);  // the request, the frame, then the failure
    // The failure entry carries protocol 0, unlike frame entries, which carry the frame's code.
    EXPECT_EQ(log[2].protocol, 0);
    EXPECT_EQ(log[2].text, "\r\n接收数据处理失败!\r\n");
    EXPECT_FALSE(basic.exchange.Busy());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"接收数据处理失败!"});
  }
}

TEST_F(RouterTest, FailureInTheLogIsCaughtToo) {
  int calls = 0;
  state.AppendLog = [&](std::uint8_t p, const std::string& t) {
    // Only the first AppendLog call, the one logging the frame, throws; the failure line that
    // follows is logged normally.
    if (++calls == 1) throw std::runtime_error("log full");
    log.push_back({p, t});
  };
  EXPECT_NO_THROW(Route({0x96, 0x03, 0x80, 0x21, 0x34}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "\r\n接收数据处理失败!\r\n");
}

TEST_F(RouterTest, MessageWithoutAFrameIsIgnored) {
  ui::Message m;
  m.id = ui::kWmFrameReceived;
  // The message carries a string instead of a ReceivedFrame, so the router finds no frame and logs
  // nothing.
  m.payload = std::string("not a frame");
  RouteTerminalFrame(receiver.exchange, state, m, basic.exchange, user.exchange);
  EXPECT_TRUE(log.empty());
}

// --- answers only to the container's own questions ------------------------------

// Every response code either page handles.
constexpr std::uint8_t kHandledCodes[] = {0x9A, 0x23, 0x17, 0x1F, 0x7B, 0x21, 0x15, 0x1D,
                                          0x79, 0x53, 0x51, 0x73, 0x71, 0x77, 0x75};

// answers lists the response codes the chain awaits, one per request it sends.
struct ChainCase {
  const char* name;
  bool userPage;
  int button;
  std::vector<std::uint8_t> answers;  // in chain order
};

void PrintTo(const ChainCase& c, std::ostream* os) {
  *os << c.name << ": " << (c.userPage ? "user" : "basic") << " button " << c.button;
}

// A payload that every decoder takes: group 1 where a group is read.
Bytes AnswerPayload() {
  // Only byte 1 is set; everything else is zero.
  Bytes payload(100, 0x00);
  payload[1] = 0x01;
  return payload;
}

class StrayFrameTest : public ::testing::TestWithParam<ChainCase>, public testing::ContainerFixture {
 protected:
  // Feeds every handled code but `awaited`; none may send anything.
  void FeedAllBut(std::uint8_t awaited) {
    for (const std::uint8_t code : kHandledCodes) {
      // Zero is not in kHandledCodes, so FeedAllBut(0) feeds every code.
      if (code == awaited) continue;
      SCOPED_TRACE(code);
      const std::size_t written = link.writes.size();
      Respond(code, AnswerPayload());
      // A stray answer must neither send a request nor be taken; each one is logged with the
      // unexpected mark.
      EXPECT_EQ(link.writes.size(), written);
      EXPECT_EQ(log.back().text, kUnexpectedMark);
    }
  }
};

TEST_P(StrayFrameTest, OnlyTheAwaitedAnswerMovesTheChain) {
  const ChainCase& c = GetParam();
  // Both branches are cast to the common base so the conditional operator has one type.
  ui::Window& page = c.userPage ? static_cast<ui::Window&>(user()) : basic();
  FeedAllBut(0);  // idle pages
  ASSERT_TRUE(page.Click(c.button));
  ASSERT_EQ(link.writes.size(), 1u);
  for (std::size_t step = 0; step < c.answers.size(); ++step) {
    SCOPED_TRACE(step);
    FeedAllBut(c.answers[step]);
    Respond(c.answers[step], AnswerPayload());
    // Each awaited answer sends the next request until the last one. With five answers, step 0
    // leaves 2 writes and step 4 leaves min(6, 5) = 5, so the final answer sends nothing.
    EXPECT_EQ(link.writes.size(), std::min(step + 2, c.answers.size()));
  }
  // After the chain ends, every handled code is stray again.
  FeedAllBut(0);  // the chain has ended
}

INSTANTIATE_TEST_SUITE_P(
    Chains, StrayFrameTest,
    ::testing::Values(ChainCase{"BasicRead", false, kIdReadButton, {0x9A, 0x23, 0x17, 0x1F, 0x7B}},
                      ChainCase{"BasicWrite", false, kIdWriteButton, {0x23, 0x21, 0x15, 0x1D, 0x79}},
                      ChainCase{"UserRead", true, kIdUserReadButton, {0x9A, 0x23, 0x53}},
                      ChainCase{"UserWrite", true, kIdUserWriteButton, {0x23, 0x21, 0x51}},
                      ChainCase{"DispatchRead", true, kIdReadDispatchButton, {0x73}},
                      ChainCase{"DispatchWrite", true, kIdWriteDispatchButton, {0x71}},
                      ChainCase{"KeysRead", true, kIdReadKeysButton, {0x77}},
                      ChainCase{"KeysWrite", true, kIdWriteKeysButton, {0x75}}),
    [](const ::testing::TestParamInfo<ChainCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace trainradio
