// What a page sees of its chains through its exchange: the port's state
// before anything is sent, status part 2 when a request goes out and at the
// end, the notice of a chain that failed, and the order of the page's own
// ends around them. How chains run is the runner's (session tests).

#include "exchange/command_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/exchange_test_page.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using testing::FakeLink;

class CommandExchangeTest : public ::testing::Test {
 public:
  CommandExchangeTest() {
    // Log and status entries share one journal so that their order around the chain's ends can be
    // asserted. The protocol is written in decimal: request 0x22 logs as "log 34", its answer 0x23
    // as "log 35".
    state.AppendLog = [this](std::uint8_t protocol, const std::string& text) {
      journal.push_back("log " + std::to_string(protocol) + text);
    };
    state.SetStatusText = [this](int part, const std::string& text) {
      if (part == kStatusOperation) journal.push_back("status " + text);
    };
    page.Attach();
  }

  void Answer(std::uint8_t code) {
    link.Deliver(FakeLink::Response(code, {0x00, 0x01}));
    host.Pump();
  }
  std::vector<std::string> Boxes() const { return host.MessageBoxTexts(); }

  // A chain of two reads that notes its ends in the journal.
  Chain TwoReads() {
    // Both steps await code+1, so the answers are 0x23 and 0x53.
    Chain chain;
    for (const std::uint8_t code : {std::uint8_t{0x22}, std::uint8_t{0x52}}) {
      ChainStep step;
      step.request = code;
      step.response = static_cast<std::uint8_t>(code + 1);
      step.successText = code == 0x22 ? "公共参数读取成功!" : "身份信息读取成功!";
      chain.steps.push_back(std::move(step));
    }
    chain.onDone = [this] { journal.push_back("done"); };
    chain.onFailed = [this] { journal.push_back("failed"); };
    chain.onEnd = [this](const ChainEnd& end) { journal.push_back("end " + end.status); };
    return chain;
  }

  ui::HeadlessHost host;
  FakeLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
  testing::ExchangeTestPage page{state};
  std::vector<std::string> journal;
};

// Each request first clears the status ("status " with empty text). The first step's success line
// is only logged. At the end the status shows the last success text without "!", and onEnd
// receives that text before onDone runs.
TEST_F(CommandExchangeTest, StatusIsClearedForEachRequestAndNamesTheOutcomeBeforeThePagesEnd) {
  ASSERT_TRUE(page.exchange.Run(TwoReads()));
  Answer(0x23);
  Answer(0x53);
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "status ", "log 34\r\n\r\n发送信息(2026-12-15 09:30:00)\r\n96 03 80 22 37 ",
                         "log 35\r\n\r\n接收信息(2026-12-15 09:30:00)\r\n96 05 80 23 00 01 31 ",
                         "log 35\r\n公共参数读取成功!", "status ",
                         "log 82\r\n\r\n发送信息(2026-12-15 09:30:00)\r\n96 03 80 52 47 ",
                         "log 83\r\n\r\n接收信息(2026-12-15 09:30:00)\r\n96 05 80 53 00 01 41 ",
                         "log 83\r\n身份信息读取成功!", "status 身份信息读取成功", "end 身份信息读取成功", "done"}));
  EXPECT_TRUE(Boxes().empty());
}

// For each way of failing, the order is onFailed, then status 操作失败, then onEnd with that status,
// and exactly one notice captioned 提示.
TEST_F(CommandExchangeTest, AFailedChainRunsThePagesCleanUpThenStatusThenTheNotice) {
  struct Case {
    const char* name;
    std::function<void(CommandExchangeTest&)> fail;
    const char* notice;
  };
  const std::vector<Case> cases = {
      {"time-out", [](CommandExchangeTest& t) { t.host.Advance(kResponseTimeoutMs); }, kOperationFailedText},
      {"port closed", [](CommandExchangeTest& t) { t.state.ClosePort(); }, kPortClosedDuringText},
      {"refused", [](CommandExchangeTest& t) { t.page.exchange.Fail("数据不对"); }, "数据不对"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The port-closed case leaves the session closed, so later cases reopen it before running.
    if (!session.IsOpen()) session.Open(1, 9600);
    journal.clear();
    host.ClearMessageBoxes();
    ASSERT_TRUE(page.exchange.Run(TwoReads()));
    // Clearing after Run drops the first request's status and send entries, so only the failure's
    // entries are compared.
    journal.clear();
    c.fail(*this);
    ASSERT_EQ(Boxes(), std::vector<std::string>{c.notice});
    EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
    EXPECT_EQ(journal, (std::vector<std::string>{"failed", "status 操作失败", "end 操作失败"}));
    EXPECT_FALSE(page.exchange.Busy());
  }
}

TEST_F(CommandExchangeTest, AClosedPortIsSaidOnceAndNothingIsSentOrLogged) {
  state.ClosePort();
  journal.clear();
  EXPECT_FALSE(page.exchange.Run(TwoReads()));
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"串口未打开，请先打开串口"});
  EXPECT_EQ(journal, std::vector<std::string>{"status 串口未打开"});
  host.Advance(5000);
  EXPECT_EQ(Boxes().size(), 1u);
  // The chain never started, so the test page's cleanups counter stays 0.
  EXPECT_EQ(page.cleanups, 0);
}

TEST_F(CommandExchangeTest, ASecondChainIsRefusedWhileOneRunsWithoutAWord) {
  ASSERT_TRUE(page.exchange.Run(TwoReads()));
  EXPECT_FALSE(page.exchange.Run(TwoReads()));
  EXPECT_EQ(link.writes.size(), 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CommandExchangeTest, ARequestWithoutAnswerIsLoggedWithItsCodeAndWrittenOnly) {
  page.exchange.SendWithoutAnswer(0x97, Bytes{0x00, 0x01, 0x00, 0x00});
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0], ShortFrame::Build(0x97, Bytes{0x00, 0x01, 0x00, 0x00}));
  ASSERT_EQ(journal.size(), 1u);
  // rfind at position 0 checks the prefix; 151 is 0x97 written in decimal.
  EXPECT_EQ(journal[0].rfind("log 151\r\n\r\n发送信息", 0), 0u);
  EXPECT_FALSE(page.exchange.Busy());
}

}  // namespace
}  // namespace trainradio
