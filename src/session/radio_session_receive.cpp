// What comes in: frames checked, published and handed to the runner that
// asked for them; write reports; the loss of the port.

#include <algorithm>
#include <exception>

#include "core/frame_log_formatter.h"
#include "session/chain_runner.h"
#include "session/radio_session.h"
#include "session/session_inbox.h"

namespace trainradio {

void RadioSession::Drain() {
  // A batch is being handled further out (a message box's nested loop): it
  // takes what came meanwhile once it is done, in order.
  if (draining_) return;
  bool& draining = draining_;
  draining = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{draining};
  for (std::deque<LineEvent> events = inbox_->TakeAll(); !events.empty(); events = inbox_->TakeAll()) {
    for (const LineEvent& event : events) {
      // Items of an open that has ended since (closed, lost, reopened) are stale.
      if (event.generation == generation_) Handle(event);
    }
  }
}

void RadioSession::Handle(const LineEvent& event) {
  switch (event.kind) {
    case LineEvent::Kind::kFrame: HandleFrame(event.frame); break;
    case LineEvent::Kind::kWritten: HandleWritten(event.report); break;
    case LineEvent::Kind::kWriteFailed: HandleWriteFailed(event.report); break;
    case LineEvent::Kind::kLost: HandleLost(event.reason); break;
  }
}

void RadioSession::HandleFrame(const ReceivedFrame& received) {
  ChainRunner* taking = nullptr;
  try {
    CheckedFrame checked;
    checked.ComRece = received.data;
    checked.position = received.position;
    const auto& buf = checked.ComRece;
    if (!frame::IsStartByte(buf[0])) return;
    const std::size_t n = WholeFrameLength(ByteView(buf.data(), frame::kHeaderLength));
    if (n > frame::kMaxCheckedLength || n < 2) return;
    checked.length = n;
    FrameEvent event;
    event.kind = FrameEvent::Kind::kReceived;
    event.protocol = buf[frame::kOffsetCode];
    event.at = loop_.LocalNow();
    event.text = FrameLogFormatter::ReceivedText(event.at, buf.data(), n);
    event.frame.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    event.checkOk = VerifyFrame(ByteView(buf.data(), buf.size()), n);
    if (!event.checkOk) event.text += std::string("\r\n") + kBadCheckText;
    const bool decode = event.checkOk && buf[0] != frame::kLongStartNoDecode;
    // Who takes the frame is settled before anyone hears of it: an observer
    // may answer it at once, and its mark belongs with it, ahead of that answer.
    std::vector<ChainRunner*> receivers = receivers_ ? receivers_() : std::vector<ChainRunner*>{};
    ChainRunner* awaiting = decode ? AwaitingRunner(receivers, checked) : nullptr;
    bool late = false;
    bool handAnswer = false;
    if (decode && awaiting == nullptr) {
      for (ChainRunner* runner : receivers) {
        if (runner != nullptr && runner->TakeLate(checked.code())) {
          late = true;
          break;
        }
      }
      handAnswer = !late && TakeHandAnswer(checked);
      if (!handAnswer) event.mark = late ? kLateMark : kUnexpectedMark;
    }
    Publish(std::move(event));
    if (!decode || handAnswer) return;
    if (awaiting != nullptr) {
      // An observer may have ended the runner meanwhile.
      receivers = receivers_ ? receivers_() : std::vector<ChainRunner*>{};
      if (AwaitingRunner(receivers, checked) == awaiting) {
        taking = awaiting;
        awaiting->Take(checked);
        return;
      }
    }
    FrameEvent ignored;
    ignored.kind = FrameEvent::Kind::kIgnored;
    ignored.late = late;
    ignored.text = late ? kLateMark : kUnexpectedMark;
    ignored.at = loop_.LocalNow();
    Publish(std::move(ignored));
  } catch (...) {
    // The frame is lost, and the chain it was meant for ends rather than
    // waiting for nothing.
    try {
      Note(kReceiveFailedText);
      if (taking != nullptr && std::find(runners_.begin(), runners_.end(), taking) != runners_.end()) {
        taking->Fail(kReceiveFailedStatus);
      }
    } catch (...) {
    }
  }
}

ChainRunner* RadioSession::AwaitingRunner(const std::vector<ChainRunner*>& receivers, const CheckedFrame& frame) {
  for (ChainRunner* runner : receivers) {
    if (runner != nullptr && runner->Awaits(frame)) return runner;
  }
  return nullptr;
}

bool RadioSession::TakeHandAnswer(const CheckedFrame& frame) {
  if (!handRequest_ || frame.position < handRequest_->mark || loop_.Now() > handRequest_->until) return false;
  handRequest_.reset();
  return true;
}

void RadioSession::HandleWritten(const LineReport& report) {
  const auto it = jobs_.find(report.jobId);
  if (it == jobs_.end()) return;
  if (it->second.runner != nullptr) {
    it->second.runner->Written(report.jobId, report.at, report.mark);
    return;
  }
  // A raw frame's caller hears of it once; a failed write changes nothing for it.
  const Written written = std::move(it->second.written);
  if (it->second.byHand) {
    handRequest_ = HandRequest{report.mark, report.at + std::chrono::milliseconds(kResponseTimeoutMs)};
  }
  jobs_.erase(it);
  if (written) written(report.at);
}

void RadioSession::HandleWriteFailed(const LineReport& report) {
  const auto it = jobs_.find(report.jobId);
  if (it == jobs_.end()) return;
  ChainRunner* runner = it->second.runner;
  jobs_.erase(it);
  if (runner != nullptr) runner->WriteFailed(report.jobId, IsOpen());
}

void RadioSession::HandleLost(const std::string& reason) {
  EndOpen(false);
  CallListeners([](const PortListener& l) {
    if (l.closed) l.closed();
  });
  CallListeners([&reason](const PortListener& l) {
    if (l.lost) l.lost(reason);
  });
}

}  // namespace trainradio
