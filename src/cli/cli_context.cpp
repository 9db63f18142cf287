/*
 * Builds one command's runtime from the parsed options and settings. It connects the serial
 * session, the message host, the shared state, the record store and the frame trace, and it
 * watches received frames for the radio's machine code. Commands then open the port, optionally
 * read the identity, check passwords and files, attach a window and block on the event loop with
 * WaitFor-based helpers. The constructor registers callbacks that capture this and members; the
 * destructor removes them and closes the session.
 */
#include "cli/cli_context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <any>
#include <charconv>
#include <string_view>

#include "app/password_prompt.h"
#include "core/bounded_file.h"
#include "core/frame_log_formatter.h"
#include "exchange/command_exchange.h"
#include "exchange/receiving_window.h"
#include "protest/protest_commands.h"
#include "session/chain_runner.h"

namespace trainradio::cli {

std::string ReceivedLines(const ui::LocalTime& now, const Bytes& frame) {
  std::string text = FrameLogFormatter::ReceivedText(now, frame.data(), frame.size());
  // A frame that fails its check is still shown, with the bad-check notice after it.
  if (!VerifyFrame(frame, frame.size())) text += std::string("\r\n") + kBadCheckText;
  return MonitorForm(text).substr(2);
}

CliContext::CliContext(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err)
    : options_(options),
      out_(out),
      err_(err),
      host_(err, options.yes),
      // A writer thread keeps the line's pauses, as in the program.
      session_(loop_, link_, LineDriver::kWriterThread),
      settings_(settings),
      records_(records::MakeRecordStore(settings_.RecordStoreConfig())),
      state_(host_, session_),
      // Beside JSON Lines on stdout, progress goes to stderr.
      trace_(options_, options.json ? err : out, err_, lastProgress_) {
  host_.SetApplicationTitle("trainradio");
  // Port overrides from settings are applied to the link's mapping before any port is opened;
  // warnings are reported but do not stop the command.
  for (const auto& warning : settings_.ApplyPortOverrides(link_.Mapping())) err_ << warning << '\n';
  state_.userProfilePath = settings_.ProfilePath();
  state_.serialNumberFilePath = settings_.SerialNumberFile();
  state_.backupDirectory = settings_.BackupDirectory();
  state_.backupKeep = settings_.BackupKeep();
  state_.recordStore = records_.get();
  // The operation part is kept for GetStatusText; every non-empty text is printed unless --quiet.
  state_.SetStatusText = [this](int part, const std::string& text) {
    if (part == kStatusOperation) operationStatus_ = text;
    // A chain's last step and its end often say the same.
    if (!options_.quiet && !text.empty() && text != lastProgress_) out_ << text << '\n';
  };
  state_.GetStatusText = [this](int part) {
    return part == kStatusOperation ? operationStatus_ : std::string();
  };
  // Both subscriptions are removed in the destructor, since their targets are members.
  traceSubscription_ = session_.Subscribe(trace_);
  identitySubscription_ = session_.Subscribe(identityWatch_);
  portListener_ = session_.AddPortListener(
      {.closing = {}, .closed = {}, .lost = [this](const std::string& reason) { err_ << reason << '\n'; }});
}

CliContext::~CliContext() {
  // Undoes the constructor's registrations, whose callbacks capture this, and clears the receivers
  // before closing the session.
  session_.RemovePortListener(portListener_);
  session_.Unsubscribe(traceSubscription_);
  session_.Unsubscribe(identitySubscription_);
  session_.SetReceivers({});
  session_.Close();
}

void CliContext::StopTrace() {
  session_.Unsubscribe(traceSubscription_);
  traceSubscription_ = 0;
}

bool CliContext::OpenPort() {
  std::uint32_t port = 0;
  const std::string& p = options_.port;
  // Accepts the argument as a COM number only if the whole text is digits; for example, "3x" fails
  // here.
  auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
  if (ec != std::errc() || ptr != p.data() + p.size()) {
    if (p.empty() || p[0] != '/') {
      err_ << "--port must be a COM number (1..1024) or an absolute device path: " << p << '\n';
      return false;
    }
    // A device path is mapped onto COM 1 through an override, and the path is kept for later
    // messages.
    link_.Mapping().SetOverride(1, p);
    port = 1;
    state_.portPathGiven = p;
  }
  // Also catches 0 and out-of-range numbers from digit-only text.
  if (port < 1 || port > 1024) {
    err_ << "--port must be a COM number from 1 to 1024: " << p << '\n';
    return false;
  }
  state_.CurrentPort = port;
  state_.CurrentBaudRate = options_.baud;
  session_.Open(port, options_.baud);
  if (!session_.IsOpen()) {
    const std::string reason = link_.LastFailureText();
    err_ << (reason.empty() ? "cannot open " + link_.DevicePath(port) : reason) << '\n';
    return false;
  }
  // With identity required, a port that opens but does not answer counts as a failed open.
  if (identifyFirst_ && !ReadIdentity()) {
    identityFailed_ = true;
    return false;
  }
  return true;
}

bool CliContext::CheckOutFile(std::string_view command) {
  // The station has checked its folder.
  if (!outFolder_.empty()) return true;
  const std::string& path = options_.outFile;
  if (path.empty()) {
    err_ << command << " needs --out FILE\n";
    return false;
  }
  struct stat info {};
  // A path that does not exist yet is accepted and will be created. Only an existing path that is
  // not a regular file is refused.
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
  err_ << "cannot write " << path << ": "
       << (S_ISDIR(info.st_mode) ? "a directory" : "not a regular file (a device, FIFO or socket)") << '\n';
  return false;
}

void CliContext::IdentityWatch::OnFrameEvent(const FrameEvent& event) {
  // Only received, check-valid short-start frames carrying the machine-read answer code are used;
  // all other events are ignored.
  if (event.kind != FrameEvent::Kind::kReceived || !event.checkOk || event.frame.size() <= frame::kOffsetCode ||
      event.frame[frame::kOffsetStart] != frame::kShortStart ||
      event.frame[frame::kOffsetCode] != protest::code::kMachineRead) {
    return;
  }
  // The decoded code is kept in the report, where ReadIdentity and OutPath read it.
  report_.machineCode = protest::DecodeMachine(event.frame).machineCode;
}

bool CliContext::ReadIdentity() {
  ChainRunner runner(session_);
  // The runner is the only receiver while this runs. It must be replaced before the local runner
  // goes away, since the lambda holds its address.
  session_.SetReceivers([&runner] { return std::vector<ChainRunner*>{&runner}; });
  std::optional<ChainEnd> end;
  ChainStep step;
  step.request = protest::code::kReadMachine;
  step.payload = [] { return protest::EmptyPayload(); };
  step.response = protest::code::kMachineRead;
  step.onAnswer = [](const CheckedFrame&) {};
  Chain chain;
  chain.steps.push_back(std::move(step));
  chain.onEnd = [&end](const ChainEnd& e) { end = e; };
  const bool started = runner.Run(std::move(chain)) == ChainRunner::Start::kStarted;
  // Waits up to 60 s, and only if the chain actually started.
  if (started) WaitFor([&end] { return end.has_value(); }, 60000);
  // Restores the attached window's receivers, or none.
  if (attached_ != nullptr) {
    Attach(*attached_);
  } else {
    session_.SetReceivers({});
  }
  // Success needs both a finished chain and a code seen by IdentityWatch, which is subscribed
  // separately.
  if (end && end->kind == ChainEndKind::kDone && report_.machineCode) {
    if (!options_.quiet) out_ << "电台机器编码: " << *report_.machineCode << '\n';
    return true;
  }
  err_ << "电台未应答，未读到机器编码" << (end && !end->text.empty() ? ": " + end->text : std::string()) << '\n';
  return false;
}

void CliContext::SetOutFolder(std::string folder, std::string portName,
                              std::function<bool(const std::string&)> claim) {
  outFolder_ = std::move(folder);
  // A device path names no file: its last part does.
  const std::size_t slash = portName.rfind('/');
  // For example, "/dev/ttyUSB0" gives "ttyUSB0"; a name without a slash stays as it is.
  outPortName_ = slash == std::string::npos ? std::move(portName) : portName.substr(slash + 1);
  claimOutName_ = std::move(claim);
}

std::string CliContext::OutPath() {
  if (outFolder_.empty()) return options_.outFile;
  std::string name = report_.machineCode.value_or(outPortName_);
  // When the name is already claimed, the port name is added to it; for example, "0810001" on
  // ttyUSB1 becomes "0810001-ttyUSB1". The second claim's result is not checked.
  if (!claimOutName_(name)) {
    err_ << "另一台电台的机器编码也是 " << name << "，本台的文件名加上端口名\n";
    name += "-" + outPortName_;
    claimOutName_(name);
  }
  const std::string path = outFolder_ + "/" + name + ".ini";
  struct stat info {};
  // Without --yes, any existing entry, including a symlink because lstat is used, makes this
  // return "" so nothing is overwritten.
  if (!options_.yes && ::lstat(path.c_str(), &info) == 0) {
    err_ << path << " exists: not replaced (--yes replaces it)\n";
    return {};
  }
  return path;
}

// Longer first lines are not passwords; the read never goes further.
constexpr std::size_t kMaxPasswordLine = 1024;

bool CliContext::CheckPassword(PasswordKind kind) {
  // Skips the prompt or file once the password is marked trusted.
  if (passwordTrusted_) return true;
  std::string password;
  if (const std::string& file = options_.passwordFile; !file.empty()) {
    FileReadResult line = ReadFirstLine(file, kMaxPasswordLine);
    if (!line.ok()) {
      err_ << "cannot use the password file " << file << ": "
           << (line.error == FileReadError::kTooLarge
                   ? "its first line is longer than " + std::to_string(kMaxPasswordLine) + " bytes"
                   : FileReadErrorText(line, kMaxPasswordLine))
           << '\n';
      return false;
    }
    password = std::move(line.content);
  } else {
    // Reads from stdin and prompts on stderr, keeping stdout for output. The prompt text depends
    // on the password kind.
    TerminalPasswordPrompt prompt(STDIN_FILENO, STDERR_FILENO);
    auto typed = prompt.Read(kind == PasswordKind::kProductionTest ? "生产测试密码: " : "监视窗口密码: ");
    if (!typed) {
      err_ << "no password given (use --password-file F where nothing can be typed)\n";
      return false;
    }
    password = *typed;
  }
  if (!settings_.VerifyPassword(kind, password)) {
    err_ << "密码不正确!\n";
    return false;
  }
  return true;
}

const std::string* CliContext::InFile(std::string_view command) {
  // Returns a pointer into the options, valid for as long as the options are.
  if (!options_.inFile.empty()) return &options_.inFile;
  err_ << command << " needs --in FILE\n";
  return nullptr;
}

void CliContext::Attach(ui::Window& window) {
  // Remembered so that ReadIdentity can hand receivers back to this window.
  attached_ = &window;
  AttachReceivers(session_, host_, window);
}

CliContext::Outcome CliContext::WaitForSuccess(const std::string& successText, int timeoutMs) {
  // Only message boxes and trace entries added after this point count.
  const std::size_t boxes = host_.messageBoxes().size();
  const std::vector<std::string>& entries = trace_.entries();
  std::size_t seen = entries.size();
  bool done = false;
  WaitFor(
      [&] {
        // seen advances past each entry, so repeated predicate calls scan each new entry once.
        for (; seen < entries.size(); ++seen) {
          if (entries[seen].find(successText) != std::string::npos) done = true;
        }
        return done || host_.messageBoxes().size() > boxes;
      },
      timeoutMs);
  if (done) return Outcome::kDone;
  if (host_.messageBoxes().size() > boxes) {
    // Some chains end with their success text in a box of its own.
    if (host_.messageBoxes()[boxes].text == successText) return Outcome::kDone;
    // The generic failure text means the radio did not answer; any other box means it refused.
    return host_.messageBoxes()[boxes].text == kOperationFailedText ? Outcome::kNoAnswer : Outcome::kRefused;
  }
  // Integer division, so 1500 ms is reported as "1 s".
  err_ << "no result within " << timeoutMs / 1000 << " s\n";
  return Outcome::kTimedOut;
}

std::string CliContext::WaitForMessageBox(int timeoutMs) {
  const std::size_t boxes = host_.messageBoxes().size();
  WaitFor([&] { return host_.messageBoxes().size() > boxes; }, timeoutMs);
  // The text of the first new box, or "" on timeout.
  return host_.messageBoxes().size() > boxes ? host_.messageBoxes()[boxes].text : std::string();
}

bool CliContext::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  // Runs the event loop, so callbacks are handled while waiting; returns what RunUntil reports.
  return loop_.RunUntil(done, std::chrono::milliseconds(timeoutMs));
}

}  // namespace trainradio::cli
