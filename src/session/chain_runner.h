#pragma once
// Runs one chain at a time on a radio session for its owner (a page, an
// operation of the command line): builds each step's request, hands it to
// the line, times its answer from the moment it was written, takes the
// answer the session routes to it, and ends the chain exactly once.
//
// A runner acts only on answers to its own questions: a frame is taken only
// when its code is the one the running step waits for and it was received
// after that step's request went out (its position at or above the write's
// mark). Anything else is marked by the session (late after this runner's
// time-out, unexpected otherwise) and changes nothing.
//
// Loop thread only. The runner must not outlive its session; destroyed in
// the middle of a chain, it ends the chain without onEnd.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/event_loop.h"
#include "core/frame.h"
#include "session/chain.h"

namespace trainradio {

class RadioSession;

class ChainRunner {
 public:
  explicit ChainRunner(RadioSession& session);
  ~ChainRunner();
  ChainRunner(const ChainRunner&) = delete;
  ChainRunner& operator=(const ChainRunner&) = delete;

  enum class Start { kStarted, kBusy, kEmpty, kPortClosed };
  // kStarted: the first step is on its way (it may even have ended the chain
  // already: a refused check, a failed write). Otherwise nothing was sent,
  // nothing published, and onEnd is not called: a chain of this runner is
  // still running (kBusy), `chain` has no steps (kEmpty), or the port is
  // closed (kPortClosed; the caller says so).
  Start Run(Chain chain);
  // From inside a step's onAnswer: queues a step behind the remaining ones.
  void Then(ChainStep step);
  // Ends the running chain refused, with `text` as its notice. Nothing when
  // no chain runs.
  void Fail(const std::string& text);
  bool Busy() const { return busy_; }
  // The code the running step waits for (also before its request is written).
  std::optional<std::uint8_t> Awaited() const;
  RadioSession& session() { return session_; }

  // The request buffer: the last request at its start, zeros behind it.
  const std::array<std::uint8_t, frame::kSendDataSize>& sendData() const { return sendData_; }

  // --- the session's side -----------------------------------------------------
  // True when `frame` answers the running step: the code it waits for, and
  // received after its request was written.
  bool Awaits(const CheckedFrame& frame) const;
  // True once for the answer of the step that last timed out; a later answer
  // taken also ends the wait for it, since the radio answers in order.
  bool TakeLate(std::uint8_t code);
  // The awaited answer (Awaits was true): stops the time-out, runs the
  // step's onAnswer, publishes its success line, then the next step or the
  // chain's end.
  void Take(const CheckedFrame& frame);

 private:
  friend class RadioSession;
  // The request of the job `jobId` went out at `at`, with the link's mark.
  void Written(std::uint64_t jobId, EventLoop::TimePoint at, ReceivePosition mark);
  void WriteFailed(std::uint64_t jobId, bool portOpen);
  void PortClosed();

  void SendStep();
  void Finish();
  void End(ChainEndKind kind, const std::string& text);
  void OnTimeout();
  void StopTimer();

  RadioSession& session_;
  std::array<std::uint8_t, frame::kSendDataSize> sendData_{};
  bool busy_ = false;
  Chain chain_;
  std::optional<ChainStep> current_;  // handed to the line, answer awaited
  std::uint64_t currentJob_ = 0;
  bool currentWritten_ = false;
  ReceivePosition currentMark_ = 0;   // the link's mark of current_'s request
  EventLoop::TimerId timer_ = 0;
  std::optional<std::uint8_t> late_;
  std::string lastSuccess_;
  // Expires when the runner goes away, which a callback may cause.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace trainradio
