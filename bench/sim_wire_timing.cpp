// How closely the simulated radio's paced line matches real line time:
// request + response bytes at 10 bits each, measured from the request's write to
// the arrival of the response's last byte on the other side of the pty; and
// how the response trickles in: from its first byte to its last, against the
// line time of the bytes after the first.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "sim/pty_endpoint.h"

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

// Writes the request, then polls and reads until at least responseSize bytes have come back;
// returns the time from just before the write to the read that completed the response, and puts in
// spreadMs the time from the first read that got data to that last read. A short write, a read
// error or end of file, or 3 s without data gives -1.
double MeasureMs(int fd, const Bytes& request, std::size_t responseSize, double* spreadMs) {
  const auto start = Clock::now();
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return -1;
  std::size_t got = 0;
  Clock::time_point first = start;
  Clock::time_point last = start;
  while (got < responseSize) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) return -1;
    std::uint8_t buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return -1;
    // Stamped after the read returns, so if the first chunk holds several bytes, the spread is
    // shorter than their line time.
    if (got == 0) first = Clock::now();
    got += static_cast<std::size_t>(n);
    last = Clock::now();
  }
  *spreadMs = std::chrono::duration<double, std::milli>(last - first).count();
  return std::chrono::duration<double, std::milli>(last - start).count();
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    Bytes request;
  };
  const std::vector<Case> cases = {
      {"read version (0x99)", {0x96, 0x05, 0x80, 0x99, 0x00, 0x01, 0x8B}},
      {"read identity (0x52)", {0x96, 0x03, 0x80, 0x52, 0x47}},
      {"read frequencies (0x16)", {0x96, 0x05, 0x80, 0x16, 0x00, 0x01, 0x04}},
  };
  constexpr int kRounds = 30;
  std::printf("%-26s %6s %10s %10s %10s %10s %10s %11s %11s\n", "exchange", "baud", "ideal ms", "min ms",
              "median ms", "max ms", "median err", "spread ms", "spread/line");
  for (std::uint32_t baud : {9600u, 19200u}) {
    sim::PtyOptions options;
    options.baud = baud;
    options.wireTiming = true;
    sim::PtyRadio radio(sim::RadioModel{}, options);
    if (!radio.Start()) {
      std::fprintf(stderr, "%s\n", radio.ErrorText().c_str());
      return 1;
    }
    // Raw mode passes the bytes unchanged and lets a read return as soon as any byte is there.
    const int fd = ::open(radio.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    for (const Case& c : cases) {
      // The response size comes from the model's own handling of the request, taking the first
      // frame it returns.
      const std::size_t responseSize =
          radio.WithModel([&](sim::RadioModel& m) { return m.Handle(c.request).front().size(); });
      // Every byte costs 10 bits; for example, 16 bytes in all at 9600 baud give 160 bits, about
      // 16.67 ms.
      const double ideal = static_cast<double>((c.request.size() + responseSize) * 10) * 1000.0 / baud;
      std::vector<double> times;
      std::vector<double> spreads;
      for (int i = 0; i < kRounds; ++i) {
        double spread = 0;
        const double ms = MeasureMs(fd, c.request, responseSize, &spread);
        if (ms < 0) {
          std::fprintf(stderr, "no response\n");
          return 1;
        }
        times.push_back(ms);
        spreads.push_back(spread);
      }
      std::sort(times.begin(), times.end());
      std::sort(spreads.begin(), spreads.end());
      // With 30 sorted rounds, index 15 is the upper of the two middle values.
      const double median = times[times.size() / 2];
      const double spread = spreads[spreads.size() / 2];
      // Only the bytes after the first are counted, because the spread starts at the first byte's
      // arrival; for example, a 10-byte response at 19200 baud gives 90 bits, about 4.69 ms.
      const double responseLine = static_cast<double>((responseSize - 1) * 10) * 1000.0 / baud;
      // A spread/line ratio near 1 means the response trickles in at line pace, not in one burst.
      std::printf("%-26s %6u %10.2f %10.2f %10.2f %10.2f %9.2f%% %11.2f %11.3f\n", c.name, baud, ideal,
                  times.front(), median, times.back(), (median - ideal) / ideal * 100.0, spread,
                  spread / responseLine);
    }
    ::close(fd);
    radio.Stop();
  }
  return 0;
}
