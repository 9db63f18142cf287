/*
 * Tests PosixSerialPort against a pseudo-terminal whose master side plays the radio, while
 * ScriptedSysCalls injects faults into calls on the device. The fixture opens the port, sets it up
 * and sets the line to 9600 baud before each test, in that order. The tests check that writes
 * deliver every byte through EINTR, EAGAIN and short writes, that failures report a status, the
 * bytes already handed over and the device path, and how Wake and CancelWaits end waits. They also
 * cover the raw 8N1 line settings, how refusals at open are classified without leaving descriptors
 * open, and that a closed port fails each operation.
 */
#include "link/posix_serial_port.h"

#include <gtest/gtest.h>

#include <string>

#include "link/link_test_support.h"

namespace trainradio {
namespace {

using namespace std::chrono_literals;
using test::PtyPair;
using test::ScriptedSysCalls;
using WriteStep = ScriptedSysCalls::WriteStep;

// Byte i is i*7+1 truncated to 8 bits, e.g. 1, 8, 15, 22, so within these short lengths a lost,
// repeated or reordered byte changes what the radio side receives.
Bytes Pattern(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// port_ is built from sys_, which as the earlier member is constructed before it and destroyed
// after it.
class PosixSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    ASSERT_TRUE(port_.Open(pty_.Path()).Ok());
    ASSERT_TRUE(port_.Setup(PortSetup{}).Ok());
    ASSERT_TRUE(port_.SetLine(9600).Ok());
  }

