#include "exchange/program_state.h"

#include <vector>

namespace trainradio {

// Hands every entry of the session to AppendLog, as the pages and their
// exchange used to log them.
class ProgramState::LogBridge final : public FrameObserver {
 public:
  explicit LogBridge(ProgramState& state) : state_(state) {}
  void OnFrameEvent(const FrameEvent& event) override {
    const bool monitorsOwn = event.kind == FrameEvent::Kind::kSent &&
                             (event.origin == SendOrigin::kHand || event.origin == SendOrigin::kReply);
    // The mark of a frame nobody took goes with the frame's entry (below):
    // an automatic reply sent while the entry is logged comes after both.
    if (monitorsOwn) return;
    if (event.kind == FrameEvent::Kind::kIgnored) {
      // Only a frame whose taker went away while it was being logged is
      // marked after the fact.
      if (!markLogged_) state_.AppendLog(event.protocol, event.text);
      markLogged_ = true;
    } else if (event.kind == FrameEvent::Kind::kReceived) {
      // The mark goes right under its frame: an automatic reply the frame
      // triggers waits until both are in the log.
      markLogged_ = !event.mark.empty();
      state_.HoldAutoReply(markLogged_);
      state_.AppendLog(event.protocol, event.text);
      if (markLogged_) state_.AppendLog(0, event.mark);
      state_.HoldAutoReply(false);
    } else if (event.kind == FrameEvent::Kind::kNote && event.form == NoteForm::kAsIs) {
      state_.AppendLogAsIs(event.text);
    } else {
      state_.AppendLog(event.protocol, event.text);
    }
  }

 private:
  ProgramState& state_;
  bool markLogged_ = true;  // the last received frame's mark is in the log already
};

ProgramState::ProgramState(ui::Host& hostRef, RadioSession& sessionRef)
    : host(hostRef), session(sessionRef), link(sessionRef.link()), logBridge_(std::make_unique<LogBridge>(*this)) {
  logSubscription_ = session.Subscribe(*logBridge_);
  sessionListener_ = session.AddPortListener({[this] { CallListeners(&PortListener::closing); },
                                              [this] { CallListeners(&PortListener::closed); }, {}});
}

ProgramState::~ProgramState() {
  session.RemovePortListener(sessionListener_);
  session.Unsubscribe(logSubscription_);
}

std::string ProgramState::PortName() const {
  return portPathGiven.empty() ? "COM" + std::to_string(CurrentPort) : portPathGiven;
}

int ProgramState::AddPortListener(PortListener listener) {
  const int id = nextPortListener_++;
  portListeners_.emplace(id, std::move(listener));
  return id;
}

void ProgramState::RemovePortListener(int id) { portListeners_.erase(id); }

void ProgramState::CallListeners(std::function<void()> PortListener::*member) {
  // Listeners may add or remove listeners (a window closing): call a copy.
  std::vector<std::function<void()>> calls;
  for (const auto& [id, listener] : portListeners_) {
    if (listener.*member) calls.push_back(listener.*member);
  }
  for (const auto& call : calls) call();
}

void ProgramState::PortOpened() {
  if (GetStatusText(kStatusOperation) != kStartStatusText) SetStatusText(kStatusOperation, "");
  CallListeners(&PortListener::opened);
}

}  // namespace trainradio
