// The serial link's reader on a port that hands it the input in pieces: it
// posts exactly the frames the framing rules cut from the stream, in stream
// order, zero-filled behind their length. When the line hangs up, what was
// posted is a run of those frames from the first, none of them cut short, and
// the reader ends with the port lost.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/frame.h"
#include "fuzz/fuzz_check.h"
#include "link/link_clock.h"
#include "link/serial_link.h"

using namespace trainradio;

namespace {

using Slot = std::array<std::uint8_t, frame::kReceiveSlotSize>;

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool drained = false;  // the reader waits for input that will never come
  bool lost = false;
  std::vector<Slot> frames;
};

// A port whose input arrives one piece per wait or pause of the reader.
class PiecewisePort : public SerialPort {
 public:
  PiecewisePort(Shared& shared, std::shared_ptr<ManualLinkClock> clock, Bytes stream, std::size_t piece,
                bool hangUpAtEnd)
      : shared_(shared),
        clock_(std::move(clock)),
        stream_(std::move(stream)),
        piece_(piece),
        hangUpAtEnd_(hangUpAtEnd) {}

  OpenResult Open(const std::string& path) override {
    path_ = path;
    open_ = true;
    return {};
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  const std::string& Path() const override { return path_; }
  PortResult Setup(const PortSetup&) override { return {}; }
  PortResult SetLine(std::uint32_t) override { return {}; }
  PortResult Purge() override { return {}; }

  PortResult Queued() override {
    std::lock_guard lock(mutex_);
    return {PortStatus::kOk, arrived_ - read_, {}};
  }
  PortResult Read(std::uint8_t* buffer, std::size_t count) override {
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(count, arrived_ - read_);
    std::copy_n(stream_.begin() + static_cast<std::ptrdiff_t>(read_), n, buffer);
    read_ += n;
    return {PortStatus::kOk, n, {}};
  }
  PortResult Write(const std::uint8_t*, std::size_t count) override { return {PortStatus::kOk, count, {}}; }

  // Once all has arrived, a hanging-up line reports the hang-up to every
  // wait, even with bytes still queued, as a real device does. A line that
  // stays open and has nothing more to give lets the clock run out for every
  // deadline the reader waits for (the rest of a frame never comes), then
  // tells that the reader is idle.
  PortResult WaitReadable(std::chrono::milliseconds) override {
    std::unique_lock lock(mutex_);
    if (cancelled_) return {PortStatus::kCancelled, 0, {}};
    if (woken_) {
      woken_ = false;
      return {PortStatus::kTimedOut, 0, {}};
    }
    if (Arrive()) return {};
    if (hangUpAtEnd_) return {PortStatus::kHungUp, 0, "hung up"};
    if (arrived_ > read_) return {};
    // A reader that has begun a wait with a deadline since time last moved is
    // waiting for the rest of a frame (a header that timed out may ask for a
    // rest of its own): time runs out for it. A wait without a deadline means
    // it is idle.
    if (const int waits = clock_->BoundedWaits(); waits != advancedAtWaits_) {
      advancedAtWaits_ = waits;
      lock.unlock();
      clock_->Advance(std::chrono::hours(1));
      return {PortStatus::kTimedOut, 0, {}};
    }
    {
      std::lock_guard sharedLock(shared_.mutex);
      shared_.drained = true;
    }
    shared_.changed.notify_all();
    cancel_.wait(lock, [this] { return cancelled_; });
    return {PortStatus::kCancelled, 0, {}};
  }
  PortResult Pause(std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    if (cancelled_) return {PortStatus::kCancelled, 0, {}};
    if (!Arrive() && hangUpAtEnd_) return {PortStatus::kHungUp, 0, "hung up"};
    return {PortStatus::kTimedOut, 0, {}};
  }
  void CancelWaits() override {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    cancel_.notify_all();
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }

 private:
  // The next piece comes in; false when the stream has all arrived.
  bool Arrive() {
    if (arrived_ == stream_.size()) return false;
    arrived_ = std::min(stream_.size(), arrived_ + piece_);
    return true;
  }

  Shared& shared_;
  const std::shared_ptr<ManualLinkClock> clock_;
  const Bytes stream_;
  const std::size_t piece_;
  const bool hangUpAtEnd_;
  std::string path_;
  bool open_ = false;
  std::mutex mutex_;
  std::condition_variable cancel_;
  bool cancelled_ = false;
  bool woken_ = false;
  int advancedAtWaits_ = -1;
  std::size_t arrived_ = 0;
  std::size_t read_ = 0;
};

// The frames the reader must post: cut at each start byte by the header's
// length; bytes that never came are zeros, or (`hangUpAtEnd`) drop the frame.
std::vector<Slot> ExpectedFrames(const Bytes& s, bool hangUpAtEnd) {
  std::vector<Slot> frames;
  std::size_t pos = 0;
  for (;;) {
    while (pos < s.size() && !frame::IsStartByte(s[pos])) ++pos;
    if (pos >= s.size()) break;
    Slot slot{};
    const std::size_t start = pos;
    const std::size_t headerEnd = std::min(s.size(), start + frame::kHeaderLength);
    std::copy(s.begin() + static_cast<std::ptrdiff_t>(start), s.begin() + static_cast<std::ptrdiff_t>(headerEnd),
              slot.begin());
    pos = headerEnd;
    if (hangUpAtEnd && headerEnd - start < frame::kHeaderLength) break;
    const auto rest = BytesAfterHeader(ByteView(slot.data(), frame::kHeaderLength));
    if (!rest) continue;
    const std::size_t end = std::min(s.size(), pos + *rest);
    if (hangUpAtEnd && end - pos < *rest) break;
    std::copy(s.begin() + static_cast<std::ptrdiff_t>(pos), s.begin() + static_cast<std::ptrdiff_t>(end),
              slot.begin() + frame::kHeaderLength);
    pos = end;
    frames.push_back(slot);
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const bool hangUpAtEnd = (mode & 1) != 0;
  const std::size_t piece = 1 + (mode >> 1) % 64;
  const std::string rest = in.Rest();
  const Bytes stream(rest.begin(), rest.end());

  Shared shared;
  // Time moves only when the port says nothing more will come.
  auto clock = std::make_shared<ManualLinkClock>();
  auto port = std::make_unique<PiecewisePort>(shared, clock, stream, piece, hangUpAtEnd);
  SerialLink link(PortMapping{}, clock, std::move(port));
  link.SetFrameSink([&shared](const ReceivedFrame& f) {
    std::lock_guard lock(shared.mutex);
    shared.frames.push_back(f.data);
  });
  link.SetLostCallback([&shared](const std::string&) {
    {
      std::lock_guard lock(shared.mutex);
      shared.lost = true;
    }
    shared.changed.notify_all();
  });
  FUZZ_CHECK(link.Open(1, 9600), "the fake port did not open");
  {
    std::unique_lock lock(shared.mutex);
    const bool ended = shared.changed.wait_for(lock, std::chrono::seconds(20),
                                               [&] { return shared.drained || shared.lost; });
    FUZZ_CHECK(ended, "the reader neither drained %zu bytes nor ended", stream.size());
    FUZZ_CHECK(shared.lost == hangUpAtEnd, "lost=%d after a stream that %s", shared.lost,
               hangUpAtEnd ? "hung up" : "stayed open");
  }
  FUZZ_CHECK(link.IsOpen() == !hangUpAtEnd, "IsOpen does not tell whether the port was lost");
  link.Close();

  const std::vector<Slot> expected = ExpectedFrames(stream, hangUpAtEnd);
  std::lock_guard lock(shared.mutex);
  if (hangUpAtEnd) {
    FUZZ_CHECK(shared.frames.size() <= expected.size(), "%zu frames posted, %zu whole ones in the stream",
               shared.frames.size(), expected.size());
  } else {
    FUZZ_CHECK(shared.frames.size() == expected.size(), "%zu frames posted, %zu in the stream",
               shared.frames.size(), expected.size());
  }
  for (std::size_t i = 0; i < shared.frames.size(); ++i) {
    FUZZ_CHECK(shared.frames[i] == expected[i], "frame %zu differs from the stream's", i);
  }
  return 0;
}
