#pragma once
// The traffic monitor: the log of every frame the pages send and receive,
// hand-typed frames with their send history, and the automatic reply.

#include <cstdint>
#include <string>

#include "core/frame.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kMonitorDialogId = 145;
inline constexpr int kIdMonitorLog = 2084;
inline constexpr int kIdMonitorClearLog = 2079;
inline constexpr int kIdMonitorStopLog = 2080;
inline constexpr int kIdMonitorClose = 3085;
inline constexpr int kIdMonitorSendText = 2082;
inline constexpr int kIdMonitorClearSendText = 2083;
inline constexpr int kIdMonitorHistory = 1518;
inline constexpr int kIdMonitorSend = 2081;
inline constexpr int kIdMonitorSave = 2085;
inline constexpr int kIdMonitorConfigure = 2086;
inline constexpr int kIdMonitorRun = 2088;

inline constexpr const char* kMonitorCaption = "收发数据显示";
inline constexpr const char* kStopLogText = "停止显示";
inline constexpr const char* kContinueLogText = "继续显示";
// The log is emptied once it has grown beyond this many characters.
inline constexpr std::size_t kMonitorLogLimit = 8000;
// Least time between the starts of two reply frames.
inline constexpr std::uint32_t kReplyIntervalMs = 100;
// Pause after a hand-sent frame.
inline constexpr int kSendPauseMs = 50;

ui::DialogTemplate MonitorDialogTemplate();

class MonitorDialog : public ui::Window {
 public:
  // Takes over state.AppendLog for as long as it lives; entries are dropped
  // until the window has been created.
  explicit MonitorDialog(ProgramState& state);
  ~MonitorDialog() override;

  // Adds one entry to the log (a frame text of FrameLogFormatter or a result
  // line) and answers a received frame whose code triggers the automatic reply.
  void AppendLog(std::uint8_t protocol, const std::string& text);

  // Sends every text of the reply list in order, at least 100 ms apart. Does
  // nothing when called again while a run is going on (from inside a message
  // box of the run, whose loop may hand on received frames).
  void RunReplyList();

  // Caption with the current port number; also called when the port changes.
  void RefreshCaption();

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
  // Writes the frame, logs it as sent with protocol 0; false when nothing was
  // sent because the text is wrong (the user has been told).
  bool SendText(const std::string& text);

  ProgramState& state_;
  bool replyRunning_ = false;
  // The log as the edit shows it: its size in bytes and its length in GBK
  // bytes, which the 8000 limit counts.
  std::size_t shownBytes_ = 0;
  std::size_t shownGbkLength_ = 0;
};

}  // namespace trainradio
