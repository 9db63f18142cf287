#pragma once
// Reading a password on a terminal without echo, for the administrator's
// `trainradio --set-password` command.

#include <optional>
#include <string>

namespace trainradio {

class PasswordPrompt {
 public:
  virtual ~PasswordPrompt() = default;
  // Shows `prompt` and reads one line without its line end; nullopt at end of
  // input, on a read error or when interrupted.
  virtual std::optional<std::string> Read(const std::string& prompt) = 0;
};

// Reads from `inputFd`, writing prompts to `outputFd`. When the input is a
// terminal its echo is off while the line is typed and restored afterwards;
// other input (a pipe) is read as it is. Lines are cut at 1024 bytes. SIGINT,
// SIGTERM and SIGHUP during the read end it with nullopt, echo restored.
class TerminalPasswordPrompt : public PasswordPrompt {
 public:
  TerminalPasswordPrompt(int inputFd, int outputFd);
  std::optional<std::string> Read(const std::string& prompt) override;

 private:
  int inputFd_;
  int outputFd_;
};

}  // namespace trainradio
