#include <atomic>
#include <csignal>

#include "cli/commands.h"
#include "cli/frame_collector.h"
#include "exchange/frame_log_formatter.h"

namespace trainradio::cli {

namespace {
std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }
}  // namespace

int RunMonitor(CliSession& session) {
  if (!session.OpenPort()) return kExitUsage;
  FrameCollector collector(session.host());
  collector.Create(nullptr);
  session.Attach(collector);
  interrupted = false;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt {}, oldTerm {};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);
  std::size_t printed = 0;
  while (!interrupted && session.link().IsOpen()) {
    session.WaitFor([&] { return interrupted.load() || printed < collector.frames.size(); }, 200);
    while (printed < collector.frames.size()) {
      const Bytes& f = collector.frames[printed++];
      session.out() << MonitorForm(FrameLogFormatter::ReceivedText(session.host().Now(), f.data(), f.size()))
                           .substr(2)
                    << std::endl;
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  if (!session.link().IsOpen() && !interrupted) {
    session.err() << "the serial line went away\n";
    return kExitRadio;
  }
  return kExitOk;
}

}  // namespace trainradio::cli
