#include "terminal/terminal_frame_router.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

using testing::RecordingDecoder;

class ThrowingDecoder : public TerminalResponseDecoder {
 public:
  explicit ThrowingDecoder(bool badAlloc) : badAlloc_(badAlloc) {}
  void DecodeResponse(const CheckedFrame&) override {
    if (badAlloc_) throw std::bad_alloc();
    throw std::out_of_range("no such control");
  }

 private:
  bool badAlloc_;
};

ui::DialogTemplate Empty() {
  ui::DialogTemplate t;
  t.id = 901;
  t.kind = ui::DialogKind::kChild;
  return t;
}

class RouterTest : public ::testing::Test, public testing::PageFixtureBase {
 protected:
  RouterTest() : window(host, Empty()), exchange(window, state) { window.Create(nullptr); }

  ui::Message FrameMessage(const Bytes& bytes) {
    ReceivedFrame frame;
    std::copy(bytes.begin(), bytes.end(), frame.data.begin());
    ui::Message m;
    m.id = ui::kWmFrameReceived;
    m.payload = frame;
    return m;
  }
  void Route(const Bytes& bytes) { RouteTerminalFrame(exchange, state, FrameMessage(bytes), basic, user); }

  ui::Window window;
  CommandExchange exchange;
  RecordingDecoder basic;
  RecordingDecoder user;
};

TEST_F(RouterTest, ActivePageGetsTheFrame) {
  struct Case {
    TerminalPage active;
    Bytes frame;
    std::size_t basicFrames, userFrames, length;
  };
  const std::vector<Case> cases{
      {TerminalPage::kBasic, {0x96, 0x03, 0x80, 0x21, 0x34}, 1, 0, 5},
      {TerminalPage::kUser, {0x96, 0x03, 0x80, 0x21, 0x34}, 0, 1, 5},
      {TerminalPage::kBasic, {0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, 1, 0, 6},
      {TerminalPage::kUser, {0xEA, 0x01, 0x00, 0x42, 0x07, 0x4A}, 0, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.frame[0]));
    basic.frames.clear();
    user.frames.clear();
    state.ActiveTerminalPage = c.active;
    Route(c.frame);
    ASSERT_EQ(basic.frames.size(), c.basicFrames);
    ASSERT_EQ(user.frames.size(), c.userFrames);
    const CheckedFrame& got = c.basicFrames ? basic.frames[0] : user.frames[0];
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.ComRece[c.length], 0);  // zero behind the frame
  }
}

TEST_F(RouterTest, DroppedFramesReachNoPage) {
  const std::vector<Bytes> frames{
      {0x96, 0x03, 0x80, 0x21, 0x35},              // wrong check
      {0xEC, 0x01, 0x00, 0x42, 0x07, 0x4A},        // never decoded
      {0xEA, 0xFF, 0x01, 0x42},                    // longer than 512 bytes
      {0x55, 0x03, 0x80, 0x21, 0x34},              // no frame at all
  };
  for (const auto& f : frames) Route(f);
  EXPECT_TRUE(basic.frames.empty());
  EXPECT_TRUE(user.frames.empty());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].text.find("96 03 80 21 35 \r\n数据校验不正确!"), std::string::npos);
  EXPECT_EQ(log[0].protocol, 0x21);
  EXPECT_NE(log[1].text.find("ec 01 00 42 07 4a "), std::string::npos);
}

TEST_F(RouterTest, LongFrameWithoutCheckIsLoggedAsItsSixBytes) {
  Route({0xEA, 0x02, 0x00, 0x55, 0x34, 0x56});
  ASSERT_EQ(log.size(), 1u);
  const std::string& text = log[0].text;
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "ea 02 00 55 34 56 ");
}

TEST_F(RouterTest, FailureInTheDecoderIsCaughtAndLogged) {
  for (bool badAlloc : {false, true}) {
    log.clear();
    ThrowingDecoder throwing(badAlloc);
    EXPECT_NO_THROW(RouteTerminalFrame(exchange, state, FrameMessage({0x96, 0x03, 0x80, 0x21, 0x34}), throwing,
                                       user));
    ASSERT_EQ(log.size(), 2u);  // the frame, then the failure
    EXPECT_EQ(log[1].protocol, 0);
    EXPECT_EQ(log[1].text, "\r\n接收数据处理失败!\r\n");
  }
}

TEST_F(RouterTest, FailureInTheLogIsCaughtToo) {
  int calls = 0;
  state.AppendLog = [&](std::uint8_t p, const std::string& t) {
    if (++calls == 1) throw std::runtime_error("log full");
    log.push_back({p, t});
  };
  EXPECT_NO_THROW(Route({0x96, 0x03, 0x80, 0x21, 0x34}));
  EXPECT_TRUE(basic.frames.empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "\r\n接收数据处理失败!\r\n");
}

TEST_F(RouterTest, MessageWithoutAFrameIsIgnored) {
  ui::Message m;
  m.id = ui::kWmFrameReceived;
  m.payload = std::string("not a frame");
  RouteTerminalFrame(exchange, state, m, basic, user);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(basic.frames.empty());
}

}  // namespace
}  // namespace trainradio
