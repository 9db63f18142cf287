#pragma once
// The program: the one serial link, the program-wide values, the user
// settings and the main window, which runs modally until the program ends.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/password_prompt.h"
#include "app/user_settings.h"
#include "app/window_factories.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "ports/device_source.h"
#include "records/record_store.h"
#include "session/radio_session.h"
#include "ui/host.h"

namespace trainradio {

class Application {
 public:
  // `settingsDirectory` replaces the usual settings directory (see UserSettings).
  Application(ui::Host& host, WindowFactories factories = {},
              std::optional<std::string> settingsDirectory = std::nullopt);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the main window modally; the program's exit status (0). Settings that
  // cannot be used, and lines of them that are read as nothing, are named
  // first, once, in a message box.
  int Run();

  // `trainradio --set-password monitor|production [--system]`: asks twice for
  // the new password without echo on the terminal and stores its hash, in the
  // user's file or, with --system, in the system file. A password the system
  // file locks is refused without --system, naming who manages it; --system is
  // refused before asking when the system directory is not writable. 0 on
  // success, 1 when refused, the entries are empty, differ or cannot be
  // stored, 2 on bad usage.
  static int SetPasswordCommand(int argc, char** argv);
  static int SetPasswordCommand(const std::vector<std::string>& args, UserSettings& settings,
                                PasswordPrompt& prompt, std::ostream& out);

  // Replaces where the serial devices are read from (udev or /sys): a
  // recorded source in tests. Before Run.
  void UseDeviceSource(std::unique_ptr<ports::DeviceSource> source);

  ProgramState& state() { return state_; }
  SerialLink& link() { return link_; }
  RadioSession& session() { return session_; }
  UserSettings& settings() { return settings_; }
  const std::string& settingsProblem() const { return settingsProblem_; }
  MainDialog& mainDialog() { return main_; }

 private:
  ui::Host& host_;
  // Why the settings on disk are not used in this run; "" when they are.
  std::string settingsProblem_;
  UserSettings settings_;
  // What the settings hold that this run reads as nothing (see
  // UserSettings::Warnings, ApplyPortOverrides).
  std::vector<std::string> settingsWarnings_;
  // Opened on its first use; kept for the life of the pages that record.
  std::unique_ptr<records::RecordStore> records_;
  SerialLink link_;
  RadioSession session_;
  ProgramState state_;
  MainDialog main_;
  std::unique_ptr<ports::DeviceSource> devices_;
};

}  // namespace trainradio
