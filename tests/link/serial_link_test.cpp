#include "link/serial_link.h"

#include <gtest/gtest.h>
#include <time.h>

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
constexpr NotifyTarget kWindow = 77;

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

double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A link whose port 3 is the device side of a pseudo-terminal; the test is the radio.
class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.Ok()); }

  std::unique_ptr<SerialLink> MakeLink(const std::string& path, SysCalls& sys = SysCalls::Real()) {
    PortMapping mapping;
    EXPECT_TRUE(mapping.SetOverride(kPort, path));
    auto link = std::make_unique<SerialLink>(
        mapping, [this](std::chrono::milliseconds pause) { pauses_.push_back(pause); }, sys);
    link->SetFrameSink(recorder_.Sink());
    link->SetLostCallback(recorder_.Lost());
    link->SetNotifyWindow(kWindow);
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

  PtyPair pty_;
  Recorder recorder_;
  std::vector<std::chrono::milliseconds> pauses_;
  ScriptedSysCalls sys_;  // outlives link_, which calls it
  std::unique_ptr<SerialLink> link_;
};

struct CuttingCase {
  const char* name;
  Bytes sent;
  std::vector<Bytes> frames;
};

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
    EXPECT_EQ(frames[i].target, kWindow);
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

TEST_F(SerialLinkTest, FramesThatArriveTogetherArePostedAtLeast50msApart) {
  OpenLink();
  ASSERT_TRUE(pty_.Send(Concat({kFrameA, kFrameB, kFrameA})));
  ASSERT_TRUE(recorder_.WaitForFrames(3));
  const auto frames = recorder_.Frames();
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].at - frames[i - 1].at, 50ms) << "frame " << i;
  }
}

TEST_F(SerialLinkTest, TailThatComesTooLateIsZeroAndHuntedAsNoise) {
  OpenLink();
  // Eight bytes after the header: the read gives up after eight 10 ms looks.
  const Bytes header = {0x96, 0x0A, 0x80, 0x21};
  const Bytes tail = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  ASSERT_TRUE(pty_.Send(header));
  // Well past the 80 ms the read may wait: the tail is late on purpose.
  std::this_thread::sleep_for(250ms);
  ASSERT_TRUE(pty_.Send(tail));
  ExpectSentinelAsFrame(2);
  EXPECT_EQ(recorder_.Frames()[0].frame.data, SlotOf(header).data);
}

TEST_F(SerialLinkTest, NotifyTargetIsReadForEachFrame) {
  OpenLink();
  ASSERT_TRUE(pty_.Send(kFrameA));
  ASSERT_TRUE(recorder_.WaitForFrames(1));
  link_->SetNotifyWindow(99);
  ASSERT_TRUE(pty_.Send(kFrameB));
  ASSERT_TRUE(recorder_.WaitForFrames(2));
  EXPECT_EQ(recorder_.Frames()[0].target, kWindow);
  EXPECT_EQ(recorder_.Frames()[1].target, 99u);
}

TEST_F(SerialLinkTest, WriteSendsBytesExactlyThenPauses50ms) {
  OpenLink();
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(link_->Write(all.data(), all.size()), all.size());
  EXPECT_EQ(pty_.Receive(all.size() + 1, 200ms), all);
  EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{50ms}));
}

TEST_F(SerialLinkTest, WriteOnClosedPortSendsNothingAndDoesNotPause) {
  link_ = MakeLink(pty_.Path());
  const Bytes bytes = kFrameA;
  EXPECT_EQ(link_->Write(bytes.data(), bytes.size()), 0u);

  ASSERT_TRUE(link_->Open(kPort, 9600));
  link_->Close();
  EXPECT_FALSE(link_->IsOpen());
  EXPECT_EQ(link_->Write(bytes.data(), bytes.size()), 0u);
  EXPECT_TRUE(pauses_.empty());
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
  SerialLink link(mapping, [](std::chrono::milliseconds) {});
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

TEST_F(SerialLinkTest, CloseInTheMiddleOfAFrameEndsTheReaderPromptly) {
  OpenLink();
  // A 506-byte frame whose payload never comes: the read would look for 5 s.
  const int looksBefore = sys_.fionreadCalls.load();
  ASSERT_TRUE(pty_.Send({0xEA, 0xFA, 0x01, 0x21}));
  const auto waitUntil = Clock::now() + 3s;
  while (sys_.fionreadCalls.load() < looksBefore + 10 && Clock::now() < waitUntil) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(sys_.fionreadCalls.load(), looksBefore + 10) << "the reader never started the frame";

  const auto start = Clock::now();
  link_->Close();
  const auto took = Clock::now() - start;
  EXPECT_LT(took, 250ms);
  EXPECT_FALSE(link_->IsOpen());
  EXPECT_TRUE(recorder_.Frames().empty());
  EXPECT_EQ(sys_.OpenDescriptors(), 0u);
  std::printf("close in mid-frame took %.2f ms\n",
              std::chrono::duration<double, std::milli>(took).count());
}

TEST_F(SerialLinkTest, IdleReaderUsesNoProcessor) {
  OpenLink();
  const double before = ProcessCpuMs();
  std::this_thread::sleep_for(300ms);  // measuring idle behaviour over time
  const double used = ProcessCpuMs() - before;
  EXPECT_LT(used, 30.0);
  std::printf("idle reader: %.2f ms CPU in 300 ms\n", used);
}

TEST_F(SerialLinkTest, HangUpEndsTheReaderAndReportsThePortLost) {
  OpenLink();
  const double before = ProcessCpuMs();
  pty_.CloseMaster();
  std::this_thread::sleep_for(300ms);  // a reader spinning on the hang-up would burn this time
  const double used = ProcessCpuMs() - before;
  EXPECT_LT(used, 30.0);
  std::printf("after hang-up: %.2f ms CPU in 300 ms\n", used);

  ASSERT_TRUE(recorder_.WaitForLost());
  EXPECT_NE(recorder_.LostReasons()[0].find(pty_.Path()), std::string::npos);
  EXPECT_FALSE(link_->IsOpen());

  const Bytes bytes = kFrameA;
  EXPECT_EQ(link_->Write(bytes.data(), bytes.size()), 0u);
  EXPECT_TRUE(pauses_.empty());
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
  link_->SetFrameSink([&](NotifyTarget, const ReceivedFrame&) {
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
