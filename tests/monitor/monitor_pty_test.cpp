// The monitor sending through the real serial link to a pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "link/serial_link.h"
#include "monitor/monitor_dialog.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using Clock = std::chrono::steady_clock;

// Both ends of a pseudo-terminal; the master plays the radio.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      path_ = name;
      ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& path() const { return path_; }

  // What arrived at the radio's end: `count` bytes, or fewer after 3 s, plus
  // anything that follows within 100 ms.
  Bytes Receive(std::size_t count) {
    Bytes out;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    bool extra = false;
    while (Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 20);
      std::uint8_t buffer[1024];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) out.insert(out.end(), buffer, buffer + n);
      if (out.size() >= count && !extra) {
        extra = true;
        deadline = Clock::now() + std::chrono::milliseconds(100);
      }
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

TEST(MonitorPtyTest, TypedFrameArrivesByteExact) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  ui::HeadlessHost host;
  PortMapping mapping;
  ASSERT_TRUE(mapping.SetOverride(1, pty.path()));
  SerialLink link(mapping);
  testing::TestSession session(host, link);
  ASSERT_TRUE(session.Open(1, 9600)) << link.LastFailureText();
  ProgramState state(host, session);
  MonitorDialog monitor(state);
  monitor.Create(nullptr);

  struct Case {
    std::string text;
    Bytes expected;
  };
  std::string longest;
  Bytes all;
  for (int i = 0; i < 512; ++i) {
    char token[4];
    std::snprintf(token, sizeof token, "%02x ", i & 0xFF);
    longest += token;
    all.push_back(static_cast<std::uint8_t>(i & 0xFF));
  }
  const Case cases[] = {
      {"96 04 80 42 07 57", {0x96, 0x04, 0x80, 0x42, 0x07, 0x57}},
      // Bytes a terminal would otherwise turn into line ends or signals.
      {"0a 0d 03 11 13 7f ff", {0x0A, 0x0D, 0x03, 0x11, 0x13, 0x7F, 0xFF}},
      {longest, all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.size());
    monitor.Type(kIdMonitorSendText, c.text);
    monitor.Click(kIdMonitorSend);
    EXPECT_EQ(pty.Receive(c.expected.size()), c.expected);
    host.Advance(100);  // the line's hold after a typed frame
  }
  session.Close();
}

}  // namespace
}  // namespace trainradio
