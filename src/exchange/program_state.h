#pragma once
// Program-wide values shared by the windows, handed to each of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "session/frame_event.h"
#include "session/radio_session.h"
#include "ui/host.h"
#include "ui/message.h"

namespace trainradio {

namespace records {
class RecordStore;
}

enum class TerminalPage { kBasic, kUser };

// Status-bar parts of the main window.
inline constexpr int kStatusConnection = 0;
inline constexpr int kStatusVersion = 1;
inline constexpr int kStatusOperation = 2;
inline constexpr const char* kStartStatusText = "状态信息";

struct ProgramState {
  // `sessionRef` runs on `hostRef`'s event loop and outlives this object.
  ProgramState(ui::Host& hostRef, RadioSession& sessionRef);
  ~ProgramState();
  // The services below refer to this object.
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  ui::Host& host;
  // The open port's radio session: the line, its chains, every frame's entry.
  RadioSession& session;
  // The session's link (the port's mapping, device paths).
  Link& link;

  // Main window.
  ui::WindowHandle MainWindowHandle = ui::kNoWindow;
  ui::WindowHandle CurrentPageWindow = ui::kNoWindow;
  ui::WindowHandle MonitorWindowHandle = ui::kNoWindow;

  // Port settings; not kept between runs.
  std::uint32_t CurrentPort = 1;
  std::uint32_t CurrentBaudRate = 0;
  // The device path the port was given as instead of a COM number (the
  // command line's --port PATH); empty when a COM number was chosen.
  std::string portPathGiven;
  // What the radio was reached by, as the technician named it: "COM1", or
  // the device path given.
  std::string PortName() const;

  bool MonitorPasswordFlag = false;

  // Monitor log and automatic reply.
  std::string MonitorLogText;
  bool DisplayStopped = false;
  bool AutoReplyEnabled = false;
  std::string ReceiveProtocolText;
  std::vector<std::string> ReplyList;

  TerminalPage ActiveTerminalPage = TerminalPage::kBasic;

  // Whether the pages read back what they wrote and name each value the radio
  // holds otherwise (menu "写后校验"); kept by the settings through `storeVerifyAfterWrite`.
  bool verifyAfterWrite = false;
  std::function<void(bool)> storeVerifyAfterWrite = [](bool) {};
  // Whether a page's write first reads what it will change and keeps it as a
  // backup (menu "写前备份"); kept by the settings through `storeBackupBeforeWrite`.
  bool backupBeforeWrite = false;
  std::function<void(bool)> storeBackupBeforeWrite = [](bool) {};
  // The test plan "按计划测试" runs, chosen last; kept by the settings through
  // `storeTestPlanPath`.
  std::string testPlanPath;
  std::function<void(const std::string&)> storeTestPlanPath = [](const std::string&) {};
  // Where backups go, and how many of them stay (0: all).
  std::string backupDirectory;
  std::size_t backupKeep = 500;

  // Files chosen by the user settings.
  std::string userProfilePath;      // per-user profile (section "Main": send history)
  std::string serialNumberFilePath; // factory numbering

  // The factory records, opened by the program from its settings. None in a
  // page that runs alone: it then records nothing and issues no machine codes.
  records::RecordStore* recordStore = nullptr;

  // Services wired by the main window. Defaults do nothing, so a page works
  // alone in a test.
  // Every entry the session publishes, as the monitor's log takes it (frames
  // the monitor sends itself it logs itself): a bridge until the monitor and
  // the command line observe the session themselves. Log through
  // session.Note, not through these.
  std::function<void(std::uint8_t protocol, const std::string& text)> AppendLog =
      [](std::uint8_t, const std::string&) {};
  // A line of the program's own that names a file (a backup's path): the
  // monitor keeps it as it is written, where frames and success lines are
  // shown upper-cased. Protocol 0; never answered automatically.
  std::function<void(const std::string& text)> AppendLogAsIs = [this](const std::string& text) {
    AppendLog(0, text);
  };
  // While held, an automatic reply a logged frame triggers waits; it runs
  // when the hold ends (the monitor; nothing without one).
  std::function<void(bool hold)> HoldAutoReply = [](bool) {};
  std::function<void(int part, const std::string& text)> SetStatusText = [](int, const std::string&) {};
  std::function<std::string(int part)> GetStatusText = [](int) { return std::string(); };
  // A page keyed the radio's transmitter (true) or switched it off again; the
  // main window keeps this in view where no status text can cover it.
  std::function<void(bool onAir)> ShowOnAir = [](bool) {};
  // The file whose values page `page` now holds ("" for none), for the caption.
  std::function<void(ui::WindowHandle page, const std::string& path)> ShowPageFile =
      [](ui::WindowHandle, const std::string&) {};

  // Where file dialogs open: the folder of the file last chosen, kept by the
  // user settings between runs ("" when none is known).
  std::function<std::string()> LastFileFolder = [] { return std::string(); };
  std::function<void(const std::string& folder)> RememberFileFolder = [](const std::string&) {};

  // Who must hear of the port going away: `closing` runs while the port is
  // still open (a page may switch a transmitter off), `closed` after it has
  // gone, closed or lost (running chains have ended). Any may be empty.
  struct PortListener {
    std::function<void()> closing;
    std::function<void()> closed;
    // After a successful open: another radio may hang on the line now.
    std::function<void()> opened = {};
  };
  int AddPortListener(PortListener listener);
  void RemovePortListener(int id);
  // Closes the port the way every window must (RadioSession::Close): the
  // `closing` listeners first, then the line, then the `closed` listeners.
  // Nothing happens when the port is closed already.
  void ClosePort() { session.Close(); }
  // After a successful open: status part 2 no longer holds what an earlier
  // line said (a failure, a result of another radio; the start text stays),
  // then the `opened` listeners.
  void PortOpened();

 private:
  class LogBridge;
  void CallListeners(std::function<void()> PortListener::*member);

  std::map<int, PortListener> portListeners_;
  int nextPortListener_ = 1;
  int sessionListener_ = 0;
  std::unique_ptr<LogBridge> logBridge_;
  int logSubscription_ = 0;
};

}  // namespace trainradio
