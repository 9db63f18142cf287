/*
 * Runs a Chain step by step. Run stores the chain, and SendStep builds each request into sendData_
 * and hands it to the session. The session reports the write through Written, which starts the
 * answer timer from the write time, and routes a matching frame to Take, which runs onAnswer and
 * then sends the next step or calls Finish. Every failure path goes through End, which clears the
 * state before calling onEnd once. A weak copy of alive_ guards each point where a callback could
 * have destroyed the runner.
 */
#include "session/chain_runner.h"

#include <algorithm>
#include <utility>

#include "session/exchange_texts.h"
#include "session/radio_session.h"

namespace trainradio {

ChainRunner::ChainRunner(RadioSession& session) : session_(session) { session_.Register(this); }

// The timer is stopped before unregistering because its callback captures this runner.
ChainRunner::~ChainRunner() {
  StopTimer();
  session_.Unregister(this);
}

ChainRunner::Start ChainRunner::Run(Chain chain) {
  if (busy_) return Start::kBusy;
  if (chain.steps.empty()) return Start::kEmpty;
  if (!session_.IsOpen()) return Start::kPortClosed;
  chain_ = std::move(chain);
  busy_ = true;
  // lastSuccess_ feeds the default done status, so a previous chain's text must not carry over
  // into this one.
  lastSuccess_.clear();
  SendStep();
  return Start::kStarted;
}

void ChainRunner::Then(ChainStep step) {
  if (busy_) chain_.steps.push_back(std::move(step));
}

void ChainRunner::Fail(const std::string& text) {
  if (busy_) End(ChainEndKind::kRefused, text);
}

std::optional<std::uint8_t> ChainRunner::Awaited() const {
  if (!busy_ || !current_) return std::nullopt;
  return current_->response;
}

bool ChainRunner::Awaits(const CheckedFrame& frame) const {
  // The mark check rejects a frame with the awaited code that was received before this request was
  // written.
  return currentWritten_ && Awaited() == frame.code() && frame.position >= currentMark_;
}

bool ChainRunner::TakeLate(std::uint8_t code) {
  if (late_ != code) return false;
  late_.reset();
  return true;
}

void ChainRunner::SendStep() {
  ChainStep step = std::move(chain_.steps.front());
  chain_.steps.pop_front();
  // The weak copy lets the method tell, after each callback, whether the runner was destroyed
  // meanwhile, without touching any member.
  const std::weak_ptr<char> alive = alive_;
  if (step.check) {
    if (const std::optional<std::string> refusal = step.check()) {
      // The step has already been popped, so a refusal ends the chain and nothing is sent.
      if (!alive.expired()) Fail(*refusal);
      return;
    }
  }
  const Bytes payload = step.payload ? step.payload() : Bytes{};
  if (alive.expired() || !busy_) return;
  // Header and check byte must fit the buffer too, so the check is never cut off.
  constexpr std::size_t kMaxPayload = frame::kSendDataSize - frame::kHeaderLength - 1;
  const Bytes request = ShortFrame::Build(step.request, ByteView(payload).first(std::min(payload.size(), kMaxPayload)));
  // Zeroing keeps sendData() as documented, with no bytes left over from a longer earlier request.
  sendData_.fill(0);
  const std::size_t count = std::min(request.size(), sendData_.size());
  std::copy_n(request.begin(), count, sendData_.begin());
  LineJobOptions options;
  options.pauseBefore = std::chrono::milliseconds(std::max(step.pauseBeforeMs, 0));
  options.extraHold = std::chrono::milliseconds(std::max(step.holdAfterMs, 0));
  const std::uint8_t code = step.request;
  current_ = std::move(step);
  currentWritten_ = false;
  // currentJob_ is reset to 0, so a write report for the previous step's job no longer matches.
  currentJob_ = 0;
  if (chain_.onRequest) chain_.onRequest(code);
  if (alive.expired() || !busy_) return;
  session_.HandOverRequest(*this, sendData_.data(), count, options);
}

void ChainRunner::Written(std::uint64_t jobId, EventLoop::TimePoint at, ReceivePosition mark) {
  if (!busy_ || !current_ || jobId != currentJob_) return;
  currentWritten_ = true;
  currentMark_ = mark;
  StopTimer();
  // The time-out counts from the write time `at`, so a step's pauseBefore does not use up its
  // answer time.
  timer_ = session_.loop().StartTimer(at + session_.timing().responseTimeout, [this] {
    // timer_ is cleared first so that StopTimer, called inside End, leaves alone a timer that has
    // already fired.
    timer_ = 0;
    OnTimeout();
  });
}

void ChainRunner::WriteFailed(std::uint64_t jobId, bool portOpen) {
  if (!busy_ || !current_ || jobId != currentJob_) return;
  End(ChainEndKind::kWriteFailed, portOpen ? kWriteFailedText : kPortClosedDuringText);
}

void ChainRunner::PortClosed() {
  if (busy_) End(ChainEndKind::kPortClosed, kPortClosedDuringText);
}

void ChainRunner::Take(const CheckedFrame& frame) {
  late_.reset();
  // The step is moved out before onAnswer runs, so a Fail from inside it finds no current step and
  // no pending timer.
  ChainStep step = std::move(*current_);
  current_.reset();
  currentWritten_ = false;
  StopTimer();
  const std::weak_ptr<char> alive = alive_;
  if (step.onAnswer) step.onAnswer(frame);
  if (alive.expired() || !busy_) return;  // the answer itself ended the chain
  session_.PublishStepDone(frame.code(), "\r\n" + step.successText);
  lastSuccess_ = step.successText;
  if (alive.expired() || !busy_) return;  // an observer ended it (the port closed meanwhile)
  if (chain_.steps.empty()) {
    Finish();
  } else {
    SendStep();
  }
}

void ChainRunner::Finish() {
  busy_ = false;
  ChainEnd end;
  // doneStatusOf takes precedence over doneStatus, which takes precedence over the last success
  // text without its "!"; for example, a last step of "OK!" with neither set gives "OK".
  end.status = chain_.doneStatusOf ? chain_.doneStatusOf() : chain_.doneStatus.value_or(StatusTextOf(lastSuccess_));
  std::function<void(const ChainEnd&)> onEnd = std::move(chain_.onEnd);
  // chain_ is reset and onEnd is moved out before the call, so onEnd may start a new chain on this
  // runner.
  chain_ = {};
  if (onEnd) onEnd(end);
}

void ChainRunner::End(ChainEndKind kind, const std::string& text) {
  busy_ = false;
  current_.reset();
  currentWritten_ = false;
  StopTimer();
  std::function<void(const ChainEnd&)> onEnd = std::move(chain_.onEnd);
  chain_ = {};
  if (onEnd) onEnd(ChainEnd{kind, text, kOperationFailedStatus});
}

void ChainRunner::OnTimeout() {
  if (!busy_ || !current_) return;
  // late_ remembers the awaited code, so the session can mark that answer as late when it arrives
  // after this time-out.
  late_ = current_->response;
  End(ChainEndKind::kTimedOut, kOperationFailedText);
}

void ChainRunner::StopTimer() {
  if (timer_ != 0) session_.loop().StopTimer(timer_);
  timer_ = 0;
}

}  // namespace trainradio