  PtyPair pty_;
  ScriptedSysCalls sys_;
  PosixSerialPort port_{sys_};
};

// Interrupted, short and would-block writes are the driver's normal answers;
// every byte must still arrive, once and in order.
TEST_F(PosixSerialPortTest, WriteHandsOverEveryByteDespiteInterruptionsAndShortWrites) {
  const struct {
    const char* name;
    std::deque<WriteStep> script;
  } cases[] = {
      {"EINTR", {WriteStep::kEintr}},
      {"short write", {WriteStep::kShort3}},
      {"EAGAIN", {WriteStep::kEagain}},
      {"mixed", {WriteStep::kEintr, WriteStep::kShort3, WriteStep::kEagain, WriteStep::kShort3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One script step is consumed per write to the device; once the script is empty, writes go to
    // the real call.
    sys_.writeScript = c.script;
    const Bytes bytes = Pattern(20);
    const PortResult result = port_.Write(bytes.data(), bytes.size());
    EXPECT_TRUE(result.Ok()) << result.text;
    EXPECT_EQ(result.count, bytes.size());
    // Asking for one byte more than was sent lets a duplicated byte show up within the 300 ms
    // window instead of being cut off.
    EXPECT_EQ(pty_.Receive(bytes.size() + 1, 300ms), bytes);
  }
}

TEST_F(PosixSerialPortTest, WriteResumesAfterShortWriteFromTheRightOffset) {
  sys_.writeScript = {WriteStep::kShort3};
  // Cleared so that only this write's calls are recorded.
  sys_.writeSizes.clear();
  const Bytes bytes = Pattern(10);
  ASSERT_EQ(port_.Write(bytes.data(), bytes.size()).count, 10u);
  // Traced: the first call asks for 10, the scripted short write hands over 3, so the retry must
  // ask for the remaining 7.
  EXPECT_EQ(sys_.writeSizes, (std::vector<std::size_t>{10, 7}));
}

TEST_F(PosixSerialPortTest, WriteReportsFailuresWithTheBytesAlreadyHandedOver) {
  const struct {
    const char* name;
    std::deque<WriteStep> script;
    bool pollOutTimesOut;
    PortStatus status;
    std::size_t count;
  } cases[] = {
      {"hang-up", {WriteStep::kEio}, false, PortStatus::kHungUp, 0},
      {"hang-up after a short write", {WriteStep::kShort3, WriteStep::kEio}, false,
       PortStatus::kHungUp, 3},
      // A queue that never drains must end the write, not loop on it.
      {"queue full past the time-out", {WriteStep::kShort3, WriteStep::kEagain}, true,
       PortStatus::kTimedOut, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sys_.writeScript = c.script;
    // With this set, every POLLOUT wait on the device returns 0 at once, as if its time ran out.
    sys_.pollOutTimesOut = c.pollOutTimesOut;
    const Bytes bytes = Pattern(8);
    const PortResult result = port_.Write(bytes.data(), bytes.size());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.count, c.count);
    // The failure text must name the device path.
    EXPECT_NE(result.text.find(pty_.Path()), std::string::npos) << result.text;
    // Drains whatever reached the radio side so the next case starts from an empty queue.
    pty_.Receive(64, 100ms);
  }
}

// After CancelWaits even a forever wait and a ten-second pause must return kCancelled at once.
TEST_F(PosixSerialPortTest, CancelEndsWaitsAndPausesUntilClosed) {
  port_.CancelWaits();
  EXPECT_EQ(port_.WaitReadable(SerialPort::kForever).status, PortStatus::kCancelled);
  EXPECT_EQ(port_.Pause(std::chrono::milliseconds(10'000)).status, PortStatus::kCancelled);

  // A reopened port starts without the old cancel.
  ASSERT_TRUE(port_.Open(pty_.Path()).Ok());
  EXPECT_EQ(port_.Pause(1ms).status, PortStatus::kTimedOut);
}

// A wake ends one wait (the waiter then looks at its clock); a cancel ends all.
TEST_F(PosixSerialPortTest, WakeEndsOneWaitCancelEndsEvery) {
  // A single Wake ends one forever wait with kTimedOut; the next wait needs real input before it
  // reports kOk.
  port_.Wake();
  EXPECT_EQ(port_.WaitReadable(SerialPort::kForever).status, PortStatus::kTimedOut);
  ASSERT_TRUE(pty_.Send({1}));
  EXPECT_EQ(port_.WaitReadable(SerialPort::kForever).status, PortStatus::kOk);

  // With a wake and a cancel both pending the cancel wins, and it stays in force for later waits.
  port_.Wake();
  port_.CancelWaits();
  EXPECT_EQ(port_.WaitReadable(SerialPort::kForever).status, PortStatus::kCancelled);
  EXPECT_EQ(port_.WaitReadable(SerialPort::kForever).status, PortStatus::kCancelled);
}

TEST_F(PosixSerialPortTest, ReaderSideSurvivesInterruptedCalls) {
  // The first two two-descriptor polls and the first two device reads fail with EINTR; the port
  // must retry them and still return the sent data.
  sys_.pollEintrs = 2;
  sys_.readEintrs = 2;
  ASSERT_TRUE(pty_.Send({1, 2, 3}));
  EXPECT_TRUE(port_.WaitReadable(2000ms).Ok());
  std::uint8_t buffer[8] = {};
  const PortResult read = port_.Read(buffer, sizeof buffer);
  ASSERT_TRUE(read.Ok()) << read.text;
  // A read may return fewer than the three bytes sent, so only the first byte is checked.
  EXPECT_GE(read.count, 1u);
  EXPECT_EQ(buffer[0], 1);
}

TEST_F(PosixSerialPortTest, LineIsRaw8N1AtTheChosenBaudRate) {
  const struct {
    std::uint32_t baud;
    speed_t speed;
  } cases[] = {{9600, B9600}, {19200, B19200}, {115200, B115200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    ASSERT_TRUE(port_.SetLine(c.baud).Ok());
    termios t{};
    // Settings are read back through the test's own descriptor of the device side, not through the
    // port.
    ASSERT_EQ(::tcgetattr(pty_.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // VMIN and VTIME of 0 make a read return at once with whatever is queued.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
  // A rate outside the supported set fails, and the text names the requested rate.
  const PortResult odd = port_.SetLine(12345);
  EXPECT_EQ(odd.status, PortStatus::kFailed);
  EXPECT_NE(odd.text.find("12345"), std::string::npos);
}

// Every refusal of the device becomes the reason the port dialog shows, names
// the device, and leaves nothing open behind it.
TEST(PosixSerialPortOpenTest, ClassifiesRefusals) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const struct {
    const char* name;
    int openErrno, tcGetAttrErrno, flockErrno;
    OpenFailure failure;
    const char* textPart;
  } cases[] = {
      {"absent", ENOENT, 0, 0, OpenFailure::kNoDevice, "不存在"},
      {"no such unit", ENXIO, 0, 0, OpenFailure::kNoDevice, "不存在"},
      {"exclusive elsewhere", EBUSY, 0, 0, OpenFailure::kBusy, "占用"},
      {"no access", EACCES, 0, 0, OpenFailure::kNoPermission, "usermod -aG dialout"},
      {"not permitted", EPERM, 0, 0, OpenFailure::kNoPermission, "PL2303 USB 串口适配器：安装 trainradio 软件包"},
      {"other", EMFILE, 0, 0, OpenFailure::kOther, "失败"},
      {"not a tty", 0, ENOTTY, 0, OpenFailure::kNotATerminal, "不是串口设备"},
      {"locked by another program", 0, 0, EWOULDBLOCK, OpenFailure::kBusy, "占用"},
  };
  // A fresh ScriptedSysCalls per case keeps the descriptor count from zero; in the tcgetattr and
  // flock cases the real open has already succeeded, so the port must close that descriptor for
  // the count to end at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSysCalls sys;
    sys.openErrno = c.openErrno;
    sys.tcGetAttrErrno = c.tcGetAttrErrno;
    sys.flockErrno = c.flockErrno;
    PosixSerialPort port(sys);
    const OpenResult result = port.Open(pty.Path());
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_NE(result.text.find(pty.Path()), std::string::npos) << result.text;
    EXPECT_NE(result.text.find(c.textPart), std::string::npos) << result.text;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(sys.OpenDescriptors(), 0u);
  }
}

TEST(PosixSerialPortOpenTest, OpenHoldsTheDeviceForItselfUntilClosed) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  PosixSerialPort first;
  PosixSerialPort second;
  ASSERT_TRUE(first.Open(pty.Path()).Ok());
  // While first holds the device, a second open is refused as busy; it succeeds only after first
  // closes.
  const OpenResult refused = second.Open(pty.Path());
  EXPECT_EQ(refused.failure, OpenFailure::kBusy) << refused.text;
  first.Close();
  EXPECT_TRUE(second.Open(pty.Path()).Ok());
}

TEST(PosixSerialPortOpenTest, OperationsOnAClosedPortFailWithoutTouchingTheSystem) {
  ScriptedSysCalls sys;
  PosixSerialPort port(sys);
  std::uint8_t byte = 0;
  EXPECT_EQ(port.Queued().status, PortStatus::kFailed);
  EXPECT_EQ(port.Read(&byte, 1).status, PortStatus::kFailed);
  EXPECT_EQ(port.Write(&byte, 1).status, PortStatus::kFailed);
  EXPECT_EQ(port.WaitReadable(10ms).status, PortStatus::kFailed);
  // CancelWaits and Close on a never-opened port must return without leaving any descriptor open.
  port.CancelWaits();
  port.Close();
  EXPECT_EQ(sys.OpenDescriptors(), 0u);
}

}  // namespace
}  // namespace trainradio
