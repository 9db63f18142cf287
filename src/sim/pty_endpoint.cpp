/*
 * Runs one simulated radio behind a pseudo-terminal on a single serving thread. Run waits on the
 * master side and an eventfd, feeds what arrives to the frame cutter, and hands each cut request
 * to Serve. Serve asks the model under mutex_, passes the responses through the fault injector,
 * and puts them on the line through Deliver, Send and WriteAll. Stop and HangUp set atomic flags
 * and then write to the eventfd, so every wait (in Run, WaitUntil and WriteAll) ends promptly and
 * rechecks those flags. With wire timing, lineFreeAt_ records when the line is next idle, which
 * paces requests and responses at the configured baud.
 */
#include "sim/pty_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace trainradio::sim {

namespace {

// One read takes at most this many bytes; anything beyond it is read on the next poll round.
constexpr std::size_t kReadChunk = 512;
constexpr std::int64_t kBitsPerByte = 10;  // start, 8 data, stop

// The descriptor is reset to -1 after closing, so Stop and DoHangUp can both reach it without
// closing it twice.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// With VMIN 1 and VTIME 0, a read returns as soon as one byte is there, with no inter-byte timer.
bool MakeRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A negative duration, such as a deadline already passed, becomes zero so ppoll gets a valid
// timeout; for example 1.5 s becomes {1, 500000000}.
timespec ToTimespec(std::chrono::steady_clock::duration d) {
  if (d < d.zero()) d = d.zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

PtyRadio::PtyRadio(RadioModel model, PtyOptions options)
    : model_(std::move(model)), faults_(options.faults), options_(std::move(options)) {}

PtyRadio::~PtyRadio() { Stop(); }

bool PtyRadio::Start() {
  // A joinable thread or an open master means an earlier Start succeeded and has not been undone
  // by Stop.
  if (thread_.joinable() || master_ >= 0) {
    errorText_ = "already started";
    return false;
  }
  // BytesTime divides by the baud, so zero falls back to 9600.
  if (options_.baud == 0) options_.baud = 9600;
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    errorText_ = Errno("cannot open a pseudo-terminal");
    return false;
  }
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A non-blocking master makes read and write return EAGAIN instead of blocking, so Run and
  // WriteAll can always be woken through the eventfd.
  const int flags = ::fcntl(master_, F_GETFL);
  if (wake_ < 0 || !MakeRaw(slave_) || !MakeRaw(master_) || flags < 0 ||
      ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(slave_, F_SETFD, FD_CLOEXEC) != 0) {
    errorText_ = Errno("cannot set up the pseudo-terminal");
    // On any setup failure all three descriptors are closed again, so Start can be tried once
    // more.
    CloseFd(master_);
    CloseFd(slave_);
    CloseFd(wake_);
    return false;
  }
  slavePath_ = name;
  // Stop leaves this flag set; without clearing it, a thread started after a Stop would leave its
  // loop at once.
  stopRequested_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PtyRadio::Stop() {
  // The flag is set before the wake, so the woken thread sees it on its next check.
  stopRequested_ = true;
  Wake();
  // Descriptors are closed only after the join, so the thread never uses a closed descriptor.
  if (thread_.joinable()) thread_.join();
  CloseFd(master_);
  CloseFd(slave_);
  CloseFd(wake_);
}

void PtyRadio::SetFaults(FaultPlan plan) {
  std::lock_guard lock(mutex_);
  faults_.SetPlan(std::move(plan));
}

// With no serving thread, the hang-up runs on the caller's thread; otherwise the thread performs
// it when it next checks its flags.
void PtyRadio::HangUp() {
  if (!thread_.joinable()) {
    DoHangUp();
    return;
  }
  hangUpRequested_ = true;
  Wake();
}

RadioState PtyRadio::StateSnapshot() const {
  std::lock_guard lock(mutex_);
  return model_.State();
}

void PtyRadio::Wake() {
  if (wake_ < 0) return;
  const std::uint64_t one = 1;
  // A full counter still wakes the thread; nothing else can go wrong here.
  [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
}

void PtyRadio::Report(TrafficEvent::Kind kind, Bytes bytes, std::string note) {
  std::lock_guard lock(logMutex_);
  if (log_) log_(TrafficEvent{kind, std::move(bytes), std::move(note)});
}

void PtyRadio::DoHangUp() {
  // The exchange lets the hang-up run once, however many paths reach it.
  if (hungUp_.exchange(true)) return;
  CloseFd(master_);
  CloseFd(slave_);
  Report(TrafficEvent::Kind::kHangUp, {}, "line hung up");
  if (hangUpListener_) hangUpListener_();
}

// Example: at 9600 baud one byte takes 10e9/9600 = 1041666 ns, and three bytes take 3125000 ns,
// computed from the count rather than as three rounded one-byte times.
PtyRadio::Clock::duration PtyRadio::BytesTime(std::size_t count) const {
  // Whole nanoseconds from a common origin, so rounding never accumulates.
  const auto ns = static_cast<std::int64_t>(count) * kBitsPerByte * 1'000'000'000 /
                  static_cast<std::int64_t>(options_.baud);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

// A wake only interrupts the wait: the eventfd is drained so the next ppoll does not return at
// once, and the loop rechecks the flags and the deadline.
bool PtyRadio::WaitUntil(Clock::time_point deadline) {
  for (;;) {
    if (stopRequested_ || hangUpRequested_) return false;
    const auto now = Clock::now();
    if (now >= deadline) return true;
    pollfd p{wake_, POLLIN, 0};
    const timespec ts = ToTimespec(deadline - now);
    if (::ppoll(&p, 1, &ts, nullptr) > 0) {
      std::uint64_t drained = 0;
      [[maybe_unused]] const auto n = ::read(wake_, &drained, sizeof drained);
    }
  }
}

bool PtyRadio::WriteAll(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (stopRequested_ || hangUpRequested_ || master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Nobody reads the line; wait for room without blocking Stop.
      pollfd p[2] = {{master_, POLLOUT, 0}, {wake_, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    // Any other outcome, including a write of zero bytes, ends the write with an error event.
    Report(TrafficEvent::Kind::kError, {}, Errno("write to the line failed"));
    return false;
  }
  return true;
}

bool PtyRadio::Send(const Bytes& bytes) {
  if (!options_.wireTiming) return WriteAll(bytes.data(), bytes.size());
  // Pacing starts no earlier than the time the line is free; for example, three bytes at 9600 baud
  // leave at start plus 1.04 ms, 2.08 ms and 3.125 ms.
  const auto start = std::max(Clock::now(), lineFreeAt_);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // Byte k has left the line when its stop bit ends.
    if (!WaitUntil(start + BytesTime(k + 1))) return false;
    if (!WriteAll(&bytes[k], 1)) return false;
  }
  lineFreeAt_ = start + BytesTime(bytes.size());
  return true;
}

bool PtyRadio::Serve(const Bytes& request) {
  Report(TrafficEvent::Kind::kRequest, request, {});
  if (options_.wireTiming) {
    // The request took its own time on a real line before the radio had it all.
    lineFreeAt_ = std::max(lineFreeAt_, Clock::now()) + BytesTime(request.size());
  }
  std::vector<Delivery> deliveries;
  std::optional<RadioState> changed;
  {
    std::lock_guard lock(mutex_);
    // Comparing revisions shows whether the handler changed state; the copy for the listener is
    // taken under the lock and handed over only after delivery.
    const auto revision = model_.Revision();
    auto responses = model_.Handle(faults_.AlterRequest(request));
    if (model_.Revision() != revision && stateListener_) changed = model_.State();
    for (auto& r : responses) deliveries.push_back(faults_.Apply(std::move(r)));
    if (responses.empty()) Report(TrafficEvent::Kind::kIgnored, {}, model_.LastNote());
  }
  // Delivery runs without mutex_, so WithModel and SetFaults callers are not held up by pauses or
  // paced writes.
  const bool keepServing = Deliver(deliveries);
  if (changed) stateListener_(*changed);
  return keepServing;
}

bool PtyRadio::Deliver(std::vector<Delivery>& deliveries) {
  for (auto& d : deliveries) {
    if (!d.applied.empty()) Report(TrafficEvent::Kind::kFault, {}, d.applied);
    // A hang-up delivery ends serving at once; its chunks and any later deliveries are dropped.
    if (d.hangUp) {
      DoHangUp();
      return false;
    }
    for (auto& chunk : d.chunks) {
      if (chunk.pauseBefore.count() > 0) {
        const auto from = std::max(Clock::now(), lineFreeAt_);
        // When the wait ends because of a hang-up request, true is returned, so Run's loop
        // performs the hang-up; a stop request returns false.
        if (!WaitUntil(from + chunk.pauseBefore)) return !stopRequested_;
      }
      if (!Send(chunk.bytes)) return !stopRequested_;
      Report(TrafficEvent::Kind::kResponse, chunk.bytes, {});
    }
  }
  return true;
}

void PtyRadio::Run() {
  std::uint8_t buffer[kReadChunk];
  while (!stopRequested_ && !hungUp_) {
    if (hangUpRequested_) {
      DoHangUp();
      break;
    }
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const timespec quiet = ToTimespec(options_.quietGap);
    // The timeout applies only while the cutter holds a partial frame. A timeout (ready == 0)
    // means the quiet gap has passed and Flush should run.
    const int ready = ::ppoll(p, 2, cutter_.HasPending() ? &quiet : nullptr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Report(TrafficEvent::Kind::kError, {}, Errno("waiting for the line failed"));
      break;
    }
    // A wake is handled first: the counter is drained and the loop restarts to check the flags,
    // and any line data is read on the next round.
    if (p[1].revents & POLLIN) {
      std::uint64_t drained = 0;
      [[maybe_unused]] const auto n = ::read(wake_, &drained, sizeof drained);
      continue;
    }
    const std::size_t discardedBefore = cutter_.Discarded();
    bool keepGoing = true;
    // Flush yields at most one frame per quiet gap; bytes still pending get another timed round.
    if (ready == 0) {
      if (auto f = cutter_.Flush()) keepGoing = Serve(*f);
    } else if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // We hold the slave open, so this is no ordinary hang-up of the peer.
        Report(TrafficEvent::Kind::kError, {}, n == 0 ? "line closed" : Errno("read from the line failed"));
        break;
      }
      cutter_.Feed(ByteView(buffer, static_cast<std::size_t>(n)));
      // Every complete frame in the buffer is served before polling again, unless Serve says
      // serving must end.
      while (keepGoing) {
        auto f = cutter_.Next();
        if (!f) break;
        keepGoing = Serve(*f);
      }
    } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      Report(TrafficEvent::Kind::kError, {}, "the line reports a hang-up or error");
      break;
    }
    // Bytes discarded during one round, whether while feeding or while flushing, are reported
    // together as a single event.
    if (cutter_.Discarded() != discardedBefore) {
      Report(TrafficEvent::Kind::kDiscarded, {},
             std::to_string(cutter_.Discarded() - discardedBefore) + " byte(s) formed no frame");
    }
    if (!keepGoing) break;
  }
}

}  // namespace trainradio::sim
