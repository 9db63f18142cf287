#pragma once
// What every command that talks to a radio shares: the host of its pages, the
// loop it runs on, the radio session on the chosen port, the program-wide
// values, progress and trace output.

#include <memory>

#include <nlohmann/json.hpp>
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
#include "backup/radio_image.h"
#include "session/blocking_loop.h"
#include "session/radio_session.h"

namespace trainradio::cli {

enum ExitStatus { kExitOk = 0, kExitRadio = 1, kExitUsage = 2 };

// What one radio's command found beside its lines: the details of a radio's
// JSON object.
struct RadioReport {
  std::optional<std::string> machineCode;  // from the radio's own 0x9A answer
  std::optional<std::string> backupPath;   // the backup taken before a write
  std::optional<std::string> newCode;      // the code an init gave the radio
  std::vector<ValueDifference> differences;
  // Further fields of the radio's object that the command gives itself (a
  // plan run's verdict and measurements); they win over the common ones of
  // the same name.
  nlohmann::json details = nlohmann::json::object();
};

class CliContext {
 public:
  CliContext(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);
  ~CliContext();

  // Opens --port at --baud; prints the reason naming the device and returns
  // false when it cannot be opened (or, see IdentifyFirst, the radio says
  // not who it is).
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
  // From now on OpenPort asks the radio who it is (0x99) on a runner of its
  // own, so that its machine code names it before anything is written; a
  // radio that does not say fails the open (IdentityFailed tells).
  void IdentifyFirst() { identifyFirst_ = true; }
  bool IdentityFailed() const { return identityFailed_; }
  // The password was checked once for every radio of a station.
  void TrustPassword() { passwordTrusted_ = true; }
  // With several radios --out names a folder: a radio's file is named by its
  // machine code, or by `portName` while the code is unknown. `claim` is true
  // when no other radio of the run took a name; a code two radios answer
  // with gets the port's name behind it for the second.
  void SetOutFolder(std::string folder, std::string portName, std::function<bool(const std::string&)> claim);
  // The file a read saves to; "" after a line saying why not (a radio's file
  // in the folder that exists already, without --yes).
  std::string OutPath();
  RadioReport& report() { return report_; }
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
  bool ReadIdentity();

  RadioReport report_;
  // Takes the machine code from every checked 0x9A answer.
  class IdentityWatch final : public FrameObserver {
   public:
    explicit IdentityWatch(RadioReport& report) : report_(report) {}
    void OnFrameEvent(const FrameEvent& event) override;

   private:
    RadioReport& report_;
  } identityWatch_{report_};
  int identitySubscription_ = 0;
  bool passwordTrusted_ = false;
  bool identifyFirst_ = false;
  ui::Window* attached_ = nullptr;
  bool identityFailed_ = false;
  std::string outFolder_;
  std::string outPortName_;
  std::function<bool(const std::string&)> claimOutName_;
};

// A received frame as the monitor shows it, with the monitor's line under a
// frame whose check fails, and without the leading line breaks.
std::string ReceivedLines(const ui::LocalTime& now, const Bytes& frame);

}  // namespace trainradio::cli
