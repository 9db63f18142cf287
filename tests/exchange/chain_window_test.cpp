/*
 * Tests ChainWindow, whose Start runs one chain at a time and whose Busy and Succeeded report its
 * state. ReadWindow's one step sends 0x22 and awaits 0x23. AttachReceivers connects the session to
 * the window, so frames delivered by FakeLink reach it when the host is pumped. The log callback
 * keeps only the texts.
 */
#include "exchange/chain_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/receiving_window.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using testing::FakeLink;

// Runs one request answered by 0x23.
class ReadWindow : public ChainWindow {
 public:
  using ChainWindow::ChainWindow;
  // Start refuses, returning false, while a chain runs or when the port is closed, as the tests
  // below show.
  bool Read() {
    Chain chain;
    ChainStep step;
    step.request = 0x22;
    step.response = 0x23;
    step.successText = "公共参数读取成功!";
    chain.steps.push_back(std::move(step));
    return Start(std::move(chain));
  }
};

class ChainWindowTest : public ::testing::Test {
 protected:
  ChainWindowTest() {
    state.AppendLog = [this](std::uint8_t, const std::string& text) { log.push_back(text); };
    window.Create(nullptr);
    AttachReceivers(session, host, window);
  }

  void Answer(std::uint8_t code) {
    link.Deliver(FakeLink::Response(code, {0x00, 0x01}));
    host.Pump();
  }

  ui::HeadlessHost host;
  FakeLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
  ReadWindow window{state};
  std::vector<std::string> log;
};

TEST_F(ChainWindowTest, TheAwaitedAnswerEndsTheChainAsSucceeded) {
  ASSERT_TRUE(window.Read());
  EXPECT_TRUE(window.Busy());
  EXPECT_FALSE(window.Read());  // one chain at a time
  Answer(0x23);
  EXPECT_FALSE(window.Busy());
  EXPECT_TRUE(window.Succeeded());
  EXPECT_EQ(link.writes.size(), 1u);
}

TEST_F(ChainWindowTest, ATimeOutEndsTheChainAsFailedAndAnswersAfterItAreMarkedLate) {
  ASSERT_TRUE(window.Read());
  // Going 10 ms past the limit fails the step. The later 0x23 is then logged as late and does not
  // turn the chain into a success.
  host.Advance(kResponseTimeoutMs + 10);
  EXPECT_FALSE(window.Busy());
  EXPECT_FALSE(window.Succeeded());
  Answer(0x23);
  EXPECT_FALSE(window.Succeeded());
  EXPECT_EQ(log.back(), kLateMark);
}

TEST_F(ChainWindowTest, AFrameNoStepAwaitsIsMarkedOnceAndChangesNothing) {
  ASSERT_TRUE(window.Read());
  // 0x53 is logged as a received frame followed by one unexpected mark, and the chain keeps
  // waiting for 0x23.
  Answer(0x53);
  EXPECT_TRUE(window.Busy());
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back(), kUnexpectedMark);
  // The entry before the mark is the frame's own log line, so the mark appears only once.
  EXPECT_NE(log[log.size() - 2], kUnexpectedMark);
  Answer(0x23);
  EXPECT_TRUE(window.Succeeded());
}

TEST_F(ChainWindowTest, AClosedPortStartsNothing) {
  link.Close();
  EXPECT_FALSE(window.Read());
  EXPECT_FALSE(window.Busy());
  EXPECT_FALSE(window.Succeeded());
  EXPECT_TRUE(link.writes.empty());
}

}  // namespace
}  // namespace trainradio
