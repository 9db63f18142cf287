#pragma once
// Serves one RadioModel on a pseudo-terminal, as a radio on a serial line would.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "sim/fault.h"
#include "sim/frame_cutter.h"
#include "sim/radio_model.h"

namespace trainradio::sim {

struct PtyOptions {
  std::uint32_t baud = 9600;          // 9600 or 19200; used with wireTiming
  bool wireTiming = false;            // hold every byte for 10 bit times
  FaultPlan faults{};
  // Input that stays incomplete this long can no longer become a frame.
  std::chrono::milliseconds quietGap{100};
};

// One line event, reported on the serving thread.
struct TrafficEvent {
  enum class Kind {
    kRequest,     // a good request frame arrived
    kResponse,    // bytes written to the line (one chunk)
    kIgnored,     // the radio did not answer a request; note says why
    kFault,       // a fault was applied; note names it
    kDiscarded,   // input bytes that formed no frame were dropped
    kHangUp,      // the line was closed
    kError,       // an I/O failure; note says which
  };
  Kind kind;
  Bytes bytes;
  std::string note;
};

class PtyRadio {
 public:
  explicit PtyRadio(RadioModel model = RadioModel{}, PtyOptions options = {});
  ~PtyRadio();
  PtyRadio(const PtyRadio&) = delete;
  PtyRadio& operator=(const PtyRadio&) = delete;

  // Both are called on the serving thread. The traffic log may be replaced at
  // any time (tests start watching mid-run); the state listener is set before
  // Start. The state listener gets a copy of the state after every request
  // that changed it, once the response has gone out, so that saving it never
  // delays an answer.
  void SetTrafficLog(std::function<void(const TrafficEvent&)> log) {
    std::lock_guard lock(logMutex_);
    log_ = std::move(log);
  }
  void SetStateListener(std::function<void(const RadioState&)> listener) {
    stateListener_ = std::move(listener);
  }
  // Called on the serving thread once the line has been hung up.
  void SetHangUpListener(std::function<void()> listener) { hangUpListener_ = std::move(listener); }

  // Opens the pseudo-terminal (raw on both sides) and starts the serving
  // thread. False, with ErrorText(), when the terminal cannot be opened.
  bool Start();
  // Stops the thread promptly (also during a delay or a paced write) and closes
  // the terminal. Safe to call more than once, and after a hang-up.
  void Stop();

  // Device path for the application to open; "" before Start.
  const std::string& SlavePath() const { return slavePath_; }
  const std::string& ErrorText() const { return errorText_; }
  bool HungUp() const { return hungUp_.load(); }

  // Replaces the remaining faults; takes effect from the next response.
  void SetFaults(FaultPlan plan);
  // Closes the line at once, as if the cable were pulled.
  void HangUp();

  // Runs `f` on the model with the serving thread kept out.
  template <typename F>
  auto WithModel(F&& f) {
    std::lock_guard lock(mutex_);
    return f(model_);
  }
  RadioState StateSnapshot() const;

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // Answers one request frame; false when the serving loop must end.
  bool Serve(const Bytes& request);
  // Puts the faulted responses on the line; false when serving must end.
  bool Deliver(std::vector<Delivery>& deliveries);
  // Writes bytes whole (unpaced) or one per byte time from the line's free time.
  bool Send(const Bytes& bytes);
  bool WriteAll(const std::uint8_t* bytes, std::size_t count);
  // Waits until `deadline` unless asked to stop or hang up; false then.
  bool WaitUntil(Clock::time_point deadline);
  void DoHangUp();
  void Report(TrafficEvent::Kind kind, Bytes bytes, std::string note);
  void Wake();
  Clock::duration BytesTime(std::size_t count) const;

  mutable std::mutex mutex_;  // guards model_ and faults_
  RadioModel model_;
  FaultInjector faults_;
  PtyOptions options_;

  std::mutex logMutex_;
  std::function<void(const TrafficEvent&)> log_;
  std::function<void(const RadioState&)> stateListener_;
  std::function<void()> hangUpListener_;

  int master_ = -1;
  int slave_ = -1;     // held open so that the line survives the app reopening it
  int wake_ = -1;      // eventfd
  std::string slavePath_;
  std::string errorText_;
  std::thread thread_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> hangUpRequested_{false};
  std::atomic<bool> hungUp_{false};
  Clock::time_point lineFreeAt_{};
  FrameCutter cutter_;
};

}  // namespace trainradio::sim
