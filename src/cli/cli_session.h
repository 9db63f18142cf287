#pragma once
// What every command that talks to a radio shares: the host, the serial link
// on the chosen port, the program-wide values, progress and trace output.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "app/user_settings.h"
#include "cli/cli_options.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "records/record_store.h"

namespace trainradio::cli {

enum ExitStatus { kExitOk = 0, kExitRadio = 1, kExitUsage = 2 };

class CliSession {
 public:
  CliSession(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);
  ~CliSession();

  // Opens --port at --baud; prints the reason naming the device and returns
  // false when it cannot be opened.
  bool OpenPort();
  // False, with a line naming it, when --out names a directory, a device or
  // anything else that is not a regular file; nothing is sent to the radio then.
  bool CheckOutFile();
  // Frames go to `window` from now on.
  void Attach(ui::Window& window);
  // Runs the host until `done` or the time is up.
  bool WaitFor(const std::function<bool()>& done, int timeoutMs);

  const CliOptions& options() const { return options_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  CliHost& host() { return host_; }
  SerialLink& link() { return link_; }
  ProgramState& state() { return state_; }
  UserSettings& settings() { return settings_; }
  // Text last put into status part 2.
  const std::string& operationStatus() const { return operationStatus_; }
  // Every entry the windows added to the monitor log, in order.
  const std::vector<std::string>& logEntries() const { return logEntries_; }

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
  SerialLink link_;
  UserSettings settings_;
  std::unique_ptr<records::RecordStore> records_;
  ProgramState state_;
  std::string operationStatus_;
  std::string lastProgress_;
  std::vector<std::string> logEntries_;
  // Receives the link's loss on the UI thread, where running chains end.
  std::unique_ptr<ui::Window> lossWindow_;
};

// The progress line of a monitor log entry: what a step read or wrote, a mark
// or a note of the page, without its line breaks; nullopt for the entries of
// frames. A step's success text loses its "!".
std::optional<std::string> ProgressLine(const std::string& logText);

// Upper-cases ASCII letters, as the monitor shows its log.
std::string MonitorForm(std::string text);

}  // namespace trainradio::cli
