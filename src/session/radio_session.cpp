/*
 * Ties a link, a line writer and an inbox to the loop thread. The link's reader callbacks and the
 * writer's reports become LineEvents pushed onto the inbox, which the loop drains. Each open and
 * each end of an open bumps a generation, so inbox items from an earlier open count as stale.
 * Every outgoing frame passes through HandOver, which records its owner by job id, hands it to the
 * writer and publishes kSent. Publish queues the events raised during publishing, so observers
 * receive them one at a time and in order.
 */
#include "session/radio_session.h"

#include <algorithm>
#include <utility>

#include "core/frame_log_formatter.h"
#include "session/chain_runner.h"
#include "session/session_inbox.h"

namespace trainradio {

namespace {

// Unsets a flag however the scope is left.
class FlagScope {
 public:
  // Publish uses this flag so that a nested Publish only queues its event.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

RadioSession::RadioSession(EventLoop& loop, Link& link, LineDriver driver, LineTiming timing,
                           std::shared_ptr<LinkClock> clock)
    : loop_(loop),
      link_(link),
      timing_(timing),
      inbox_(std::make_shared<SessionInbox>(loop, [this] { Drain(); })),
      writer_(loop, link, driver, std::move(clock), [inbox = inbox_.get()](const LineReport& report) {
        LineEvent event;
        event.kind = report.kind == LineReport::Kind::kWritten ? LineEvent::Kind::kWritten
                                                                : LineEvent::Kind::kWriteFailed;
        event.report = report;
        inbox->Push(std::move(event));
      }) {
  // The callbacks hold the inbox by shared pointer, so the inbox lives as long as the link keeps a
  // callback.
  link_.SetFrameSink([inbox = inbox_](const ReceivedFrame& frame) {
    LineEvent event;
    event.kind = LineEvent::Kind::kFrame;
    event.frame = frame;
    inbox->Push(std::move(event));
  });
  link_.SetLostCallback([inbox = inbox_](const std::string& reason) {
    LineEvent event;
    event.kind = LineEvent::Kind::kLost;
    event.reason = reason;
    inbox->Push(std::move(event));
  });
}

RadioSession::RadioSession(EventLoop& loop, std::unique_ptr<Link> link, LineDriver driver, LineTiming timing)
    : RadioSession(loop, *link, driver, timing) {
  // link_ is already bound to *link; moving the unique_ptr does not move the link itself.
  ownedLink_ = std::move(link);
}

RadioSession::~RadioSession() {
  // No flush here: destruction does not wait for closing frames. Clearing the sinks and detaching
  // the inbox keeps later callbacks from reaching this session.
  writer_.Stop(false);
  link_.Close();
  link_.SetFrameSink({});
  link_.SetLostCallback({});
  inbox_->Detach();
}

// --- port ---------------------------------------------------------------------------

bool RadioSession::Open(std::uint32_t dwPort, std::uint32_t baudRate) {
  Close();
  dwPort_ = dwPort;
  // Frames and losses of the device opened now belong to this open.
  inbox_->SetGeneration(++generation_);
  const bool opened = link_.Open(dwPort, baudRate);
  // open_ follows the link's state, not `opened`: a device that is held but could not be set up
  // still starts the writer.
  open_ = link_.IsOpen();
  if (open_) writer_.Start();
  return opened;
}

void RadioSession::Close() {
  if (!open_) return;
  CallListeners([](const PortListener& l) {
    if (l.closing) l.closing();
  });
  // The closing listeners ran while the port was still open, so the frames they handed over go out
  // in this flush.
  EndOpen(true);
  CallListeners([](const PortListener& l) {
    if (l.closed) l.closed();
  });
}

void RadioSession::EndOpen(bool flush) {
  open_ = false;
  // The writer stops before the link closes, so flushed frames still reach the device.
  writer_.Stop(flush);
  link_.Close();
  // What is still queued from the open that ended is stale.
  inbox_->SetGeneration(++generation_);
  // Job owners and the hand request belong to the open that ended; the runners hear of it through
  // PortClosed below.
  jobs_.clear();
  handRequest_.reset();
  // A runner's end may make or end other runners: each one still there, in order.
  const std::vector<ChainRunner*> runners = runners_;
  for (ChainRunner* runner : runners) {
    if (std::find(runners_.begin(), runners_.end(), runner) != runners_.end()) runner->PortClosed();
  }
}

bool RadioSession::IsOpen() const { return open_ && link_.IsOpen(); }

int RadioSession::AddPortListener(PortListener listener) {
  const int id = nextPortListener_++;
  portListeners_.emplace(id, std::move(listener));
  return id;
}

void RadioSession::RemovePortListener(int id) { portListeners_.erase(id); }

void RadioSession::CallListeners(const std::function<void(const PortListener&)>& call) {
  // Listeners may add or remove listeners (a window closing): call those
  // there at the start that are still there.
  std::vector<int> ids;
  for (const auto& [id, listener] : portListeners_) ids.push_back(id);
  for (const int id : ids) {
    const auto it = portListeners_.find(id);
    if (it == portListeners_.end()) continue;
    // Copied, so a call that removes this listener does not destroy the function while it runs.
    const PortListener listener = it->second;
    call(listener);
  }
}

void RadioSession::SetReceivers(Receivers receivers) { receivers_ = std::move(receivers); }

// --- sending ------------------------------------------------------------------------

EventLoop::TimePoint RadioSession::SendRaw(Bytes frame, SendOrigin origin, LineJobOptions options,
                                           Written written) {
  // A return of loop_.Now() means that nothing went out.
  if (!IsOpen() || frame.empty()) return loop_.Now();
  return HandOver(std::move(frame), 0, origin, options,
                  JobOwner{nullptr, std::move(written), origin == SendOrigin::kHand});
}

void RadioSession::SendUnanswered(std::uint8_t code, ByteView payload) {
  if (!IsOpen()) return;
  // The cut keeps the built frame within the send buffer's size, less the header and one more
  // byte.
  constexpr std::size_t kMaxPayload = frame::kSendDataSize - frame::kHeaderLength - 1;
  Bytes request = ShortFrame::Build(code, payload.first(std::min(payload.size(), kMaxPayload)));
  LineJobOptions options;
  // Marked flushOnClose, so a request handed over from a closing listener still goes out before
  // the device closes.
  options.flushOnClose = true;
  HandOver(std::move(request), code, SendOrigin::kUnanswered, options, JobOwner{});
}

void RadioSession::HandOverRequest(ChainRunner& runner, const std::uint8_t* sendData, std::size_t count,
                                   LineJobOptions options) {
  if (!IsOpen()) {
    runner.PortClosed();
    return;
  }
  // A runner has one request on the line at a time.
  std::erase_if(jobs_, [&runner](const auto& job) { return job.second.runner == &runner; });
  HandOver(Bytes(sendData, sendData + count), sendData[frame::kOffsetCode], SendOrigin::kRequest, options,
           JobOwner{&runner, {}});
}

EventLoop::TimePoint RadioSession::HandOver(Bytes frame, std::uint8_t protocol, SendOrigin origin,
                                            LineJobOptions options, JobOwner owner) {
  const std::uint64_t id = nextJob_++;
  // Set before Send, because a write at once reports back before Send returns.
  if (owner.runner != nullptr) owner.runner->currentJob_ = id;
  LineJob job;
  job.id = id;
  // A copy, since the frame is still needed for the published event.
  job.frame = frame;
  job.pauseBefore = options.pauseBefore;
  // The hold is the session's write hold plus the job's extra hold; the pause is taken as given.
  job.hold = timing_.writeHold + options.extraHold;
  job.flushOnClose = options.flushOnClose;
  jobs_[id] = std::move(owner);
  FrameEvent sent;
  sent.kind = FrameEvent::Kind::kSent;
  sent.protocol = protocol;
  sent.origin = origin;
  sent.frame = std::move(frame);
  EventLoop::TimePoint at{};
  const std::optional<ImmediateWrite> immediate = writer_.Send(std::move(job), &at);
  // Written at once: its report first (the answer's timer runs), then the
  // entry; queued: the entry now, so that the log keeps the order in which
  // frames were handed over.
  if (immediate) HandleWritten(immediate->written);
  // The log time is local time, taken after an immediate write's report has been handled.
  sent.at = loop_.LocalNow();
  sent.text = FrameLogFormatter::SentText(sent.at, sent.frame.data(), sent.frame.size());
  Publish(std::move(sent));
  // The failure comes after the kSent entry, so the log shows the frame before its failure.
  if (immediate && immediate->failed) HandleWriteFailed({LineReport::Kind::kWriteFailed, id});
  return at;
}

void RadioSession::PublishStepDone(std::uint8_t code, std::string text) {
  FrameEvent event;
  event.kind = FrameEvent::Kind::kStepDone;
  event.protocol = code;
  event.text = std::move(text);
  event.at = loop_.LocalNow();
  Publish(std::move(event));
}

void RadioSession::Note(std::string text, NoteForm form) {
  FrameEvent event;
  event.kind = FrameEvent::Kind::kNote;
  event.text = std::move(text);
  event.form = form;
  event.at = loop_.LocalNow();
  Publish(std::move(event));
}

// --- observers ----------------------------------------------------------------------

int RadioSession::Subscribe(FrameObserver& observer) {
  const int id = nextObserver_++;
  observers_[id] = &observer;
  return id;
}

void RadioSession::Unsubscribe(int id) { observers_.erase(id); }

void RadioSession::Publish(FrameEvent event) {
  event.dwPort = dwPort_;
  pending_.push_back(std::move(event));
  // A nested call only queues; the outer loop delivers the event after the current one.
  if (publishing_) return;
  FlagScope publishing(publishing_);
  while (!pending_.empty()) {
    // Moved out before delivery, since observers may publish and grow pending_ meanwhile.
    const FrameEvent current = std::move(pending_.front());
    pending_.pop_front();
    // The ids are taken first, so observers may unsubscribe during delivery; those removed are
    // skipped.
    std::vector<int> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (const int id : ids) {
      const auto it = observers_.find(id);
      if (it != observers_.end()) it->second->OnFrameEvent(current);
    }
  }
}

// --- runners ------------------------------------------------------------------------

void RadioSession::Register(ChainRunner* runner) { runners_.push_back(runner); }

void RadioSession::Unregister(ChainRunner* runner) {
  std::erase(runners_, runner);
  // No job keeps a pointer to the runner being removed.
  std::erase_if(jobs_, [runner](const auto& job) { return job.second.runner == runner; });
}

}  // namespace trainradio
