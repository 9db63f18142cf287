// trainradio-sim: a simulated single-channel train radio on a pseudo-terminal.

#include <pthread.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "sim/pty_endpoint.h"
#include "sim/state_file.h"

namespace {

using trainradio::Bytes;
using namespace trainradio::sim;

constexpr const char* kUsage =
    "usage: trainradio-sim [options]\n"
    "Serves a simulated single-channel train radio on a pseudo-terminal.\n"
    "\n"
    "  --link PATH        make PATH a symbolic link to the terminal (removed on exit;\n"
    "                     an existing file that is not a symbolic link is left alone)\n"
    "  --state FILE       keep the radio's state in FILE (loaded at start, saved\n"
    "                     after every write command and at exit)\n"
    "  --verbose          print every request and response in hexadecimal\n"
    "  --baud RATE        9600 (default) or 19200, for --wire-timing\n"
    "  --wire-timing      hold every byte for 10 bit times, as a real line does\n"
    "  --seed N           seed of the varying readings (repeatable runs)\n"
    "faults (each counts the next responses):\n"
    "  --drop N           swallow N responses\n"
    "  --corrupt N        send N responses with a wrong check byte\n"
    "  --delay N          hold N responses back (see --delay-ms, default 2500)\n"
    "  --delay-ms MS\n"
    "  --noise N          put noise bytes before N responses\n"
    "  --split N          send N responses in two writes (see --split-ms, default 300)\n"
    "  --split-ms MS\n"
    "  --long N           send N responses as long frames (see --long-form)\n"
    "  --long-form FORM   ea (default), ec or nocheck\n"
    "  --hang-up-after N  close the line instead of sending response N+1\n"
    "  --help             show this text\n";

struct Options {
  std::string link;
  std::string stateFile;
  bool verbose = false;
  std::uint32_t seed = 0;
  PtyOptions pty;
};

std::optional<long> Number(const char* text, long low, long high) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

// Returns nullopt after printing the reason; `exitCode` says how to leave.
std::optional<Options> ParseArguments(int argc, char** argv, int& exitCode) {
  Options o;
  exitCode = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto count = [&](int& target, long high) {
      const auto v = Number(value, 0, high);
      if (!v) return false;
      target = static_cast<int>(*v);
      ++i;
      return true;
    };
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      exitCode = 0;
      return std::nullopt;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--wire-timing") {
      o.pty.wireTiming = true;
    } else if (arg == "--link" && value) {
      o.link = value;
      ++i;
    } else if (arg == "--state" && value) {
      o.stateFile = value;
      ++i;
    } else if (arg == "--baud") {
      const auto v = Number(value, 0, 1'000'000);
      ok = v && (*v == 9600 || *v == 19200);
      if (ok) o.pty.baud = static_cast<std::uint32_t>(*v), ++i;
    } else if (arg == "--seed") {
      const auto v = Number(value, 0, 0x7FFFFFFF);
      ok = v.has_value();
      if (ok) o.seed = static_cast<std::uint32_t>(*v), ++i;
    } else if (arg == "--drop") {
      ok = count(o.pty.faults.dropNext, 1'000'000);
    } else if (arg == "--corrupt") {
      ok = count(o.pty.faults.corruptNext, 1'000'000);
    } else if (arg == "--delay") {
      ok = count(o.pty.faults.delayNext, 1'000'000);
    } else if (arg == "--noise") {
      ok = count(o.pty.faults.noiseNext, 1'000'000);
    } else if (arg == "--split") {
      ok = count(o.pty.faults.splitNext, 1'000'000);
    } else if (arg == "--long") {
      ok = count(o.pty.faults.longNext, 1'000'000);
    } else if (arg == "--hang-up-after") {
      ok = count(o.pty.faults.hangUpAfter, 1'000'000);
    } else if (arg == "--delay-ms" || arg == "--split-ms") {
      int ms = 0;
      ok = count(ms, 600'000);
      (arg == "--delay-ms" ? o.pty.faults.delay : o.pty.faults.splitPause) = std::chrono::milliseconds(ms);
    } else if (arg == "--long-form" && value) {
      const std::string form = value;
      ++i;
      if (form == "ea") o.pty.faults.longForm = LongForm::kEa;
      else if (form == "ec") o.pty.faults.longForm = LongForm::kEc;
      else if (form == "nocheck") o.pty.faults.longForm = LongForm::kNoCheck;
      else ok = false;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "trainradio-sim: bad or incomplete option %s%s%s\n%s", arg.c_str(),
                   value ? " " : "", value ? value : "", kUsage);
      return std::nullopt;
    }
  }
  exitCode = 0;
  return o;
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  char two[4];
  for (auto b : bytes) {
    std::snprintf(two, sizeof two, "%02X ", b);
    out += two;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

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

// Makes `link` point to `target`, replacing only a symbolic link.
bool CreateLink(const std::string& link, const std::string& target) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    std::fprintf(stderr, "trainradio-sim: %s exists and is not a symbolic link; not replacing it\n",
                 link.c_str());
    return false;
  }
  const std::string temp = link + ".new";
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0 || ::rename(temp.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "trainradio-sim: cannot create link %s: %s\n", link.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Removes the link only while it still points at our terminal.
void RemoveLink(const std::string& link, const std::string& target) {
  char buffer[4096];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return;
  if (std::string(buffer, static_cast<std::size_t>(n)) == target) ::unlink(link.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const auto options = ParseArguments(argc, argv, exitCode);
  if (!options) return exitCode;

  RadioState state = DefaultRadioState();
  if (!options->stateFile.empty()) {
    auto loaded = LoadStateFile(options->stateFile);
    if (loaded.outcome == LoadOutcome::kBroken) {
      // Keep the damaged file for inspection instead of overwriting it.
      const std::string aside = options->stateFile + ".broken";
      const bool moved = ::rename(options->stateFile.c_str(), aside.c_str()) == 0;
      std::fprintf(stderr, "trainradio-sim: %s; starting with a default radio%s%s\n",
                   loaded.message.c_str(), moved ? ", damaged file kept as " : "",
                   moved ? aside.c_str() : "");
    } else if (loaded.outcome == LoadOutcome::kAbsent) {
      std::printf("no state file %s yet; starting with a default radio\n", options->stateFile.c_str());
    }
    state = std::move(loaded.state);
  }

  // Signals are taken from a descriptor; block them before any thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
  const int hungUpFd = ::eventfd(0, EFD_CLOEXEC);
  if (signalFd < 0 || hungUpFd < 0) {
    std::fprintf(stderr, "trainradio-sim: cannot set up signal handling: %s\n", std::strerror(errno));
    return 1;
  }

  RadioModel model(std::move(state));
  if (options->seed != 0) model.SeedReadings(options->seed);
  PtyRadio radio(std::move(model), options->pty);
  const bool verbose = options->verbose;
  radio.SetTrafficLog([verbose](const TrafficEvent& e) { PrintEvent(e, verbose); });
  const std::string stateFile = options->stateFile;
  if (!stateFile.empty()) {
    radio.SetStateListener([stateFile](const RadioState& s) {
      const std::string error = SaveStateFile(stateFile, s);
      if (!error.empty()) std::fprintf(stderr, "trainradio-sim: %s\n", error.c_str());
    });
  }
  radio.SetHangUpListener([hungUpFd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(hungUpFd, &one, sizeof one);
  });

  if (!options->link.empty()) {
    struct stat st {};
    if (::lstat(options->link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "trainradio-sim: %s exists and is not a symbolic link; not replacing it\n",
                   options->link.c_str());
      return 1;
    }
  }
  if (!radio.Start()) {
    std::fprintf(stderr, "trainradio-sim: %s\n", radio.ErrorText().c_str());
    return 1;
  }
  const std::string slave = radio.SlavePath();
  if (!options->link.empty() && !CreateLink(options->link, slave)) {
    radio.Stop();
    return 1;
  }
  std::printf("radio on %s%s%s (%u baud%s); Ctrl+C ends\n", slave.c_str(),
              options->link.empty() ? "" : ", linked as ", options->link.c_str(),
              static_cast<unsigned>(options->pty.baud), options->pty.wireTiming ? ", wire timing" : "");
  std::fflush(stdout);

  pollfd waits[2] = {{signalFd, POLLIN, 0}, {hungUpFd, POLLIN, 0}};
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "trainradio-sim: %s\n", std::strerror(errno));
      exitCode = 1;
      break;
    }
    if (waits[0].revents & POLLIN) {
      signalfd_siginfo info{};
      [[maybe_unused]] const auto n = ::read(signalFd, &info, sizeof info);
      break;
    }
    if (waits[1].revents & POLLIN) break;
  }

  radio.Stop();
  if (!options->link.empty()) RemoveLink(options->link, slave);
  if (!stateFile.empty()) {
    const std::string error = SaveStateFile(stateFile, radio.StateSnapshot());
    if (!error.empty()) {
      std::fprintf(stderr, "trainradio-sim: %s\n", error.c_str());
      exitCode = 1;
    }
  }
  ::close(signalFd);
  ::close(hungUpFd);
  return exitCode;
}
