#pragma once
// What every command that talks to a radio shares: the host of its pages, the
// loop it runs on, the radio session on the chosen port, the program-wide
// values, progress and trace output.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/cli_trace.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "records/record_store.h"
#include "session/blocking_loop.h"
#include "session/radio_session.h"

namespace trainradio::cli {

enum ExitStatus { kExitOk = 0, kExitRadio = 1, kExitUsage = 2 };

class CliContext {
 public:
  CliContext(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);
  ~CliContext();

  // Opens --port at --baud; prints the reason naming the device and returns
  // false when it cannot be opened.
  bool OpenPort();
  // False, with a line naming it, when `command` was given no --out or --out
  // names a directory, a device or anything else that is not a regular file;
  // nothing is sent to the radio then.
  bool CheckOutFile(std::string_view command);
  // The password of `kind` from --password-file, else asked without echo;
  // false, said on the error stream, when it is not the right one.
  bool CheckPassword(PasswordKind kind);
  // The --in file; nullptr after a line saying that `command` needs one.
  const std::string* InFile(std::string_view command);
  // The runners of `window` take the radio's answers from now on.
  void Attach(ui::Window& window);
  // Runs the loop until `done` or the time is up.
  bool WaitFor(const std::function<bool()>& done, int timeoutMs);

  const CliOptions& options() const { return options_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  CliHost& host() { return host_; }
  BlockingLoop& loop() { return loop_; }
  RadioSession& radio() { return session_; }
  SerialLink& link() { return link_; }
  // Every request the windows hand to the line goes to `tap` too, as the
  // whole frame; an empty one ends it.
  void TapSent(std::function<void(ByteView)> tap) { trace_.SetTap(std::move(tap)); }
  // The command prints every frame itself: no trace of the log from now on.
  void StopTrace();
  ProgramState& state() { return state_; }
  UserSettings& settings() { return settings_; }
  // Text last put into status part 2.
  const std::string& operationStatus() const { return operationStatus_; }
  // Every entry the windows added to the monitor log, in order.
  const std::vector<std::string>& logEntries() const { return trace_.entries(); }

  enum class Outcome { kDone, kNoAnswer, kRefused, kTimedOut };
  // Runs the host until a log entry containing `successText` arrives (kDone),
  // or a message box appears: the response time-out (kNoAnswer) or any other
  // box (kRefused; its text has been printed). kTimedOut after `timeoutMs`.
  Outcome WaitForSuccess(const std::string& successText, int timeoutMs = 60000);
  // Runs the host until a message box appears; its text, or "" after timeoutMs.
  std::string WaitForMessageBox(int timeoutMs = 10000);

 private:
  const CliOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  CliHost host_;
  BlockingLoop loop_;
  SerialLink link_;
  RadioSession session_;
  UserSettings settings_;
  std::unique_ptr<records::RecordStore> records_;
  ProgramState state_;
  std::string operationStatus_;
  // The last progress line printed, shared with the status lines.
  std::string lastProgress_;
  CliTrace trace_;
  int traceSubscription_ = 0;
  int portListener_ = 0;
};

// A received frame as the monitor shows it, with the monitor's line under a
// frame whose check fails, and without the leading line breaks.
std::string ReceivedLines(const ui::LocalTime& now, const Bytes& frame);

}  // namespace trainradio::cli
