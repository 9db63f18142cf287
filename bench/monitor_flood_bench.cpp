// The monitor under a flood: frames sent back to back on a paced pseudo-terminal
// line, taken by the real SerialLink, checked and published by the radio
// session and shown through the monitor's AppendLog on the headless host
// (real clock).
// The monitor records to a file meanwhile, as a user's "记录到文件" does.
// Each figure is measured ÷ reference:
//  - frames shown ÷ frames sent (reference 1.00), and frames out of order;
//  - frames in the recording file ÷ frames sent (reference 1.00), and frames
//    recorded out of order or missing;
//  - the program's CPU ÷ (the CPU of a plain poll-and-read loop taking the
//    same bytes from the same line + 5 % of a core over the run);
//  - RSS growth from the end of the first tenth of the run to its end ÷ 1 MB.
// The line is a child process that writes each byte when its 10 bit times
// have passed (several at once when it wakes late, so the rate holds), so
// the child's own CPU is not counted.
//
// Usage: monitor_flood_bench [--seconds S] [--baud B]...   (default 60 s at 19200 and 115200)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/frame.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "monitor/monitor_dialog.h"
#include "session/radio_session.h"
#include "ui/headless_host.h"

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Frame i: a response with a 4-byte sequence number and 0 to 12 bytes more.
Bytes FloodFrame(std::uint32_t i) {
  Bytes payload = {static_cast<std::uint8_t>(i >> 24), static_cast<std::uint8_t>(i >> 16),
                   static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
  for (std::uint32_t k = 0; k < i % 13; ++k) payload.push_back(static_cast<std::uint8_t>(0x30 + k));
  return ShortFrame::Build(0x23, payload);
}

std::uint32_t SequenceOf(const Bytes& b) {
  const std::size_t at = frame::kOffsetPayload;
  if (b.size() < at + 4) return 0;
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

bool WriteFully(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadFully(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The paced line in a child process. Start() gives the device path; Go()
// starts the flood; Sent() waits for its end and gives the frames sent.
class FloodLine {
 public:
  FloodLine(std::uint32_t baud, double seconds) : baud_(baud), seconds_(seconds) {}
  ~FloodLine() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Start() {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::_exit(Child(toChild[0], fromChild[1]));
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
    char path[256] = {};
    std::uint32_t size = 0;
    if (!ReadFully(fromChild_, &size, sizeof size) || size >= sizeof path || !ReadFully(fromChild_, path, size)) {
      return false;
    }
    path_ = path;
    return true;
  }
  const std::string& Path() const { return path_; }
  void Go() { WriteFully(toChild_, "g", 1); }
  // Frames sent; the line stays open until Finish.
  std::uint32_t Sent() {
    std::uint32_t frames = 0;
    return ReadFully(fromChild_, &frames, sizeof frames) ? frames : 0;
  }
  // Without waiting: whether the flood has ended (then Sent() answers at once).
  bool Ended() const {
    pollfd p{fromChild_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  void Finish() {
    WriteFully(toChild_, "q", 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int Child(int in, int out) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
    termios t{};
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
    const auto size = static_cast<std::uint32_t>(std::strlen(name));
    WriteFully(out, &size, sizeof size);
    WriteFully(out, name, size);
    char go = 0;
    if (!ReadFully(in, &go, 1)) return 1;

    Bytes stream;
    std::vector<std::size_t> frameEnds;
    const auto byteNs = static_cast<std::int64_t>(10'000'000'000LL / baud_);
    const auto total = static_cast<std::size_t>(seconds_ * 1e9 / static_cast<double>(byteNs));
    for (std::uint32_t i = 0; stream.size() < total; ++i) {
      const Bytes f = FloodFrame(i);
      stream.insert(stream.end(), f.begin(), f.end());
      frameEnds.push_back(stream.size());
    }
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const auto startNs = static_cast<std::int64_t>(start.tv_sec) * 1'000'000'000 + start.tv_nsec;
    std::size_t written = 0;
    while (written < stream.size()) {
      // The next byte leaves the line when its stop bit ends.
      const std::int64_t dueNs = startNs + static_cast<std::int64_t>(written + 1) * byteNs;
      const timespec due{static_cast<time_t>(dueNs / 1'000'000'000), static_cast<long>(dueNs % 1'000'000'000)};
      while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
      }
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
      const auto dueBytes = std::min(stream.size(), static_cast<std::size_t>((nowNs - startNs) / byteNs));
      if (dueBytes > written && !WriteFully(master, stream.data() + written, dueBytes - written)) return 1;
      written = std::max(written, dueBytes);
    }
    const auto frames = static_cast<std::uint32_t>(frameEnds.size());
    WriteFully(out, &frames, sizeof frames);
    char quit = 0;
    ReadFully(in, &quit, 1);
    ::close(master);
    ::close(slave);
    return 0;
  }

  std::uint32_t baud_;
  double seconds_;
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string path_;
};

struct PlainResult {
  double cpu = 0;
  double wall = 0;
  std::size_t bytes = 0;
};

// A plain reader: poll and read until the line has sent everything.
bool RunPlain(std::uint32_t baud, double seconds, PlainResult& result) {
  FloodLine line(baud, seconds);
  if (!line.Start()) return false;
  const int fd = ::open(line.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  std::size_t expected = 0;
  for (std::uint32_t i = 0; expected < static_cast<std::size_t>(seconds * baud / 10); ++i) {
    expected += FloodFrame(i).size();
  }
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  line.Go();
  std::uint8_t buffer[4096];
  while (result.bytes < expected) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) result.bytes += static_cast<std::size_t>(n);
  }
  result.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  result.cpu = CpuSeconds() - cpu0;
  line.Sent();
  ::close(fd);
  line.Finish();
  return result.bytes == expected;
}

// What a page sees of the flood: every frame the session checked and
// published, in order.
class ReceivingPage final : public FrameObserver {
 public:
  explicit ReceivingPage(RadioSession& session) : session_(session), subscription_(session.Subscribe(*this)) {}
  ~ReceivingPage() override { session_.Unsubscribe(subscription_); }
  void OnFrameEvent(const FrameEvent& event) override {
    if (event.kind != FrameEvent::Kind::kReceived) return;
    if (!event.checkOk) {
      ++bad;
      return;
    }
    const std::uint32_t sequence = SequenceOf(event.frame);
    if (sequence != next) ++outOfOrder;
    next = sequence + 1;
    ++received;
  }
  std::uint32_t received = 0;
  std::uint32_t next = 0;
  std::uint32_t outOfOrder = 0;
  std::uint32_t bad = 0;

 private:
  RadioSession& session_;
  int subscription_;
};

// Reads the recording: every received frame's sequence number must follow
// the one before it, from 0 on.
void CheckRecording(const std::string& path, std::uint32_t& recorded, std::uint32_t& outOfOrder) {
  std::ifstream in(path);
  std::string line;
  std::uint32_t next = 0;
  while (std::getline(in, line)) {
    const std::size_t at = line.find("接收信息 ");
    if (at == std::string::npos) continue;
    // "96 LL 80 23 S3 S2 S1 S0 ..." : the sequence number is bytes 4 to 7.
    const std::string bytes = line.substr(at + std::strlen("接收信息 "));
    std::uint32_t sequence = 0;
    bool ok = bytes.size() >= 8 * 3 - 1;
    for (std::size_t i = 4; ok && i < 8; ++i) {
      sequence = sequence << 8 | static_cast<std::uint32_t>(std::strtoul(bytes.substr(i * 3, 2).c_str(), nullptr, 16));
    }
    if (!ok || sequence != next) ++outOfOrder;
    next = sequence + 1;
    ++recorded;
  }
}

struct ProgramResult {
  double cpu = 0;
  double wall = 0;
  std::uint32_t sent = 0;
  std::uint32_t shown = 0;
  std::uint32_t recorded = 0;
  std::uint32_t recordedOutOfOrder = 0;
  long recordingBytes = 0;
  std::uint32_t outOfOrder = 0;
  std::uint32_t bad = 0;
  long rssGrowthKb = 0;
};

bool RunProgram(std::uint32_t baud, double seconds, ProgramResult& result) {
  FloodLine line(baud, seconds);
  if (!line.Start()) return false;
  ui::HeadlessHost host(ui::HeadlessHost::Clock::kReal);
  SerialLink link;
  link.Mapping().SetOverride(1, line.Path());
  RadioSession session(host.eventLoop(), link, LineDriver::kWriterThread);
  ProgramState state(host, session);
  MonitorDialog monitor(state);
  monitor.Create(nullptr);
  monitor.Show(true);
  const auto show = state.AppendLog;
  state.AppendLog = [&](std::uint8_t protocol, const std::string& text) {
    const std::size_t before = state.MonitorLogText.size();
    show(protocol, text);
    if (state.MonitorLogText.size() != before && text.find("接收信息") != std::string::npos) ++result.shown;
  };
  char recording[] = "/tmp/trainradio-flood-XXXXXX.txt";
  const int recordingFd = ::mkstemps(recording, 4);
  if (recordingFd < 0) return false;
  ::close(recordingFd);
  host.AnswerFileDialog(std::string(recording));
  monitor.ChooseMenu(kIdMonitorRecordToFile);
  if (!monitor.IsRecording()) {
    std::fprintf(stderr, "recording did not start\n");
    ::unlink(recording);
    return false;
  }
  ReceivingPage page(session);
  if (!session.Open(1, baud)) {
    std::fprintf(stderr, "%s\n", link.LastFailureText().c_str());
    return false;
  }

  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  line.Go();
  host.RunUntil([&] { return std::chrono::duration<double>(Clock::now() - t0).count() >= seconds / 10; },
                static_cast<int>(seconds * 1000) + 5000);
  const long rssAfterWarmUp = RssKb();
  // The page keeps taking frames while the flood goes on.
  host.RunUntil([&] { return line.Ended(); }, static_cast<int>(seconds * 1000) + 10000);
  result.sent = line.Sent();
  host.RunUntil([&] { return page.received + page.bad >= result.sent; }, 5000);
  result.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  result.cpu = CpuSeconds() - cpu0;
  result.rssGrowthKb = RssKb() - rssAfterWarmUp;
  result.outOfOrder = page.outOfOrder;
  result.bad = page.bad;
  session.Close();
  line.Finish();
  const bool stillRecording = monitor.IsRecording();
  monitor.ChooseMenu(kIdMonitorRecordToFile);  // stops and closes the file
  if (!stillRecording) std::fprintf(stderr, "the recording stopped early: %s\n", host.MessageBoxTexts().empty() ? "" : host.MessageBoxTexts().back().c_str());
  CheckRecording(recording, result.recorded, result.recordedOutOfOrder);
  struct stat info {};
  if (::stat(recording, &info) == 0) result.recordingBytes = static_cast<long>(info.st_size);
  ::unlink(recording);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  std::vector<std::uint32_t> bauds;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    if (option == "--baud") bauds.push_back(static_cast<std::uint32_t>(std::atol(argv[i + 1])));
  }
  if (bauds.empty()) bauds = {19200, 115200};

  std::printf("%7s %6s %8s %8s %6s %9s %8s %6s %9s %9s %9s %9s %10s %9s\n", "baud", "s", "sent", "shown", "order",
              "shown/sent", "recorded", "order", "rec/sent", "cpu s", "plain s", "cpu/ref", "rss+ KiB", "rss/1MiB");
  for (const std::uint32_t baud : bauds) {
    PlainResult plain;
    if (!RunPlain(baud, seconds, plain)) {
      std::fprintf(stderr, "plain reader did not get every byte at %u baud\n", baud);
      return 1;
    }
    ProgramResult program;
    if (!RunProgram(baud, seconds, program)) return 1;
    const double reference = plain.cpu + 0.05 * program.wall;
    std::printf("%7u %6.0f %8u %8u %6u %10.4f %8u %6u %9.4f %9.3f %9.3f %9.3f %10ld %9.3f\n", baud, seconds,
                program.sent, program.shown, program.outOfOrder + program.bad,
                program.sent ? static_cast<double>(program.shown) / program.sent : 0.0, program.recorded,
                program.recordedOutOfOrder, program.sent ? static_cast<double>(program.recorded) / program.sent : 0.0,
                program.cpu, plain.cpu,
                program.cpu / reference, program.rssGrowthKb, static_cast<double>(program.rssGrowthKb) / 1024.0);
  }
  return 0;
}
