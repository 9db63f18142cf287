#include "exchange/command_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/exchange_test_page.h"
#include "support/fake_link.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

struct LogEntry {
  std::uint8_t protocol = 0;
  std::string text;
};

class CommandExchangeTest : public ::testing::Test {
 protected:
  CommandExchangeTest() {
    state.AppendLog = [this](std::uint8_t protocol, const std::string& text) {
      log.push_back({protocol, text});
    };
    state.SetStatusText = [this](int part, const std::string& text) { status.emplace_back(part, text); };
    page.Create(nullptr);
    page.Show(true);
    link.SetNotifyWindow(page.handle());
  }

  void Deliver(const Bytes& bytes) {
    link.Deliver(bytes);
    host.Pump();
  }

  std::string LastStatus() const { return status.empty() ? std::string("<none>") : status.back().second; }

  ui::HeadlessHost host;
  testing::FakeLink link{host};
  ProgramState state{host, link};
  testing::ExchangeTestPage page{state};
  std::vector<LogEntry> log;
  std::vector<std::pair<int, std::string>> status;
};

TEST_F(CommandExchangeTest, RequestIsBuiltLoggedWithItsCodeAndWritten) {
  status.emplace_back(kStatusOperation, "读取成功");
  page.Request(0x42, Bytes{0x07});

  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0], (Bytes{0x96, 0x04, 0x80, 0x42, 0x07, 0x57}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].protocol, 0x42);
  EXPECT_EQ(log[0].text, "\r\n\r\n发送信息(2026-12-15 09:30:00)\r\n96 04 80 42 07 57 ");
  EXPECT_EQ(status.back(), (std::pair<int, std::string>(kStatusOperation, "")));
  EXPECT_TRUE(page.IsTimerRunning(kResponseTimerId));
  // Bytes a request does not set stay zero.
  EXPECT_EQ(page.exchange.sendData[6], 0);
}

TEST_F(CommandExchangeTest, LongestPayloadKeepsItsCheckByteInTheBuffer) {
  const Bytes payload(252, 0x11);
  page.Request(0x42, payload);

  ASSERT_EQ(link.writes.size(), 1u);
  const Bytes& sent = link.writes[0];
  EXPECT_LE(sent.size(), frame::kSendDataSize);
  EXPECT_EQ(WholeFrameLength(sent), sent.size());
  EXPECT_TRUE(VerifyFrame(sent, sent.size()));
}

TEST_F(CommandExchangeTest, BadCheckIsLoggedNotDecodedAndTheTimerRunsOn) {
  page.Request(0x42, Bytes{0x07});
  host.Advance(500);
  Deliver({0x96, 0x04, 0x80, 0x42, 0x07, 0x58});

  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].protocol, 0x42);
  EXPECT_EQ(log[1].text, "\r\n\r\n接收信息(2026-12-15 09:30:00)\r\n96 04 80 42 07 58 \r\n数据校验不正确!");
  EXPECT_TRUE(page.decoded.empty());

  host.Advance(1499);
  EXPECT_TRUE(host.messageBoxes().empty());
  host.Advance(1);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
}

TEST_F(CommandExchangeTest, GoodResponseIsDecodedAndReportedOnce) {
  page.Request(0x42, Bytes{0x07});
  Deliver(testing::FakeLink::Response(0x42, {0x01, 0x02}));

  ASSERT_EQ(page.decoded.size(), 1u);
  EXPECT_EQ(page.decoded[0].length, 7u);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].protocol, 0x42);
  EXPECT_EQ(log[2].text, "\r\n读取成功!");
  EXPECT_EQ(LastStatus(), "读取成功");
  EXPECT_FALSE(page.IsTimerRunning(kResponseTimerId));
  host.Advance(3000);
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(CommandExchangeTest, LongFramesAreLoggedWithTheirOwnLength) {
  struct Case {
    const char* name;
    Bytes frame;
    std::string loggedBytes;
    bool decoded;
  };
  const std::vector<Case> cases = {
      {"EA without check byte", {0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, "ea 02 00 55 34 56 ", true},
      {"EA with good check", {0xEA, 0x01, 0x00, 0x10, 0xAA, 0xBB}, "ea 01 00 10 aa bb ", true},
      {"EC with good check", {0xEC, 0x01, 0x00, 0x10, 0xAA, 0xBB}, "ec 01 00 10 aa bb ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    page.decoded.clear();
    Deliver(c.frame);
    // A frame that reaches the page unasked is marked after its entry.
    ASSERT_EQ(log.size(), c.decoded ? 2u : 1u);
    EXPECT_EQ(log[0].protocol, c.frame[3]);
    const std::string& text = log[0].text;
    ASSERT_GE(text.size(), c.loggedBytes.size());
    EXPECT_EQ(text.substr(text.size() - c.loggedBytes.size()), c.loggedBytes);
    EXPECT_EQ(text.find("\r\n", text.find(")\r\n") + 3), std::string::npos);
    EXPECT_EQ(page.decoded.size(), c.decoded ? 1u : 0u);
    if (c.decoded) {
      EXPECT_EQ(page.decoded[0].length, c.frame.size());
    }
  }
}

TEST_F(CommandExchangeTest, FramesLongerThan512BytesAreDroppedSilently) {
  // L = 507 gives 512 bytes, the longest frame still checked.
  for (const std::size_t payload : {std::size_t{507}, std::size_t{508}}) {
    SCOPED_TRACE(payload);
    log.clear();
    page.decoded.clear();
    Bytes frame = {0xEA, static_cast<std::uint8_t>(payload & 0xFF), static_cast<std::uint8_t>(payload >> 8), 0x10};
    frame.resize(payload + 4, 0x01);
    frame.push_back(LongFrame::Check(ByteView(frame).subspan(1)));
    Deliver(frame);
    if (payload == 507) {
      EXPECT_EQ(log.size(), 2u);  // the entry and its mark: nobody asked
      EXPECT_EQ(page.decoded.size(), 1u);
    } else {
      EXPECT_TRUE(log.empty());
      EXPECT_TRUE(page.decoded.empty());
    }
  }
}

TEST_F(CommandExchangeTest, UnknownStartByteIsIgnored) {
  Deliver({0x7E, 0x00, 0x80, 0x80});
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(page.decoded.empty());
}

}  // namespace
}  // namespace trainradio
