#include <atomic>
#include <csignal>

#include "cli/commands.h"
#include "cli/frame_collector.h"
#include "session/radio_session.h"
#include "core/frame_log_formatter.h"
#include "monitor/traffic_recorder.h"

namespace trainradio::cli {

namespace {
std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }
}  // namespace

int RunMonitor(CliContext& session) {
  // The window asks for the monitor's password every time it opens.
  if (!session.CheckPassword(PasswordKind::kMonitor)) return kExitUsage;
  TrafficRecorder recorder;
  const std::string& logFile = session.options().logFile;
  if (!logFile.empty()) {
    if (const TrafficRecorder::Result started = recorder.Start(logFile); !started.ok()) {
      session.err() << "cannot record: " << started.error << "\n";
      return kExitUsage;
    }
  }
  bool recordingFailed = false;
  // A failed write ends the recording, not the monitoring; the exit status tells.
  auto checked = [&](const TrafficRecorder::Result& result) {
    if (result.ok()) return;
    recordingFailed = true;
    session.err() << "recording stopped: " << result.error << "\n";
  };
  // The frames are printed here, as they come, not as the log's trace.
  session.StopTrace();
  if (!session.OpenPort()) return kExitUsage;
  FrameCollector collector(session.radio());
  // Set once the session has heard of the loss (and said why): the frames
  // that came before it are printed first.
  bool gone = false;
  const int listener = session.radio().AddPortListener({.closing = {}, .closed = [&gone] { gone = true; }, .lost = {}});
  interrupted = false;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt {}, oldTerm {};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);
  std::size_t printed = 0;
  while (!interrupted && !gone) {
    session.WaitFor([&] { return interrupted.load() || gone || printed < collector.frames.size(); }, 200);
    while (printed < collector.frames.size()) {
      const Bytes& f = collector.frames[printed++];
      const ui::LocalTime now = session.host().Now();
      session.out() << ReceivedLines(now, f) << std::endl;
      if (recorder.IsRecording()) checked(recorder.Add(now, FrameLogFormatter::ReceivedText(now, f.data(), f.size())));
    }
    // Each batch reaches the file before the next wait.
    if (recorder.IsRecording()) checked(recorder.Flush());
  }
  if (recorder.IsRecording()) checked(recorder.Stop());
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  session.radio().RemovePortListener(listener);
  if (gone && !interrupted) {
    session.err() << "the serial line went away\n";
    return kExitRadio;
  }
  return recordingFailed ? kExitUsage : kExitOk;
}

}  // namespace trainradio::cli
