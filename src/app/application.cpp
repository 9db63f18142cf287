/*
 * Builds and runs the program from the user settings, and serves the --set-password command. The
 * constructor depends on member declaration order: settingsProblem_ precedes settings_ and
 * settingsWarnings_ precedes link_, so PreparedSettings and MappingFrom write into members that
 * are already built. Each later member is made from earlier ones. The constructor body then copies
 * settings into state_ and gives it callbacks that write changes back.
 */
#include "app/application.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "app/about_dialog.h"
#include "app/records_window.h"
#include "doctor/doctor.h"
#include "exchange/command_exchange.h"
#include "ui/message.h"

namespace trainradio {

namespace {

void Warn(const std::string& text) { std::fprintf(stderr, "trainradio: %s\n", text.c_str()); }

constexpr const char* kDefaultsOnlyText = "本次运行只使用默认设置。";

// Settings that cannot be used are not half used: the program runs on the
// defaults alone and `problem` says why.
UserSettings PreparedSettings(std::optional<std::string> directory, std::string& problem) {
  UserSettings settings(std::move(directory));
  ProfileResult result = settings.Check();
  // Directories are made only for settings that passed Check. Whichever step fails first supplies
  // the message, and either failure puts the whole run on defaults.
  if (result.ok()) result = settings.EnsureDirectories();
  if (!result.ok()) {
    settings.UseDefaultsOnly();
    problem = result.message;
  }
  return settings;
}

// The mapping the settings give; `warnings` gets what they hold that is read
// as nothing.
PortMapping MappingFrom(const UserSettings& settings, std::vector<std::string>& warnings) {
  PortMapping mapping;
  // Assigned, not appended: the settings' own warnings come first, then the port override
  // problems. Each also goes to stderr at once, and Run shows them again.
  warnings = settings.Warnings();
  for (std::string& problem : settings.ApplyPortOverrides(mapping)) warnings.push_back(std::move(problem));
  for (const std::string& warning : warnings) Warn(warning);
  return mapping;
}

// The records window reads the store the settings name at the time it opens;
// the station window reads the settings the program runs on.
WindowFactories WithRecords(WindowFactories factories, const UserSettings& settings) {
  // A records factory from the caller is kept. This one captures settings by reference; that is
  // the Application's settings_, which is declared before main_ and so destroyed after it.
  if (!factories.records) {
    factories.records = [&settings](ProgramState& state) -> std::unique_ptr<ui::Window> {
      // Shown, never edited here; say so when the administrator decided it.
      const bool locked = settings.System().Locked("Records", "Database").has_value();
      return std::make_unique<RecordsWindow>(state.host, settings.RecordStoreConfig(),
                                             locked ? "（由系统管理员设定）" : "",
                                             RecordsWindow::Folders{state.LastFileFolder, state.RememberFileFolder});
    };
  }
  if (factories.stationWithSettings && !factories.station) {
    factories.station = [make = factories.stationWithSettings, &settings](ProgramState& state) {
      return make(state, settings);
    };
  }
  return factories;
}

void Wipe(std::string& text) {
  if (!text.empty()) ::sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace

Application::Application(ui::Host& host, WindowFactories factories,
                         std::optional<std::string> settingsDirectory)
    : host_(host),
      settings_(PreparedSettings(std::move(settingsDirectory), settingsProblem_)),
      records_(records::MakeRecordStore(settings_.RecordStoreConfig())),
      link_(MappingFrom(settings_, settingsWarnings_)),
      // The line's pauses are kept by a writer thread: the windows go on meanwhile.
      session_(host.eventLoop(), link_, LineDriver::kWriterThread),
      state_(host, session_),
      main_(state_,
            [this](PasswordKind kind, const std::string& password) {
              return settings_.VerifyPassword(kind, password);
            },
            WithRecords(std::move(factories), settings_)) {
  host_.SetApplicationTitle(kProductTitle);
  state_.userProfilePath = settings_.ProfilePath();
  state_.serialNumberFilePath = settings_.SerialNumberFile();
  // This is a raw pointer: records_ owns the store and, being declared before state_, is destroyed
  // after it.
  state_.recordStore = records_.get();
  if (settings_.System().Broken()) main_.CloseGuardedWindows(settings_.System().Problem());
  state_.verifyAfterWrite = settings_.VerifyAfterWrite();
  // The callback writes only to the settings and reports a failed write on stderr; it does not
  // itself change state_.verifyAfterWrite.
  state_.storeVerifyAfterWrite = [this](bool on) {
    if (const ProfileResult result = settings_.SetVerifyAfterWrite(on); !result.ok()) Warn(result.message);
  };
  state_.backupBeforeWrite = settings_.BackupBeforeWrite();
  state_.storeBackupBeforeWrite = [this](bool on) {
    if (const ProfileResult result = settings_.SetBackupBeforeWrite(on); !result.ok()) Warn(result.message);
  };
  state_.backupDirectory = settings_.BackupDirectory();
  state_.backupKeep = settings_.BackupKeep();
  state_.testPlanPath = settings_.TestPlanPath();
  state_.storeTestPlanPath = [this](const std::string& path) {
    if (const ProfileResult result = settings_.SetTestPlanPath(path); !result.ok()) Warn(result.message);
  };
  state_.LastFileFolder = [this] { return settings_.LastFileFolder(); };
  state_.RememberFileFolder = [this](const std::string& folder) {
    if (settings_.DefaultsOnly()) return;
    if (ProfileResult stored = settings_.SetLastFileFolder(folder); !stored.ok()) Warn(stored.message);
  };

  UseDeviceSource(ports::MakeSystemDeviceSource());
}

void Application::UseDeviceSource(std::unique_ptr<ports::DeviceSource> source) {
  // The previous source is destroyed here; main_ gets services pointing at the new one at the end
  // of this call.
  devices_ = std::move(source);
  PortServices services;
  services.devices = devices_.get();
  services.remap = [this](std::uint32_t port, const std::string& path) -> std::string {
    // Returns the text to show, or an empty string on success. The override reaches the live
    // mapping only after the settings stored it, so the link does not use a mapping the settings
    // failed to store.
    if (settings_.DefaultsOnly()) return "设置文件不可用，本次运行不能更改串口映射";
    if (const ProfileResult stored = settings_.SetPortOverride(port, path); !stored.ok()) return stored.message;
    link_.Mapping().SetOverride(port, path);
    return {};
  };
  services.diagnose = [](std::uint32_t port, const std::string& path) {
    // A source of its own: this runs on a worker thread.
    const std::unique_ptr<ports::DeviceSource> listing = ports::MakeSystemDeviceSource();
    doctor::DoctorEnvironment env;
    env.source = listing.get();
    env.selfPid = static_cast<int>(::getpid());
    return doctor::ReportText(doctor::Diagnose({"COM" + std::to_string(port), path, port}, env));
  };
  main_.UsePorts(std::move(services));
}

Application::~Application() = default;

int Application::Run() {
  // Everything about the settings in one box, said once.
  std::string problems;
  // Example: a problem P and warnings W1 and W2 give P, a newline, the defaults-only sentence,
  // then W1 and W2, each after a blank line.
  if (!settingsProblem_.empty()) problems = settingsProblem_ + "\n" + kDefaultsOnlyText;
  for (const std::string& warning : settingsWarnings_) problems += (problems.empty() ? "" : "\n\n") + warning;
  const SystemSettings& system = settings_.System();
  if (system.Broken()) problems += (problems.empty() ? "" : "\n\n") + system.Problem();
  if (!problems.empty()) {
    host_.MessageBox(nullptr, problems, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
  }
  main_.RunModal(nullptr);
  // The session closes only after the modal loop returns; a main window with no exit status gives
  // 0.
  session_.Close();
  return main_.exitStatus().value_or(0);
}

int Application::SetPasswordCommand(int argc, char** argv) {
  std::vector<std::string> args;
  // argv[0] is skipped, so args[0] is the option itself; a null entry becomes an empty string.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  UserSettings settings;
  TerminalPasswordPrompt prompt(STDIN_FILENO, STDERR_FILENO);
  return SetPasswordCommand(args, settings, prompt, std::cerr);
}

int Application::SetPasswordCommand(const std::vector<std::string>& args, UserSettings& settings,
                                    PasswordPrompt& prompt, std::ostream& out) {
  // Example: "--set-password monitor --system" sets system. "--set-password monitor extra" has
  // three entries without --system, so it gets the usage text and 2.
  const bool system = args.size() == 3 && args[2] == "--system";
  // For an empty or one-entry args, size() != 2 with system false settles the test, so args[0] and
  // args[1] are never read out of range.
  if ((args.size() != 2 && !system) || args[0] != "--set-password" ||
      (args[1] != "monitor" && args[1] != "production")) {
    out << "用法: trainradio --set-password monitor|production [--system]\n"
           "  monitor     监视窗口的密码\n"
           "  production  生产测试的密码\n"
           "  --system    写入系统设置文件，对本机所有用户生效并锁定（需 root）\n";
    return 2;
  }
  const PasswordKind kind = args[1] == "monitor" ? PasswordKind::kMonitor : PasswordKind::kProductionTest;
  // Refused before the password is typed, not after.
  if (system) {
    if (const std::string problem = settings.SystemWriteProblem(); !problem.empty()) {
      out << problem << "，未作修改。\n";
      return 1;
    }
  } else if (settings.PasswordLocked(kind)) {
    const SystemSettings& locks = settings.System();
    out << (args[1] == "monitor" ? "监视窗口的密码" : "生产测试的密码")
        << (locks.Broken() ? "由系统设置文件决定，而" + locks.Problem() : locks.LockedBy() + "，不能在此修改。")
        << "\n请联系系统管理员，或由管理员运行 trainradio --set-password " << args[1] << " --system。\n";
    return 1;
  } else if (ProfileResult usable = settings.Check(); !usable.ok()) {
    // A hash added to a damaged file would sit among lines nobody can read.
    out << usable.message << "，未作修改。\n";
    return 1;
  }
  std::optional<std::string> first = prompt.Read("新密码: ");
  if (!first) {
    out << "未读到密码，未作修改。\n";
    return 1;
  }
  if (first->empty()) {
    out << "密码不能为空，未作修改。\n";
    return 1;
  }
  std::optional<std::string> second = prompt.Read("再输入一次: ");
  // Stays 1 on every branch but the last, so only a stored, matching, non-empty password gives 0.
  int status = 1;
  if (!second) {
    out << "未读到密码，未作修改。\n";
  } else if (*second != *first) {
    out << "两次输入的密码不一致，未作修改。\n";
  } else if (ProfileResult stored = system ? settings.SetSystemPassword(kind, *first)
                                            : settings.SetPassword(kind, *first);
             !stored.ok()) {
    out << stored.message << "\n";
  } else {
    out << "密码已保存到 "
        << (system ? SystemSettings::WriteTarget(std::getenv("XDG_CONFIG_DIRS"), settings.System())
                   : settings.ProfilePath())
        << "。\n";
    status = 0;
  }
  // Every path past the second prompt wipes here; the earlier returns hold no entry or an empty
  // one.
  Wipe(*first);
  if (second) Wipe(*second);
  return status;
}

}  // namespace trainradio
