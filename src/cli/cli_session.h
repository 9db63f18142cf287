#pragma once
// What every command that talks to a radio shares: the host, the serial link
// on the chosen port, the program-wide values, progress and trace output.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_host.h"
#include "app/user_settings.h"
#include "cli/cli_options.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "records/record_store.h"

namespace trainradio::cli {

enum ExitStatus { kExitOk = 0, kExitRadio = 1, kExitUsage = 2 };

// The serial link as the windows use it, with every frame they send also
// shown to a tap (the verify after a write learns from it what was written).
class TappedLink : public Link {
 public:
  explicit TappedLink(SerialLink& link) : link_(link) {}
  void SetTap(std::function<void(ByteView)> tap) { tap_ = std::move(tap); }

  bool Open(std::uint32_t port, std::uint32_t baudRate) override { return link_.Open(port, baudRate); }
  bool IsOpen() const override { return link_.IsOpen(); }
  void Close() override { link_.Close(); }
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    if (tap_) tap_(ByteView(bytes, count));
    return link_.Write(bytes, count);
  }
  ReceivePosition LastWriteMark() const override { return link_.LastWriteMark(); }
  void SetNotifyWindow(NotifyTarget window) override { link_.SetNotifyWindow(window); }
  OpenFailure LastFailure() const override { return link_.LastFailure(); }
  std::string LastFailureText() const override { return link_.LastFailureText(); }
  std::string DevicePath(std::uint32_t port) const override { return link_.DevicePath(port); }

 private:
  SerialLink& link_;
  std::function<void(ByteView)> tap_;
};

class CliSession {
 public:
  CliSession(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err);
  ~CliSession();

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
  // Frames go to `window` from now on.
  void Attach(ui::Window& window);
  // Runs the host until `done` or the time is up.
  bool WaitFor(const std::function<bool()>& done, int timeoutMs);

  const CliOptions& options() const { return options_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  CliHost& host() { return host_; }
  SerialLink& link() { return link_; }
  // Every frame the windows send goes to `tap` too; an empty one ends it.
  void TapSent(std::function<void(ByteView)> tap) { tappedLink_.SetTap(std::move(tap)); }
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
  TappedLink tappedLink_{link_};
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

// A received frame as the monitor shows it, with the monitor's line under a
// frame whose check fails, and without the leading line breaks.
std::string ReceivedLines(const ui::LocalTime& now, const Bytes& frame);

}  // namespace trainradio::cli
