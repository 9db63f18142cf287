#pragma once
// The traffic monitor: the log of every frame the pages send and receive,
// hand-typed frames with their send history, and the automatic reply.

#include <cstdint>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/frame.h"
#include "exchange/program_state.h"
#include "monitor/monitor_dialog_template.h"
#include "monitor/traffic_recorder.h"
#include "ui/window.h"

namespace trainradio {

// The log is emptied once it has grown beyond this many characters.
inline constexpr std::size_t kMonitorLogLimit = 8000;
// Least time between two reply frames going out on the line.
inline constexpr std::uint32_t kReplyIntervalMs = 100;
// The automatic reply switches itself off when this many triggered runs
// follow each other, each within kAutoReplyLoopGapMs of the one before
// ending: the radio answers the replies with the trigger code, a loop.
inline constexpr int kAutoReplyLoopLimit = 50;
inline constexpr int kAutoReplyLoopGapMs = 1000;
// Quiet time after a hand-sent frame, beyond the pause after every frame.
inline constexpr int kSendPauseMs = 50;

// Timers of the monitor window.
inline constexpr int kReplyTimerId = 2;
inline constexpr int kRecordFlushTimerId = 3;
// Recorded entries reach the disk at the latest this long after they were logged.
inline constexpr int kRecordFlushMs = 500;
// Posted to the monitor when a recording write failed; the message box comes
// outside the page's frame handling that logged the entry.
inline constexpr std::uint32_t kWmRecordingFailed = ui::kWmUser + 620;

class MonitorDialog : public ui::Window {
 public:
  // Takes over state.AppendLog for as long as it lives; entries are dropped
  // until the window has been created.
  explicit MonitorDialog(ProgramState& state);
  ~MonitorDialog() override;

  // Adds one entry to the log (a frame text of FrameLogFormatter or a result
  // line) and answers a received frame whose code triggers the automatic reply.
  void AppendLog(std::uint8_t protocol, const std::string& text);
  // Adds a line that names a file, in the letters it was written with.
  void AppendLogAsIs(const std::string& text);

  // Sends every text of the reply list in order, the first at once and each
  // further one 100 ms after the one before went out on the line; frames
  // arriving meanwhile are handled in between. Does nothing while a run is
  // going on.
  void RunReplyList();
  bool IsReplyRunning() const { return replyRunning_; }
  // Ends a run before its next entry.
  void StopReplyRun();

  // Caption with the current port number, and what runs by itself (a reply
  // run, the automatic reply, a recording); also called when the port changes.
  void RefreshCaption();

  bool IsRecording() const { return recorder_.IsRecording(); }
  const std::string& recordingPath() const { return recorder_.path(); }

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnClose() override;

 private:
  void ClearLog();
  // Puts the whole log into the edit and counts it.
  void ShowWholeLog();
  void ToggleLog();
  void HistorySelected();
  void Send();
  void SaveToHistory();
  void Configure();
  void LoadHistory();
  // Hands the frame to the line, logs it as sent with protocol 0; false when
  // nothing was sent because the text is wrong (the user has been told).
  // `byHand`: typed into the send field, where the automatic check byte
  // applies and the line stays quiet kSendPauseMs longer. `goesOut` gets the
  // time the frame goes out.
  bool SendText(const std::string& text, bool byHand, EventLoop::TimePoint* goesOut);
  // A received frame matched the trigger: runs the list, or ends a loop.
  void AutoReply();
  void SendNextReply();
  void FinishReplyRun();
  // Run button: stops a run, else switches the automatic reply off, else runs.
  void RunButton();
  void RefreshRunButton();

  void ToggleRecording();
  void AppendEntry(std::uint8_t protocol, const std::string& text, bool upperCase);
  void Record(const std::string& text, bool upperCase);
  void RecordingFailed(const std::string& error);
  void FlushRecording();
  void SaveShown();

  ProgramState& state_;
  bool replyRunning_ = false;
  std::vector<std::string> runList_;  // the reply list as it was when the run began
  std::size_t runNext_ = 0;
  bool runTriggered_ = false;
  bool replyHeld_ = false;     // ProgramState::HoldAutoReply
  bool replyPending_ = false;  // a frame triggered a reply while held
  int triggeredInRow_ = 0;                  // triggered runs, each soon after the one before
  EventLoop::TimePoint lastTriggeredEnd_{};  // when the last triggered run ended
  TrafficRecorder recorder_;
  // The log as the edit shows it: its size in bytes and its length in GBK
  // bytes, which the 8000 limit counts.
  std::size_t shownBytes_ = 0;
  std::size_t shownGbkLength_ = 0;
};

}  // namespace trainradio
