#pragma once
// One radio on one port, without windows. The session owns the line: it
// opens and closes the link, paces every frame that goes out (the pauses a
// radio needs hold the line, not the thread that asked), checks every frame
// that comes in, hands each answer to the chain runner that asked for it,
// times the answers on its loop's clock, and publishes every frame, success
// line, mark and note to its observers (the monitor, a recording, the
// command line's trace).
//
// Threads: everything here runs on the loop thread (the thread that runs the
// session's EventLoop) unless said otherwise. The link's reader thread and
// the session's writer thread only queue into the session's inbox; the loop
// takes what came in batches. Nothing is called re-entrantly: an event raised
// while observers are being called reaches them after the current one, and a
// batch taken while another is being handled (a message box's nested loop)
// waits for it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/frame.h"
#include "link/link.h"
#include "link/link_clock.h"
#include "session/chain.h"
#include "session/exchange_texts.h"
#include "session/frame_event.h"
#include "session/line_writer.h"

namespace trainradio {

class ChainRunner;
class SessionInbox;
struct LineEvent;

struct LineTiming {
  // The line stays quiet this long after every write.
  std::chrono::milliseconds writeHold{50};
  // An answer is awaited this long from the moment its request was written.
  std::chrono::milliseconds responseTimeout{kResponseTimeoutMs};
};

// Who must hear of the port going away. Any member may be empty.
struct PortListener {
  // Close: the port is still open, frames handed to the line now go out
  // (SendUnanswered marks them to go out before the device closes).
  std::function<void()> closing;
  // After Close, and after a loss: the device is released, chains have ended.
  std::function<void()> closed;
  // The device went away by itself (after `closed`); the sentence names it.
  std::function<void(const std::string& reason)> lost;
};

// How a frame handed to the line is paced.
struct LineJobOptions {
  std::chrono::milliseconds pauseBefore{0};  // quiet time before it, counted from when the line is free
  std::chrono::milliseconds extraHold{0};    // quiet time after it, beyond LineTiming::writeHold
  bool flushOnClose = false;                 // written before Close closes the device
};

class RadioSession {
 public:
  // The runners that may take a received frame, first asked first.
  using Receivers = std::function<std::vector<ChainRunner*>()>;
  using Written = std::function<void(EventLoop::TimePoint writtenAt)>;

  // `link` must outlive the session. kWriterThread needs a loop on the
  // steady clock; `clock` times the writer thread's waits (the steady clock
  // when none is given; a manual one in tests).
  RadioSession(EventLoop& loop, Link& link, LineDriver driver, LineTiming timing = {},
               std::shared_ptr<LinkClock> clock = {});
  // The same, owning its link.
  RadioSession(EventLoop& loop, std::unique_ptr<Link> link, LineDriver driver, LineTiming timing = {});
  // Closes the port without the closing step's frames; no callback runs
  // after it returns. Runners and observers must be gone or unsubscribed.
  ~RadioSession();
  RadioSession(const RadioSession&) = delete;
  RadioSession& operator=(const RadioSession&) = delete;

  // --- port ---------------------------------------------------------------
  // Closes a port that is open (Close, with its listeners), then opens
  // `dwPort`; the writer starts when the device is held. No listener hears
  // of the open. The link's own result: false also when the device was
  // opened but could not be set up (IsOpen tells; link().LastFailure() and
  // LastFailureText() say why).
  bool Open(std::uint32_t dwPort, std::uint32_t baudRate);
  // Nothing when closed. `closing` listeners; the queued frames marked
  // flushOnClose go out with their pauses and the last write's hold (the
  // caller waits that long at most), every other queued frame is dropped;
  // the link is closed; running chains end kPortClosed; `closed` listeners.
  void Close();
  // Open and not lost.
  bool IsOpen() const;
  // Any thread. A frame handed over still waits for the line (a pause or a
  // hold before it).
  bool LineQueued() const { return writer_.Queued(); }
  std::uint32_t dwPort() const { return dwPort_; }
  Link& link() { return link_; }
  const Link& link() const { return link_; }
  int AddPortListener(PortListener listener);
  void RemovePortListener(int id);

  // --- receiving ----------------------------------------------------------
  // Asked at every checked frame; none set, or none returned: no runner
  // takes it (it is still published, then marked unexpected or late).
  void SetReceivers(Receivers receivers);

