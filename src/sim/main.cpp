// trainradio-sim: a simulated single-channel train radio on a pseudo-terminal.

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "sim/device_link.h"
#include "sim/pty_endpoint.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"

namespace {

using trainradio::Bytes;
using namespace trainradio::sim;

// Each byte becomes two upper-case hex digits and a space, and the trailing space is dropped;
// {0x96, 0x05} gives "96 05" and an empty input gives "".
std::string Hex(const Bytes& bytes) {
  std::string out;
  // Two digits, a space and the terminating NUL fill exactly four bytes.
  char two[4];
  for (auto b : bytes) {
    std::snprintf(two, sizeof two, "%02X ", b);
    out += two;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Request, response, ignored, fault and discarded events print only in verbose mode; hang-ups
// always go to stdout and errors always to stderr. stdout is flushed after each event so output
// appears at once even when piped.
void PrintEvent(const TrafficEvent& e, bool verbose) {
  using K = TrafficEvent::Kind;
  switch (e.kind) {
    case K::kRequest:
      if (verbose) std::printf("-> %s\n", Hex(e.bytes).c_str());
      break;
    case K::kResponse:
      if (verbose) std::printf("<- %s\n", Hex(e.bytes).c_str());
      break;
    case K::kIgnored:
    case K::kFault:
    case K::kDiscarded:
      if (verbose) std::printf("   (%s)\n", e.note.c_str());
      break;
    case K::kHangUp:
      std::printf("   (%s)\n", e.note.c_str());
      break;
    case K::kError:
      std::fprintf(stderr, "trainradio-sim: %s\n", e.note.c_str());
      break;
  }
  std::fflush(stdout);
}

// Signals are taken from a descriptor, so they are blocked before any thread
// starts; the hang-up listener wakes the same wait through an event counter.
struct EndSignals {
  int signalFd = -1;
  int hungUpFd = -1;
  ~EndSignals() {
    if (signalFd >= 0) ::close(signalFd);
    if (hungUpFd >= 0) ::close(hungUpFd);
  }
};

// A new thread inherits the calling thread's signal mask, so blocking here keeps these signals
// pending for the descriptor. When either descriptor cannot be created, false is returned and
// EndSignals closes whichever one did open.
bool SetUpEndSignals(EndSignals& ends) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ends.signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
  ends.hungUpFd = ::eventfd(0, EFD_CLOEXEC);
  if (ends.signalFd >= 0 && ends.hungUpFd >= 0) return true;
  std::fprintf(stderr, "trainradio-sim: cannot set up signal handling: %s\n", std::strerror(errno));
  return false;
}

// Returns 0 on a signal or a hang-up, 1 when waiting itself failed.
int WaitForEnd(const EndSignals& ends) {
  // Entry 0 watches for signals and entry 1 for the hang-up counter.
  pollfd waits[2] = {{ends.signalFd, POLLIN, 0}, {ends.hungUpFd, POLLIN, 0}};
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "trainradio-sim: %s\n", std::strerror(errno));
      return 1;
    }
    if (waits[0].revents & POLLIN) {
      signalfd_siginfo info{};
      // The read consumes the pending signal; only the fact that one arrived matters.
      [[maybe_unused]] const auto n = ::read(ends.signalFd, &info, sizeof info);
      return 0;
    }
    if (waits[1].revents & POLLIN) return 0;
  }
}

// The state to start from; nullopt (after the message) when the file is refused.
std::optional<RadioState> InitialState(const std::string& stateFile) {
  // An empty path means no state file: start from the defaults without touching any file.
  if (stateFile.empty()) return DefaultRadioState();
  StateStart start = StartFromStateFile(stateFile, std::time(nullptr));
  if (start.kind == StateStart::Kind::kRefused) {
    std::fprintf(stderr, "trainradio-sim: %s\n", start.message.c_str());
    return std::nullopt;
  }
  // A recovered start is still used, but its message goes to stderr as a warning; any message from
  // another accepted start goes to stdout.
  if (start.kind == StateStart::Kind::kRecovered) {
    std::fprintf(stderr, "trainradio-sim: %s\n", start.message.c_str());
  } else if (!start.message.empty()) {
    std::printf("%s\n", start.message.c_str());
  }
  return std::move(start.state);
}

