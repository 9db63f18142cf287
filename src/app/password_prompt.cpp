#include "app/password_prompt.h"

#include <poll.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "core/fd_write.h"

namespace trainradio {

namespace {

constexpr std::size_t kMaxLine = 1024;
// A signal that lands just before the read would not interrupt it; waking up
// this often sees its flag all the same.
constexpr int kInterruptCheckMs = 100;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

// A prompt that cannot be shown is not worth stopping for.
void WriteAll(int fd, const std::string& text) { WriteWhole(fd, text); }

// While a password is typed with the echo off, Ctrl-C or a kill must not leave
// the terminal silent: the signals only end the read, and the echo comes back.
class InterruptGuard {
 public:
  InterruptGuard() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the read must return
    ::sigaction(SIGINT, &action, &savedInt_);
    ::sigaction(SIGTERM, &action, &savedTerm_);
    ::sigaction(SIGHUP, &action, &savedHup_);
  }
  ~InterruptGuard() {
    ::sigaction(SIGINT, &savedInt_, nullptr);
    ::sigaction(SIGTERM, &savedTerm_, nullptr);
    ::sigaction(SIGHUP, &savedHup_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedTerm_ {};
  struct sigaction savedHup_ {};
};

}  // namespace

TerminalPasswordPrompt::TerminalPasswordPrompt(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd) {}

std::optional<std::string> TerminalPasswordPrompt::Read(const std::string& prompt) {
  InterruptGuard guard;
  termios saved{};
  const bool terminal = ::isatty(inputFd_) == 1 && ::tcgetattr(inputFd_, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    quiet.c_lflag |= ICANON;
    ::tcsetattr(inputFd_, TCSAFLUSH, &quiet);
  }
  // Only once the echo is off, so that nothing typed after the prompt shows.
  WriteAll(outputFd_, prompt);
  std::string line;
  bool ended = false;
  bool gotAny = false;
  while (interrupted == 0) {
    pollfd ready{inputFd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kInterruptCheckMs);
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    char c = 0;
    const ssize_t n = polled < 0 ? -1 : ::read(inputFd_, &c, 1);
    if (n < 0 && errno == EINTR && interrupted == 0) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    gotAny = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    if (line.size() < kMaxLine) line.push_back(c);
  }
  if (terminal) {
    ::tcsetattr(inputFd_, TCSAFLUSH, &saved);
    WriteAll(outputFd_, "\n");  // the user's Enter was not echoed
  }
  if ((ended && !gotAny) || interrupted != 0) {
    if (!line.empty()) ::sodium_memzero(line.data(), line.size());
    return std::nullopt;
  }
  return line;
}

}  // namespace trainradio