  // --- sending without a chain --------------------------------------------
  // `frame` goes out exactly as given, paced as `options` say (the monitor's
  // hand-sent frames, replies). Published as kSent with `origin` and
  // protocol 0: right after the write when it goes out at once, when handed
  // over when it is queued. `written` (loop thread) gets the time it went
  // out. Nothing, and nothing published, when the port is closed or `frame`
  // is empty. Returns when it goes out (or went out; Now() when nothing goes).
  EventLoop::TimePoint SendRaw(Bytes frame, SendOrigin origin, LineJobOptions options = {},
                               Written written = {});
  // A request no answer is awaited for (a transmitter switched off on the
  // way out): built as a chain's request is (payload cut at 250 bytes),
  // published with its code, and written before the device closes when the
  // port is being closed. Nothing when the port is closed.
  void SendUnanswered(std::uint8_t code, ByteView payload = {});

  // --- observers ----------------------------------------------------------
  // The observer must stay alive until Unsubscribe (or the session's end).
  int Subscribe(FrameObserver& observer);
  void Unsubscribe(int id);
  // A line in the log with protocol 0 ("\r\n备份: …", a transmitter note).
  void Note(std::string text, NoteForm form = NoteForm::kMonitorForm);

  EventLoop& loop() { return loop_; }
  const LineTiming& timing() const { return timing_; }

 private:
  friend class ChainRunner;
  struct JobOwner {
    ChainRunner* runner = nullptr;  // a chain's request
    Written written;                // a raw frame
    bool byHand = false;            // a raw frame the technician typed: a request too
  };
  // The answer a frame sent by hand may still get: the first checked frame
  // received after its write, within the response time-out.
  struct HandRequest {
    ReceivePosition mark = 0;
    EventLoop::TimePoint until{};
  };

  // --- for ChainRunner
  void Register(ChainRunner* runner);
  void Unregister(ChainRunner* runner);
  // Hands a chain's request (the frame at the start of `sendData`) to the line.
  void HandOverRequest(ChainRunner& runner, const std::uint8_t* sendData, std::size_t count,
                       LineJobOptions options);
  void PublishStepDone(std::uint8_t code, std::string text);

  // Hands `frame` to the line, publishes kSent, and delivers what became of
  // a frame written at once; the time it goes out.
  EventLoop::TimePoint HandOver(Bytes frame, std::uint8_t protocol, SendOrigin origin, LineJobOptions options,
                                JobOwner owner);
  void Drain();
  void Handle(const LineEvent& event);
  void HandleFrame(const ReceivedFrame& received);
  // The runner among `receivers` that awaits `frame`, or none.
  static ChainRunner* AwaitingRunner(const std::vector<ChainRunner*>& receivers, const CheckedFrame& frame);
  // True when `frame` answers the last frame sent by hand (which then has its answer).
  bool TakeHandAnswer(const CheckedFrame& frame);
  void HandleWritten(const LineReport& report);
  void HandleWriteFailed(const LineReport& report);
  void HandleLost(const std::string& reason);
  // The port is gone (closed or lost): writer stopped, link closed, chains ended.
  void EndOpen(bool flush);
  void Publish(FrameEvent event);
  void CallListeners(const std::function<void(const PortListener&)>& call);

  EventLoop& loop_;
  std::unique_ptr<Link> ownedLink_;
  Link& link_;
  LineTiming timing_;
  std::shared_ptr<SessionInbox> inbox_;
  LineWriter writer_;

  bool open_ = false;
  std::uint32_t dwPort_ = 0;
  std::uint64_t generation_ = 0;  // of the current open; inbox items of another are stale
  std::uint64_t nextJob_ = 1;
  std::map<std::uint64_t, JobOwner> jobs_;
  std::optional<HandRequest> handRequest_;
  std::vector<ChainRunner*> runners_;  // in the order they were made
  Receivers receivers_;
  std::map<int, PortListener> portListeners_;
  int nextPortListener_ = 1;
  std::map<int, FrameObserver*> observers_;
  int nextObserver_ = 1;
  std::deque<FrameEvent> pending_;  // events raised while publishing
  bool publishing_ = false;
  bool draining_ = false;
};

}  // namespace trainradio
