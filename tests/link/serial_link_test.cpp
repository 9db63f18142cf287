#include "link/serial_link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/link_test_support.h"

namespace trainradio {
namespace {

using namespace std::chrono_literals;
using test::Clock;
using test::Concat;
using test::PtyPair;
using test::Recorder;
using test::ScriptedSysCalls;
using test::SlotOf;

constexpr std::uint32_t kPort = 3;

const Bytes kFrameA = {0x96, 0x03, 0x80, 0x21, 0x34};
const Bytes kFrameB = {0x96, 0x04, 0x80, 0x42, 0x07, 0x57};
// Closes every case, so that anything posted by mistake shows up before it.
const Bytes kSentinel = {0x96, 0x03, 0x80, 0x7E, 0x96 ^ 0x03 ^ 0x80 ^ 0x7E};

Bytes LongFrame506() {
  Bytes frame = {0xEA, 0xFA, 0x01, 0x21};
  for (int i = 0; i < 506; ++i) frame.push_back(static_cast<std::uint8_t>(i));
  frame.push_back(LongFrame::Check(ByteView(frame).subspan(1)));
  return frame;
}

// Bytes a cooked terminal would eat or change: CR, LF, ^C, XON, XOFF, DEL, ^D, ^Z.
Bytes ControlCharacterFrame() {
  Bytes frame = {0x96, 0x0C, 0x80, 0x42, 0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0x04, 0x1A, 0x00};
  frame.push_back(ShortFrame::Check(frame));
  return frame;
}

// A link whose port 3 is the device side of a pseudo-terminal; the test is the
// radio. The link runs on a clock that moves only when the test moves it.
class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.Ok()); }

  std::unique_ptr<SerialLink> MakeLink(const std::string& path, SysCalls& sys = SysCalls::Real()) {
    PortMapping mapping;
    EXPECT_TRUE(mapping.SetOverride(kPort, path));
    auto link = std::make_unique<SerialLink>(mapping, clock_, sys);
    link->SetFrameSink(recorder_.Sink());
    link->SetLostCallback(recorder_.Lost());
    return link;
  }

  void OpenLink() {
    link_ = MakeLink(pty_.Path(), sys_);
    ASSERT_TRUE(link_->Open(kPort, 9600)) << link_->LastFailureText();
    ASSERT_TRUE(link_->IsOpen());
  }

  // Sends the sentinel and waits for it as frame number `count`.
  void ExpectSentinelAsFrame(std::size_t count) {
    ASSERT_TRUE(pty_.Send(kSentinel));
    ASSERT_TRUE(recorder_.WaitForFrames(count));
    const auto frames = recorder_.Frames();
    ASSERT_EQ(frames.size(), count);
    EXPECT_EQ(frames.back().frame.data, SlotOf(kSentinel).data);
  }

  // Waits (bounded) until the reader has begun more waits for a deadline than
  // `before`: then it has taken in every byte and every move of the clock so far.
  void AwaitReaderWaitingBeyond(int before) {
    const auto until = Clock::now() + 3s;
    while (clock_->BoundedWaits() <= before && Clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_GT(clock_->BoundedWaits(), before) << "the reader never began to wait for the rest";
  }

  PtyPair pty_;
  Recorder recorder_;
  std::shared_ptr<ManualLinkClock> clock_ = std::make_shared<ManualLinkClock>();
  ScriptedSysCalls sys_;  // outlives link_, which calls it
  std::unique_ptr<SerialLink> link_;
};

struct CuttingCase {
  const char* name;
  Bytes sent;
  std::vector<Bytes> frames;
};
void PrintTo(const CuttingCase& c, std::ostream* os) { *os << c.name; }

class SerialLinkCuttingTest : public SerialLinkTest,
                              public ::testing::WithParamInterface<CuttingCase> {};