// The hang-up listener runs on the serving thread and only adds one to the event counter, which
// ends WaitForEnd on the main thread. A failed save from the state listener is reported but does
// not stop serving.
void WireListeners(PtyRadio& radio, const SimOptions& options, int hungUpFd) {
  const bool verbose = options.verbose;
  radio.SetTrafficLog([verbose](const TrafficEvent& e) { PrintEvent(e, verbose); });
  if (!options.stateFile.empty()) {
    radio.SetStateListener([stateFile = options.stateFile](const RadioState& s) {
      const std::string error = SaveStateFile(stateFile, s);
      if (!error.empty()) std::fprintf(stderr, "trainradio-sim: %s\n", error.c_str());
    });
  }
  radio.SetHangUpListener([hungUpFd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(hungUpFd, &one, sizeof one);
  });
}

// Serves until a signal or a hang-up; returns the exit status.
int Serve(const SimOptions& options) {
  EndSignals ends;
  if (!SetUpEndSignals(ends)) return 1;
  std::optional<RadioState> initial = InitialState(options.stateFile);
  // A refused state file exits with status 2, the same as a command-line error; runtime failures
  // use 1.
  if (!initial) return 2;
  PtyRadio radio(StartingModel(options, std::move(*initial)), options.pty);
  WireListeners(radio, options, ends.hungUpFd);
  if (!radio.Start()) {
    std::fprintf(stderr, "trainradio-sim: %s\n", radio.ErrorText().c_str());
    return 1;
  }
  const std::string slave = radio.SlavePath();
  if (!options.link.empty()) {
    if (const std::string why = CreateDeviceLink(options.link, slave); !why.empty()) {
      std::fprintf(stderr, "trainradio-sim: %s\n", why.c_str());
      // The radio is stopped before returning, so the serving thread is joined and the terminal is
      // closed.
      radio.Stop();
      return 1;
    }
  }
  std::printf("radio on %s%s%s (%u baud%s); Ctrl+C ends\n", slave.c_str(),
              options.link.empty() ? "" : ", linked as ", options.link.c_str(),
              static_cast<unsigned>(options.pty.baud), options.pty.wireTiming ? ", wire timing" : "");
  std::fflush(stdout);

  int exitCode = WaitForEnd(ends);
  // Stopping first means the model can no longer change, so the final snapshot holds the last
  // state.
  radio.Stop();
  if (!options.link.empty()) RemoveDeviceLink(options.link, slave);
  if (!options.stateFile.empty()) {
    const std::string error = SaveStateFile(options.stateFile, radio.StateSnapshot());
    if (!error.empty()) {
      std::fprintf(stderr, "trainradio-sim: %s\n", error.c_str());
      // A failed final save turns an otherwise clean end into exit status 1.
      exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped, so the parser sees only the arguments.
  const auto parsed = ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.showHelp) {
    std::fputs(SimUsage(), stdout);
    return 0;
  }
  if (parsed.showVersion) {
    std::printf("trainradio-sim %s\n", trainradio::kVersion);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "trainradio-sim: %s\n%s", parsed.error.c_str(), SimUsage());
    return 2;
  }
  // The link path is checked before anything is opened, so a bad path fails with status 1 without
  // starting the radio.
  if (!parsed.options.link.empty()) {
    if (const std::string why = CheckDeviceLink(parsed.options.link); !why.empty()) {
      std::fprintf(stderr, "trainradio-sim: %s\n", why.c_str());
      return 1;
    }
  }
  return Serve(parsed.options);
}
