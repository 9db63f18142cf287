#pragma once
// Running checks as a second, unprivileged account: permission checks are
// void for root, and CI runs the suite as root.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace trainradio::testing {

// The account the checks run as when the suite runs as root.
inline constexpr uid_t kUnprivilegedId = 65534;

// Runs `checks` as kUnprivilegedId in a child process when this process is
// root, else right here. Returns what the checks return (0 for success, else
// the number of the first check that failed), 99 when the account could not
// be taken, 98 when the child did not end normally.
inline int RunUnprivileged(const std::function<int()>& checks) {
  if (::geteuid() != 0) return checks();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0) _exit(99);
    _exit(checks());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 98;
  return WEXITSTATUS(status);
}

}  // namespace trainradio::testing
