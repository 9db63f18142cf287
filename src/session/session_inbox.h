#pragma once
// What the link's reader thread and a session's writer thread hand to the
// session's loop thread: frames, write reports, the loss of the port. Pushes
// come from any thread; the loop takes everything queued at once. A drain is
// posted to the loop only when the inbox goes from empty to not empty, so a
// flood of frames costs one hand-over per batch.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/event_loop.h"
#include "link/link.h"
#include "session/line_writer.h"

namespace trainradio {

struct LineEvent {
  enum class Kind { kFrame, kWritten, kWriteFailed, kLost };
  Kind kind = Kind::kFrame;
  std::uint64_t generation = 0;  // the open it belongs to
  ReceivedFrame frame;           // kFrame
  LineReport report;             // kWritten, kWriteFailed
  std::string reason;            // kLost
};

class SessionInbox : public std::enable_shared_from_this<SessionInbox> {
 public:
  // `drain` runs on the loop thread after pushes, until Detach.
  SessionInbox(EventLoop& loop, std::function<void()> drain) : loop_(loop), drain_(std::move(drain)) {}

  // Any thread. Stamped with the generation set last.
  void Push(LineEvent event) {
    event.generation = generation_.load();
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
      post = !scheduled_;
      scheduled_ = true;
    }
    if (post) {
      loop_.Post([weak = weak_from_this()] {
        if (const std::shared_ptr<SessionInbox> inbox = weak.lock(); inbox && inbox->drain_) inbox->drain_();
      });
    }
  }
  // Loop thread: everything queued, in order; the next push posts a drain again.
  std::deque<LineEvent> TakeAll() {
    std::lock_guard lock(mutex_);
    scheduled_ = false;
    return std::exchange(events_, {});
  }
  void SetGeneration(std::uint64_t generation) { generation_.store(generation); }
  // Loop thread: no drain runs any more (the session goes away).
  void Detach() { drain_ = nullptr; }

 private:
  EventLoop& loop_;
  std::function<void()> drain_;  // loop thread only
  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  std::deque<LineEvent> events_;  // guarded by mutex_
  bool scheduled_ = false;        // guarded by mutex_: a drain is posted and has not taken yet
};

}  // namespace trainradio
