// Which of the container's pages takes a received frame: the one whose chain
// awaits it, the active page asked first; and no page acts on anything else.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

class ContainerReceiversTest : public ::testing::Test, public testing::ContainerFixture {};

// Both pages' reads begin by asking the version (0x99, answered by 0x9A).
TEST_F(ContainerReceiversTest, WhenBothPagesAwaitTheSameCodeTheActivePageTakesItFirst) {
  for (const bool userFirst : {false, true}) {
    SCOPED_TRACE(userFirst ? "user page asked last" : "basic page asked last");
    ui::Window& last = userFirst ? static_cast<ui::Window&>(user()) : basic();
    ui::Window& other = userFirst ? static_cast<ui::Window&>(basic()) : user();
    ASSERT_TRUE(other.Click(userFirst ? kIdReadButton : kIdUserReadButton));
    ASSERT_TRUE(last.Click(userFirst ? kIdUserReadButton : kIdReadButton));
    EXPECT_EQ(state.ActiveTerminalPage, userFirst ? TerminalPage::kUser : TerminalPage::kBasic);
    link.writes.clear();
    Respond(0x9A, Bytes(10, 0x00));
    // The active page goes on with its next request, the other still waits.
    ASSERT_EQ(WrittenCodes(), std::vector<std::uint8_t>{0x22});
    EXPECT_TRUE(basic().busy());
    EXPECT_TRUE(user().busy());
    Respond(0x9A, Bytes(10, 0x00));
    EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x22, 0x22}));
    host.Advance(kResponseTimeoutMs);  // both end
    host.ClearMessageBoxes();
  }
}

// --- answers only to the container's own questions ------------------------------

// Every response code either page handles.
constexpr std::uint8_t kHandledCodes[] = {0x9A, 0x23, 0x17, 0x1F, 0x7B, 0x21, 0x15, 0x1D,
                                          0x79, 0x53, 0x51, 0x73, 0x71, 0x77, 0x75};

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
  Bytes payload(100, 0x00);
  payload[1] = 0x01;
  return payload;
}

class StrayFrameTest : public ::testing::TestWithParam<ChainCase>, public testing::ContainerFixture {
 protected:
  // Feeds every handled code but `awaited`; none may send anything.
  void FeedAllBut(std::uint8_t awaited) {
    for (const std::uint8_t code : kHandledCodes) {
      if (code == awaited) continue;
      SCOPED_TRACE(code);
      const std::size_t written = link.writes.size();
      Respond(code, AnswerPayload());
      EXPECT_EQ(link.writes.size(), written);
      EXPECT_EQ(log.back().text, kUnexpectedMark);
    }
  }
};

TEST_P(StrayFrameTest, OnlyTheAwaitedAnswerMovesTheChain) {
  const ChainCase& c = GetParam();
  ui::Window& page = c.userPage ? static_cast<ui::Window&>(user()) : basic();
  FeedAllBut(0);  // idle pages
  ASSERT_TRUE(page.Click(c.button));
  ASSERT_EQ(link.writes.size(), 1u);
  for (std::size_t step = 0; step < c.answers.size(); ++step) {
    SCOPED_TRACE(step);
    FeedAllBut(c.answers[step]);
    Respond(c.answers[step], AnswerPayload());
    EXPECT_EQ(link.writes.size(), std::min(step + 2, c.answers.size()));
  }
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