TEST_P(SerialLinkCuttingTest, PostsEachFrameWholeInOrder) {
  OpenLink();
  ASSERT_TRUE(pty_.Send(GetParam().sent));
  const auto& expected = GetParam().frames;
  ExpectSentinelAsFrame(expected.size() + 1);
  const auto frames = recorder_.Frames();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].frame.data, SlotOf(expected[i]).data);
    EXPECT_EQ(frames[i].frame.port, kPort);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SerialLinkCuttingTest,
    ::testing::Values(
        CuttingCase{"NoiseBeforeFrame", Concat({{0x00, 0x11, 0xFF, 0x55, 0x7F}, kFrameA}),
                    {kFrameA}},
        CuttingCase{"TwoFramesBackToBack", Concat({kFrameA, kFrameB}), {kFrameA, kFrameB}},
        CuttingCase{"ControlCharactersPassRaw", ControlCharacterFrame(),
                    {ControlCharacterFrame()}},
        CuttingCase{"LongHeaderAbove506Dropped",
                    Concat({{0xEA, 0xFB, 0x01, 0x21, 0x01, 0x02, 0x03}, kFrameA}), {kFrameA}},
        CuttingCase{"Long506ReadWhole", LongFrame506(), {LongFrame506()}},
        CuttingCase{"LongWithoutCheckByte",
                    Concat({{0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, kFrameA}),
                    {{0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, kFrameA}},
        CuttingCase{"LongEC", {0xEC, 0x02, 0x00, 0x21, 0x34, 0x56, 0xAD},
                    {{0xEC, 0x02, 0x00, 0x21, 0x34, 0x56, 0xAD}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SerialLinkTest, Frame506IsPostedAs511Bytes) {
  OpenLink();
  const Bytes frame = LongFrame506();
  ASSERT_EQ(frame.size(), 511u);
  ASSERT_TRUE(pty_.Send(frame));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  const auto data = recorder_.Frames()[0].frame.data;
  EXPECT_TRUE(VerifyFrame(data, WholeFrameLength(data)));
  EXPECT_EQ(WholeFrameLength(data), 511u);
}

// More frames than the old ring had slots, sent in one go: every one is
// posted, in order, while the link's clock stands still.
TEST_F(SerialLinkTest, QueuedFramesArePostedAtOnceInOrder) {
  OpenLink();
  const LinkClock::TimePoint start = clock_->Now();
  constexpr std::size_t kFrames = 150;
  Bytes burst;
  for (std::size_t i = 0; i < kFrames; ++i) {
    const Bytes frame = ShortFrame::Build(0x21, Bytes{static_cast<std::uint8_t>(i)});
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(pty_.Send(burst));
  ASSERT_TRUE(recorder_.WaitForFrames(kFrames));
  const auto frames = recorder_.Frames();
  ASSERT_EQ(frames.size(), kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) {
    EXPECT_EQ(frames[i].frame.data[frame::kOffsetPayload], i) << "frame " << i;
  }
  EXPECT_EQ(clock_->Now(), start);
}

struct LateCase {
  const char* name;
  Bytes sent;
  // The reader's waits, in order: for the header after the start byte, then
  // for the rest the header announces; 10 ms per byte.
  std::vector<std::chrono::milliseconds> waits;
  Bytes posted;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class SerialLinkLateBytesTest : public SerialLinkTest,
                                public ::testing::WithParamInterface<LateCase> {};

// Bytes that have not come when the reader's wait ends stay 0x00: the frame is
// posted at that moment, not a moment sooner, and what comes later is hunted
// through as noise.
TEST_P(SerialLinkLateBytesTest, FrameIsPostedWithZerosWhenItsWaitEnds) {
  const LateCase& c = GetParam();
  OpenLink();
  ASSERT_TRUE(pty_.Send(c.sent));
  int seen = 0;
  for (const auto wait : c.waits) {
    AwaitReaderWaitingBeyond(seen);
    seen = clock_->BoundedWaits();
    clock_->Advance(wait - 1ms);
    AwaitReaderWaitingBeyond(seen);
    EXPECT_TRUE(recorder_.Frames().empty()) << "posted before its wait of " << wait.count() << " ms ended";
    seen = clock_->BoundedWaits();
    clock_->Advance(1ms);
  }
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  EXPECT_EQ(recorder_.Frames()[0].frame.data, SlotOf(c.posted).data);
  // The late tail holds no start byte: only the sentinel comes after.
  ASSERT_TRUE(pty_.Send({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
  ExpectSentinelAsFrame(2);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SerialLinkLateBytesTest,
    ::testing::Values(
        LateCase{"TailLate", {0x96, 0x0A, 0x80, 0x21}, {80ms}, {0x96, 0x0A, 0x80, 0x21}},
        LateCase{"PartOfTheTailLate", {0x96, 0x0A, 0x80, 0x21, 0x31, 0x32}, {80ms},
                 {0x96, 0x0A, 0x80, 0x21, 0x31, 0x32}},
        LateCase{"HeaderLate", {0x96}, {30ms}, {0x96}},
        // L = 1 from the header that came in time: one payload byte and the check.
        LateCase{"LongHeaderLate", {0xEA, 0x01}, {30ms, 20ms}, {0xEA, 0x01}}),
    [](const auto& param) { return std::string(param.param.name); });

// A reader held up past its wait (a loaded machine) still takes the bytes that
// came in time instead of posting the frame with zeros.
TEST_F(SerialLinkTest, AReaderHeldUpPastItsWaitTakesWhatCameMeanwhile) {
  const Bytes frame = {0x96, 0x0A, 0x80, 0x21, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x0D};
  OpenLink();
  ASSERT_TRUE(pty_.Send(Bytes(frame.begin(), frame.begin() + 6)));
  AwaitReaderWaitingBeyond(0);  // the header is in, the wait for the rest has begun
  sys_.AfterNextDeviceRead([&] {
    pty_.Send(Bytes(frame.begin() + 8, frame.end()));
    clock_->Advance(200ms);
  });
  ASSERT_TRUE(pty_.Send(Bytes(frame.begin() + 6, frame.begin() + 8)));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  EXPECT_EQ(recorder_.Frames()[0].frame.data, SlotOf(frame).data);
}

// The pause after a write is the line's (the radio session keeps it), not the
// writing thread's.
TEST_F(SerialLinkTest, WriteSendsBytesExactlyAndReturnsAtOnce) {
  OpenLink();
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const auto before = clock_->Now();
  EXPECT_EQ(link_->Write(all.data(), all.size()), all.size());
  EXPECT_EQ(pty_.Receive(all.size() + 1, 200ms), all);
  EXPECT_EQ(clock_->Now(), before);
}

// What the peer sent before a write lies below the write's mark, whether the
// reader had taken it or it still waited unread in the device; what it sends
// after the write lies at or above it. Positions count every byte, noise too.
TEST_F(SerialLinkTest, FramesReceivedBeforeAWriteLieBelowItsMark) {
  OpenLink();
  const Bytes noise = {0x00, 0x11};
  ASSERT_TRUE(pty_.Send(Concat({noise, kFrameA})));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  sys_.holdDeviceReads = true;
  ASSERT_TRUE(pty_.Send(kFrameB));
  ASSERT_TRUE(pty_.WaitUntilQueued(static_cast<int>(kFrameB.size())));
  const Bytes request = {0x96, 0x05, 0x80, 0x7A, 0x00, 0x00, 0x69};
  const ReceivePosition mark = link_->MarkBeforeWrite();
  ASSERT_EQ(link_->Write(request.data(), request.size()), request.size());
  sys_.holdDeviceReads = false;
  ASSERT_TRUE(recorder_.WaitForFrames(2));
  ASSERT_TRUE(pty_.Send(kSentinel));
  ASSERT_TRUE(recorder_.WaitForFrames(3));

  const auto frames = recorder_.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].frame.data, SlotOf(kFrameB).data);
  EXPECT_EQ(frames[0].frame.position, noise.size());
  EXPECT_EQ(frames[1].frame.position, noise.size() + kFrameA.size());
  EXPECT_EQ(mark, noise.size() + kFrameA.size() + kFrameB.size());
  EXPECT_EQ(frames[2].frame.position, mark);
}

TEST_F(SerialLinkTest, WriteOnClosedPortSendsNothing) {
  link_ = MakeLink(pty_.Path());
  const Bytes bytes = kFrameA;
  EXPECT_EQ(link_->Write(bytes.data(), bytes.size()), 0u);

  ASSERT_TRUE(link_->Open(kPort, 9600));
  link_->Close();
  EXPECT_FALSE(link_->IsOpen());
  EXPECT_EQ(link_->Write(bytes.data(), bytes.size()), 0u);
  EXPECT_TRUE(pty_.Receive(1, 100ms).empty());
}

TEST_F(SerialLinkTest, PortNumberOutOfRangeChangesNothing) {
  for (const std::uint32_t bad : {0u, 1025u}) {
    SCOPED_TRACE(bad);
    link_ = MakeLink(pty_.Path());
    EXPECT_FALSE(link_->Open(bad, 9600));
    EXPECT_EQ(link_->LastFailure(), OpenFailure::kBadPortNumber);
    EXPECT_FALSE(link_->IsOpen());

    // An open port stays open and keeps receiving.
    ASSERT_TRUE(link_->Open(kPort, 9600));
    EXPECT_FALSE(link_->Open(bad, 9600));
    EXPECT_TRUE(link_->IsOpen());
    const std::size_t before = recorder_.Frames().size();
    ASSERT_TRUE(pty_.Send(kFrameA));
    EXPECT_TRUE(recorder_.WaitForFrames(before + 1));
    link_.reset();
  }
}

TEST_F(SerialLinkTest, OpenFailuresLeaveThePortClosedAndNameTheDevice) {
  const std::string file = std::string(TRAINRADIO_BINARY_DIR) + "/link_test_regular_file";
  std::ofstream(file) << "not a tty";
  const struct {
    const char* name;
    std::string path;
    OpenFailure failure;
  } cases[] = {
      {"missing", "/nonexistent/ttyUSB9", OpenFailure::kNoDevice},
      {"regular file", file, OpenFailure::kNotATerminal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = MakeLink(c.path);
    EXPECT_FALSE(link->Open(kPort, 9600));
    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->LastFailure(), c.failure);
    EXPECT_NE(link->LastFailureText().find(c.path), std::string::npos) << link->LastFailureText();
    EXPECT_EQ(link->DevicePath(kPort), c.path);
  }
  std::remove(file.c_str());
}

TEST_F(SerialLinkTest, SecondLinkOnTheSameDeviceIsBusyUntilTheFirstCloses) {
  OpenLink();
  auto second = MakeLink(pty_.Path());
  EXPECT_FALSE(second->Open(kPort, 9600));
  EXPECT_EQ(second->LastFailure(), OpenFailure::kBusy);
  EXPECT_NE(second->LastFailureText().find(pty_.Path()), std::string::npos);
  EXPECT_FALSE(second->IsOpen());
  EXPECT_TRUE(link_->IsOpen());

  link_->Close();
  EXPECT_TRUE(second->Open(kPort, 9600)) << second->LastFailureText();
}

TEST_F(SerialLinkTest, OpenOnAnOpenPortReleasesItAndOpensTheNewOne) {
  PtyPair other;
  ASSERT_TRUE(other.Ok());
  PortMapping mapping;
  ASSERT_TRUE(mapping.SetOverride(1, pty_.Path()));
  ASSERT_TRUE(mapping.SetOverride(2, other.Path()));
  SerialLink link(mapping);
  link.SetFrameSink(recorder_.Sink());
  ASSERT_TRUE(link.Open(1, 9600));
  ASSERT_TRUE(link.Open(2, 19200));
  EXPECT_TRUE(link.IsOpen());

  auto third = MakeLink(pty_.Path());
  EXPECT_TRUE(third->Open(kPort, 9600)) << third->LastFailureText();
  third.reset();

  ASSERT_TRUE(other.Send(kFrameA));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  EXPECT_EQ(recorder_.Frames()[0].frame.port, 2u);
}

TEST_F(SerialLinkTest, RefusedLineSettingsFailOpenButKeepThePortAndReader) {
  // Raw already, so the reader can be seen working while our settings are refused.
  termios t{};
  ASSERT_EQ(::tcgetattr(pty_.Slave(), &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(::tcsetattr(pty_.Slave(), TCSANOW, &t), 0);

  sys_.tcSetAttrErrno = EINVAL;
  link_ = MakeLink(pty_.Path(), sys_);
  EXPECT_FALSE(link_->Open(kPort, 9600));
  EXPECT_EQ(link_->LastFailure(), OpenFailure::kSetupFailed);
  EXPECT_NE(link_->LastFailureText().find(pty_.Path()), std::string::npos);
  EXPECT_TRUE(link_->IsOpen());
  ASSERT_TRUE(pty_.Send(kFrameA));
  EXPECT_TRUE(recorder_.WaitForFrames(1));

  sys_.tcSetAttrErrno = 0;
  EXPECT_FALSE(link_->Open(kPort, 12345));
  EXPECT_EQ(link_->LastFailure(), OpenFailure::kSetupFailed);
  EXPECT_TRUE(link_->IsOpen());
  EXPECT_TRUE(link_->Open(kPort, 19200));
  EXPECT_EQ(link_->LastFailure(), OpenFailure::kNone);
}

// The clock never reaches the end of the wait for the 506 payload bytes, so
// Close alone must end the reader.
TEST_F(SerialLinkTest, CloseInTheMiddleOfAFrameEndsTheReader) {
  OpenLink();
  ASSERT_TRUE(pty_.Send({0xEA, 0xFA, 0x01, 0x21}));
  AwaitReaderWaitingBeyond(0);
  link_->Close();
  EXPECT_FALSE(link_->IsOpen());
  EXPECT_TRUE(recorder_.Frames().empty());
  EXPECT_EQ(sys_.OpenDescriptors(), 0u);
}

// Waiting for input, the reader sleeps on the device without a time limit: no
// looks at the queue, no pause after a frame.
TEST_F(SerialLinkTest, IdleReaderWaitsWithoutTimeLimit) {
  OpenLink();
  ASSERT_TRUE(pty_.Send(Concat({kFrameA, kFrameB})));
  ASSERT_TRUE(recorder_.WaitForFrames(2));
  ExpectSentinelAsFrame(3);
  const auto limits = sys_.ReaderWaitLimits();
  ASSERT_FALSE(limits.empty());
  for (const int limit : limits) EXPECT_EQ(limit, -1);
  EXPECT_EQ(clock_->BoundedWaits(), 0);
}

TEST_F(SerialLinkTest, HangUpEndsTheReaderAndReportsThePortLost) {
  OpenLink();
  pty_.CloseMaster();
  ASSERT_TRUE(recorder_.WaitForLost());
  EXPECT_NE(recorder_.LostReasons()[0].find(pty_.Path()), std::string::npos);
  EXPECT_FALSE(link_->IsOpen());

  const Bytes bytes = kFrameA;
  EXPECT_EQ(link_->Write(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(recorder_.LostReasons().size(), 1u);

  link_->Close();
  EXPECT_EQ(sys_.OpenDescriptors(), 0u);
}

TEST_F(SerialLinkTest, InterruptedWaitsAndReadsDoNotLoseFrames) {
  OpenLink();
  sys_.pollEintrs = 3;
  sys_.readEintrs = 3;
  ASSERT_TRUE(pty_.Send(Concat({{0x00, 0x01}, kFrameB})));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  EXPECT_EQ(recorder_.Frames()[0].frame.data, SlotOf(kFrameB).data);
}

TEST_F(SerialLinkTest, FrameSinkThatThrowsDoesNotStopTheReader) {
  OpenLink();
  std::atomic<int> calls{0};
  link_->SetFrameSink([&](const ReceivedFrame&) {
    if (++calls == 1) throw std::runtime_error("handler failed");
  });
  ASSERT_TRUE(pty_.Send(kFrameA));
  const auto until = Clock::now() + 2s;
  while (calls < 1 && Clock::now() < until) std::this_thread::sleep_for(1ms);
  link_->SetFrameSink(recorder_.Sink());
  ASSERT_TRUE(pty_.Send(kFrameB));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  EXPECT_EQ(recorder_.Frames()[0].frame.data, SlotOf(kFrameB).data);
  EXPECT_TRUE(link_->IsOpen());
}

TEST_F(SerialLinkTest, CloseTwiceAndDestroyOpenLinkAreSafe) {
  OpenLink();
  link_->Close();
  link_->Close();
  EXPECT_FALSE(link_->IsOpen());
  ASSERT_TRUE(link_->Open(kPort, 9600));
  link_.reset();  // destruction closes and joins
  auto again = MakeLink(pty_.Path());
  EXPECT_TRUE(again->Open(kPort, 9600)) << again->LastFailureText();
}

}  // namespace
}  // namespace trainradio
