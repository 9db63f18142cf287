/*
 * Tests of the application shell: starting up behind the port dialog, reporting unusable settings
 * once, talking to a radio over a pseudo terminal, remembering file and backup folders and the
 * safety menus, the set-password command, and the terminal password prompt. Most tests build a
 * HeadlessHost, register a script for each modal dialog id with ScriptModal, and then construct
 * the Application and call Run. Those scripts fire only while Run shows the modals, and each
 * main-window script ends by clicking the exit button so that Run returns. MapPortsInto keeps the
 * link off real devices. The password tests drive SetPasswordCommand with a ScriptedPrompt and an
 * ostringstream, and the prompt tests play the terminal's side through openpty or plain pipes.
 */
#include "app/application.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/about_dialog.h"
#include "app/password_prompt.h"
#include "app/records_window.h"
#include "app/program_windows.h"
#include "terminal/terminal_file.h"
#include "terminal/terminal_settings_dialog.h"
#include "app_test_support.h"
#include "link/link_test_support.h"
#include "support/broken_settings.h"
#include "support/system_settings_file.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using apptest::RecordingWindow;
using apptest::TempDir;

// Keeps every test away from the machine's real serial devices.
void MapPortsInto(const std::string& dir) {
  // Gives ports 1 to 4 each an override path of the form dir/absent-tttyN. This function never
  // creates those paths, so opening any of them cannot reach a real serial device.
  UserSettings settings(dir);
  for (std::uint32_t port = 1; port <= 4; ++port) {
    settings.SetPortOverride(port, dir + "/absent-tty" + std::to_string(port));
  }
}

// Cancelling the port dialog must end Run with status 0. The main dialog's script would set
// mainWindowRan, so it staying false proves the main window never ran.
TEST(ApplicationTest, CancelAtStartEndsTheProgramBeforeTheMainWindowShows) {
  TempDir temp;
  const std::string dir = temp.path() + "/settings";
  ui::HeadlessHost host;
  bool mainWindowRan = false;
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortCancelButton); });
  host.ScriptModal(kMainDialogId, [&](ui::Window&) { mainWindowRan = true; });

  Application app(host, {}, dir);
  // These checks come before Run, so the constructor alone must create the settings directory and
  // derive both file paths inside it.
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits, so 0700 means the owner alone has read,
  // write and search rights.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(app.state().userProfilePath, dir + "/trainradio.ini");
  EXPECT_EQ(app.state().serialNumberFilePath, dir + "/ProTestSerial.ini");

  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(host.quitStatus(), 0);
  EXPECT_FALSE(mainWindowRan);
  EXPECT_EQ(app.mainDialog().terminalSettingsWindow(), nullptr);
  EXPECT_TRUE(host.messageBoxes().empty());
}

// Each broken case's make builds a settings directory under the temp path and returns it. The run
// must show exactly one box, naming that directory, the case's reason and the phrase that defaults
// apply.
TEST(ApplicationTest, UnusableSettingsAreNamedOnceAtStartAndTheDefaultsApply) {
  for (const auto& c : testing::BrokenSettingsCases()) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const std::string dir = c.make(temp.path());
    ui::HeadlessHost host;
    std::size_t boxesBeforePortDialog = 0;
    // Counting boxes inside the port dialog's script captures what was shown before that dialog
    // opened. A count of 1 there, with a total of 1, puts the single box at start and none later.
    host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
      boxesBeforePortDialog = host.messageBoxes().size();
      w.Click(kIdPortCancelButton);
    });
    Application app(host, {}, dir);
    // With the whole file unusable, port 1 falls back to the default device path, and this is
    // already true right after construction.
    EXPECT_EQ(app.link().DevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(boxesBeforePortDialog, 1u);
    const std::string& text = host.messageBoxes()[0].text;
    EXPECT_NE(text.find(dir), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find("默认设置"), std::string::npos) << text;
  }
}

// What the settings hold that is read as nothing is named in the one box at
// start; the rest of the file is used all the same.
TEST(ApplicationTest, LinesReadAsNothingAreNamedAtStartAndTheRestIsUsed) {
  TempDir temp;
  const std::string dir = temp.path() + "/settings";
  std::filesystem::create_directories(dir);
  // The file uses CRLF line ends and mixes one good line with three bad ones: a key before any
  // section, a relative [Ports] path and a relative [Backup] directory.
  apptest::WriteFile(dir + "/trainradio.ini", "Keep=3\r\n[Ports]\r\nCOM1=" + dir + "/absent-tty1\r\nCOM2=ttyS1\r\n"
                                              "[Backup]\r\nDirectory=backups\r\n");
  ui::HeadlessHost host;
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortCancelButton); });
  Application app(host, {}, dir);
  // The absolute COM1 line is still applied even though other lines in the same file are rejected.
  EXPECT_EQ(app.link().DevicePath(1), dir + "/absent-tty1");
  EXPECT_EQ(app.state().backupDirectory, dir + "/backups");
  EXPECT_EQ(app.Run(), 0);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const std::string& text = host.messageBoxes()[0].text;
  for (const char* named : {"第 1 行的键不在任何 [节] 之下", "[Backup] Directory=backups 不是绝对路径",
                            "[Ports] COM2=ttyS1 不是绝对路径"}) {
    EXPECT_NE(text.find(named), std::string::npos) << text;
  }
  // Unlike the broken-file cases, the defaults phrase must be absent, because only single lines
  // were dropped.
  EXPECT_EQ(text.find("默认设置"), std::string::npos) << text;
}

TEST(ApplicationTest, RadioOnAPseudoTerminalFromOpenToHangUp) {
  TempDir temp;
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  MapPortsInto(temp.path());
  ASSERT_TRUE(UserSettings(temp.path()).SetPortOverride(1, pty.Path()).ok());

  // The host runs on real time here because bytes pass through a real pseudo terminal, and
  // RunUntil waits against a limit.
  ui::HeadlessHost host(ui::HeadlessHost::Clock::kReal);
  RecordingWindow* page = nullptr;
  WindowFactories factories;
  // The factory keeps a raw pointer to the page while the Application takes ownership of the
  // window. The pointer is only used while app is alive.
  factories.terminalSettings = [&](ProgramState& state) {
    auto window = std::make_unique<RecordingWindow>(state, kTerminalSettingsPageId, ui::DialogKind::kChild);
    page = window.get();
    return window;
  };
  Application app(host, factories, temp.path());

  // Ask(0x22) expects the answer code request + 1, which is 0x23, so this frame with a three-byte
  // payload answers that step.
  const Bytes response = ShortFrame::Build(0x23, Bytes{0x01, 0x02, 0x03});
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
  host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    // 1,9600,N,8,1 means port 1 at 9600 baud, no parity, 8 data bits and 1 stop bit.
    EXPECT_EQ(w.StatusText(kIdMainStatusBar, kStatusConnection), "连接信息:1,9600,N,8,1");
    ASSERT_NE(page, nullptr);
    // The page asks; the radio's answer reaches its runner.
    ASSERT_TRUE(page->Ask(0x22));
    // The bare request frame for 0x22 must be exactly the five bytes read within two seconds.
    ASSERT_EQ(pty.Receive(5, std::chrono::seconds(2)), ShortFrame::Build(0x22));
    ASSERT_TRUE(pty.Send(response));
    // answers is raised only by the step's onAnswer, so reaching 1 shows the frame was routed to
    // this page's runner.
    ASSERT_TRUE(host.RunUntil([&] { return page->answers == 1; }, 3000));

    // The radio's side goes away: the main window says so and offers to reopen.
    pty.CloseMaster();
    ASSERT_TRUE(host.RunUntil([&] { return !host.messageBoxes().empty(); }, 3000));
    EXPECT_NE(host.messageBoxes()[0].text.find(pty.Path()), std::string::npos);
    EXPECT_EQ(w.StatusText(kIdMainStatusBar, kStatusConnection), "连接信息:串口未打开");
    EXPECT_TRUE(w.IsEnabled(kIdMainOpenButton));
    w.Click(kIdMainExitButton);
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(host.quitStatus(), 0);
  // After exit the link must be closed.
  EXPECT_FALSE(app.link().IsOpen());
}

// Saves or opens the terminal parameter file from the main window, with
// `answer` for the file dialog; the folder the dialog opened in.
std::string TerminalFileFolder(ui::HeadlessHost& host, Application& app, int button, const std::string& answer) {
  // The sentinel strings make a missing page or missing dialog show up as a readable EXPECT_EQ
  // mismatch instead of a null dereference.
  ui::Window* page = app.mainDialog().terminalSettingsWindow();
  if (page == nullptr) return "no page";
  host.AnswerFileDialog(answer);
  page->Click(button);
  // Pump lets the click's file dialog be processed before fileDialogs is read. back() is the most
  // recent dialog.
  host.Pump();
  return host.fileDialogs().empty() ? "no dialog" : host.fileDialogs().back().folder;
}

// The first run starts in the documents folder because nothing has been used yet. Saving into
// radios makes radios the folder for the next open, and that folder must also be found by a fresh
// Application on the same settings.
TEST(ApplicationTest, FileDialogsOpenInTheFolderLastUsedAlsoAfterARestart) {
  TempDir temp;
  const std::string settingsDir = temp.path() + "/settings";
  const std::string documents = temp.path() + "/文档";
  const std::string radios = temp.path() + "/radios";
  ASSERT_EQ(::mkdir(documents.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(radios.c_str(), 0700), 0);
  MapPortsInto(settingsDir);
  const std::string title = kProductTitle;

  {
    ui::HeadlessHost host;
    host.SetDocumentsFolder(documents);
    Application app(host, ProgramWindowFactories(), settingsDir);
    host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
    host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
      // Nothing used before: the documents folder.
      EXPECT_EQ(TerminalFileFolder(host, app, kIdSaveFileButton, radios + "/站台.ini"), documents);
      EXPECT_EQ(w.Caption(), title + " — 站台.ini");
      // The answer lacks the .ini ending, yet the captions in this test show 站台.ini for such an
      // open.
      EXPECT_EQ(TerminalFileFolder(host, app, kIdOpenFileButton, "站台"), radios);
      w.Click(kIdMainExitButton);
    });
    EXPECT_EQ(app.Run(), 0);
  }
  // LastFileFolder read from a new UserSettings proves the folder reached the file on disk, not
  // just memory.
  EXPECT_EQ(UserSettings(settingsDir).LastFileFolder(), radios);

  ui::HeadlessHost host;
  host.SetDocumentsFolder(documents);
  Application app(host, ProgramWindowFactories(), settingsDir);
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
  host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    EXPECT_EQ(w.Caption(), title);  // a new run holds no file yet
    EXPECT_EQ(TerminalFileFolder(host, app, kIdOpenFileButton, "站台"), radios);
    EXPECT_EQ(host.MessageBoxTexts().back(), kFileOpenedText);
    EXPECT_EQ(w.Caption(), title + " — 站台.ini");
    w.Click(kIdMainExitButton);
  });
  EXPECT_EQ(app.Run(), 0);
}

TEST(ApplicationTest, TheStationWindowIsMadeWithTheSettingsTheProgramRunsOn) {
  TempDir temp;
  const std::string settingsDir = temp.path() + "/settings";
  ASSERT_EQ(::mkdir(settingsDir.c_str(), 0700), 0);
  MapPortsInto(settingsDir);
  ui::HeadlessHost host;
  WindowFactories factories = ProgramWindowFactories();
  std::string profile;
  // The stationWithSettings factory receives the UserSettings instance. The test records its
  // profile path and returns a bare placeholder window.
  factories.stationWithSettings = [&profile](ProgramState& state, const UserSettings& settings) {
    profile = settings.ProfilePath();
    return std::make_unique<PlaceholderWindow>(state.host, 190, "", 100, 100, ui::DialogKind::kPopup);
  };
  Application app(host, factories, settingsDir);
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
  host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    w.ChooseMenu(kIdMenuStation);
    w.Click(kIdMainExitButton);
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(profile, app.settings().ProfilePath());
  // rfind with position 0 can only match at the start, so 0 means the profile path begins with
  // settingsDir.
  EXPECT_EQ(profile.rfind(settingsDir, 0), 0u) << profile;
}

TEST(ApplicationTest, TheSafetyMenusStartFromTheSettingsAndAreKeptThere) {
  TempDir temp;
  const std::string settingsDir = temp.path() + "/settings";
  ASSERT_EQ(::mkdir(settingsDir.c_str(), 0700), 0);
  MapPortsInto(settingsDir);
  // Backup-before-write is turned off on disk first. The menu must show it unchecked while
  // verify-after-write shows its checked default, and each menu choice flips one of them.
  ASSERT_TRUE(UserSettings(settingsDir).SetBackupBeforeWrite(false).ok());
  {
    ui::HeadlessHost host;
    Application app(host, ProgramWindowFactories(), settingsDir);
    host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
    host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
      EXPECT_FALSE(w.IsMenuChecked(kIdMenuBackupBeforeWrite));
      EXPECT_TRUE(w.IsMenuChecked(kIdMenuVerifyAfterWrite));
      w.ChooseMenu(kIdMenuBackupBeforeWrite);
      w.ChooseMenu(kIdMenuVerifyAfterWrite);
      // The backup is looked for where backups are kept.
      host.AnswerFileDialog(std::nullopt);
      w.ChooseMenu(kIdMenuOpenBackup);
      host.Pump();
      ASSERT_FALSE(host.fileDialogs().empty());
      EXPECT_EQ(host.fileDialogs().back().request.initialFolder, UserSettings(settingsDir).BackupDirectory());
      w.Click(kIdMainExitButton);
    });
    EXPECT_EQ(app.Run(), 0);
  }
  // The fresh UserSettings instances read the flipped values, so menu changes are written back to
  // the settings.
  EXPECT_TRUE(UserSettings(settingsDir).BackupBeforeWrite());
  EXPECT_FALSE(UserSettings(settingsDir).VerifyAfterWrite());
}

// ScriptedPrompt hands out the queued answers in order and returns nullopt once they run out, as
// an end of input would. It records every prompt so tests can assert that nothing was asked.
class ScriptedPrompt : public PasswordPrompt {
 public:
  explicit ScriptedPrompt(std::deque<std::optional<std::string>> answers) : answers_(std::move(answers)) {}
  std::optional<std::string> Read(const std::string& prompt) override {
    prompts.push_back(prompt);
    if (answers_.empty()) return std::nullopt;
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<std::string> prompts;

 private:
  std::deque<std::optional<std::string>> answers_;
};

// The status is 0 only when both entries match exactly, and 1 for a mismatch, an empty entry or an
// end of input. In every case the other kind stays unset, and the plain password appears neither
// in the output nor in the profile file.
TEST(SetPasswordCommandTest, StoresTheHashOnlyWhenBothEntriesAgree) {
  struct Case {
    const char* name;
    std::string which;
    std::deque<std::optional<std::string>> answers;
    int status;
  };
  const std::vector<Case> cases = {
      {"monitor", "monitor", {"Neu-Pass1", "Neu-Pass1"}, 0},
      {"production", "production", {"Neu-Pass1", "Neu-Pass1"}, 0},
      {"entries differ", "monitor", {"Neu-Pass1", "neu-pass1"}, 1},
      {"empty entry", "monitor", {""}, 1},
      {"end of input at once", "monitor", {}, 1},
      {"end of input at the second entry", "production", {"Neu-Pass1"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    UserSettings settings(temp.path());
    ScriptedPrompt prompt(c.answers);
    std::ostringstream out;
    // The vector form takes the arguments starting at the option, without a program name. The
    // argc/argv form in BadUsageReadsNothing includes it.
    EXPECT_EQ(Application::SetPasswordCommand({"--set-password", c.which}, settings, prompt, out), c.status);
    const PasswordKind kind = c.which == "monitor" ? PasswordKind::kMonitor : PasswordKind::kProductionTest;
    const PasswordKind other = c.which == "monitor" ? PasswordKind::kProductionTest : PasswordKind::kMonitor;
    EXPECT_EQ(settings.VerifyPassword(kind, "Neu-Pass1"), c.status == 0);
    EXPECT_EQ(settings.HasStoredPassword(kind), c.status == 0);
    EXPECT_FALSE(settings.HasStoredPassword(other));
    EXPECT_EQ(out.str().find("Neu-Pass1"), std::string::npos) << "never echoed";
    EXPECT_EQ(apptest::ReadFile(settings.ProfilePath()).find("Neu-Pass1"), std::string::npos);
  }
}

// A [Security] line without '=' makes the file unusable. The command must refuse with 1 and name
// the file before any prompt, and the file must stay byte-for-byte the same.
TEST(SetPasswordCommandTest, UnusableSettingsAreLeftAsTheyAre) {
  TempDir temp;
  const std::string text = "[Security]\r\nthe quick brown fox\r\n";
  UserSettings settings(testing::WriteSettingsFile(temp.path(), text));
  ScriptedPrompt prompt({"Neu-Pass1", "Neu-Pass1"});
  std::ostringstream out;
  EXPECT_EQ(Application::SetPasswordCommand({"--set-password", "monitor"}, settings, prompt, out), 1);
  EXPECT_NE(out.str().find(settings.ProfilePath()), std::string::npos) << out.str();
  EXPECT_TRUE(prompt.prompts.empty());
  EXPECT_EQ(apptest::ReadFile(settings.ProfilePath()), text);
}

// A system file that locks the production password, or cannot be read, makes the user-level
// command fail before asking. The message names the system file, says how to use --system, and no
// user profile is created.
TEST(SetPasswordCommandTest, LockedPasswordIsRefusedBeforeAskingAndNamesWhoManagesIt) {
  struct Case {
    const char* name;
    std::string systemFile;
    const char* part;  // of the message
  };
  const std::vector<Case> cases = {
      {"locked hash", "[Security]\nProductionTestPasswordHash=" + testing::HashOf("Sys-Pass1") + "\n",
       ::getpwuid(::geteuid())->pw_name},
      {"broken system file", "[Security]\nnot a key\n", "保持关闭"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    UserSettings settings(temp.path() + "/user");
    const std::string system = testing::SystemSettingsPath(testing::WriteSystemSettings(temp.path(), c.systemFile));
    settings.UseSystemSettings(SystemSettings::Load({system}));
    ScriptedPrompt prompt({"Neu-Pass1", "Neu-Pass1"});
    std::ostringstream out;
    EXPECT_EQ(Application::SetPasswordCommand({"--set-password", "production"}, settings, prompt, out), 1);
    EXPECT_TRUE(prompt.prompts.empty());
    EXPECT_NE(out.str().find(system), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(c.part), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("--system"), std::string::npos) << "says how the administrator changes it";
    EXPECT_FALSE(std::filesystem::exists(settings.ProfilePath()));
  }
}

// Skipped on machines with a real system file, since it would take part. XDG_CONFIG_DIRS is
// redirected to a temp folder, and EnvGuard restores it when the test ends.
TEST(SetPasswordCommandTest, SystemPasswordIsReadAndLockedByTheNextRun) {
  if (testing::MachineHasSystemSettings()) GTEST_SKIP() << "this machine has a real system settings file";
  TempDir temp;
  const std::string xdg = temp.path() + "/xdg";
  std::filesystem::create_directories(xdg);
  apptest::EnvGuard env;
  env.Set("XDG_CONFIG_DIRS", xdg);
  {
    UserSettings settings(temp.path() + "/user");
    ScriptedPrompt prompt({"Sys-Pass1", "Sys-Pass1"});
    std::ostringstream out;
    ASSERT_EQ(Application::SetPasswordCommand({"--set-password", "production", "--system"}, settings, prompt, out), 0)
        << out.str();
    EXPECT_NE(out.str().find(testing::SystemSettingsPath(xdg)), std::string::npos) << out.str();
    EXPECT_FALSE(std::filesystem::exists(settings.ProfilePath())) << "the user's file is not touched";
  }
  // A new UserSettings must pick up the system hash, accept only that password, and refuse a
  // user-level change, leaving the system password in force.
  UserSettings next(temp.path() + "/user");
  EXPECT_TRUE(next.VerifyPassword(PasswordKind::kProductionTest, "Sys-Pass1"));
  EXPECT_FALSE(next.VerifyPassword(PasswordKind::kProductionTest, "4quart"));
  ScriptedPrompt prompt({"Mine-1", "Mine-1"});
  std::ostringstream out;
  EXPECT_EQ(Application::SetPasswordCommand({"--set-password", "production"}, next, prompt, out), 1) << out.str();
  EXPECT_TRUE(next.VerifyPassword(PasswordKind::kProductionTest, "Sys-Pass1"));
}

// A regular file sits where the system settings directory must go, so --system cannot write. The
// refusal must come before any prompt, name that path and leave the file unchanged.
TEST(SetPasswordCommandTest, SystemWriteThatCannotHappenIsRefusedBeforeAsking) {
  TempDir temp;
  apptest::WriteFile(temp.path() + "/trainradio", "not a directory");
  apptest::EnvGuard env;
  env.Set("XDG_CONFIG_DIRS", temp.path());
  UserSettings settings(temp.path() + "/user");
  settings.UseSystemSettings(SystemSettings());
  ScriptedPrompt prompt({"Sys-Pass1", "Sys-Pass1"});
  std::ostringstream out;
  EXPECT_EQ(Application::SetPasswordCommand({"--set-password", "monitor", "--system"}, settings, prompt, out), 1);
  EXPECT_TRUE(prompt.prompts.empty());
  EXPECT_NE(out.str().find(temp.path() + "/trainradio"), std::string::npos) << out.str();
  EXPECT_EQ(apptest::ReadFile(temp.path() + "/trainradio"), "not a directory");
}

// A broken system file under a redirected XDG_CONFIG_DIRS must be named in one box at start. After
// that, the monitor and production-test windows must never open, no password dialog may appear,
// and every box must name the system file and say these windows stay closed.
TEST(ApplicationTest, BrokenSystemFileIsNamedOnceAndKeepsTheGuardedWindowsClosed) {
  if (testing::MachineHasSystemSettings()) GTEST_SKIP() << "this machine has a real system settings file";
  TempDir temp;
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const std::string dir = temp.path() + "/user";
  std::filesystem::create_directories(dir);
  MapPortsInto(dir);
  ASSERT_TRUE(UserSettings(dir).SetPortOverride(1, pty.Path()).ok());
  apptest::EnvGuard env;
  const std::string xdg = testing::WriteSystemSettings(temp.path(), "[Security]\nnot a key\n");
  env.Set("XDG_CONFIG_DIRS", xdg);

  ui::HeadlessHost host;
  std::size_t boxesAtMainWindow = 0;
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
  host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    boxesAtMainWindow = host.messageBoxes().size();
    w.Click(kIdMainMonitorButton);
    w.Click(kIdMainModeButton);
    w.ChooseMenu(kIdMenuRecords);
    w.Click(kIdMainExitButton);
  });
  std::string recordsSource;
  // The records dialog's source text must show the database inside the user directory and note
  // that it is set by the administrator.
  host.ScriptModal(kRecordsDialogId, [&](ui::Window& w) {
    recordsSource = w.GetText(kIdRecordsSource);
    w.Click(ui::kIdCancel);
  });
  Application app(host, {}, dir);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(boxesAtMainWindow, 1u) << "named once at start";
  EXPECT_TRUE(host.unscriptedModals().empty()) << "no password dialog";
  EXPECT_EQ(app.mainDialog().monitorWindow(), nullptr);
  EXPECT_EQ(app.mainDialog().productionTestWindow(), nullptr);
  // Besides the box at start, the two guarded buttons and the records menu together add exactly
  // two boxes.
  ASSERT_EQ(host.messageBoxes().size(), 3u);
  for (const auto& box : host.messageBoxes()) {
    EXPECT_NE(box.text.find(testing::SystemSettingsPath(xdg)), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("生产测试和监视窗口保持关闭"), std::string::npos) << box.text;
  }
  EXPECT_EQ(host.messageBoxes()[0].text.find("默认设置"), std::string::npos) << "the user's file is fine";
  EXPECT_NE(recordsSource.find(dir + "/records.sqlite3"), std::string::npos) << recordsSource;
  EXPECT_NE(recordsSource.find("由系统管理员设定"), std::string::npos) << recordsSource;
}

TEST(SetPasswordCommandTest, BadUsageReadsNothing) {
  // Each of these usages must return 2, print the usage line and read nothing. --system is only
  // accepted after the kind, and extra arguments or --help count as bad usage.
  const std::vector<std::vector<std::string>> usages = {
      {"--set-password"}, {"--set-password", "admin"}, {"--set-password", "monitor", "extra"},
      {"--set-password", "--system", "monitor"}, {"--set-password", "monitor", "--system", "extra"}, {"--help"}};
  for (const auto& args : usages) {
    TempDir temp;
    UserSettings settings(temp.path());
    ScriptedPrompt prompt({"x", "x"});
    std::ostringstream out;
    EXPECT_EQ(Application::SetPasswordCommand(args, settings, prompt, out), 2);
    EXPECT_TRUE(prompt.prompts.empty());
    EXPECT_NE(out.str().find("--set-password monitor|production"), std::string::npos);
  }
  char program[] = "trainradio";
  char option[] = "--set-password";
  // argv ends with nullptr as C requires, and the count of 2 covers the program name and the
  // option.
  char* argv[] = {program, option, nullptr};
  EXPECT_EQ(Application::SetPasswordCommand(2, argv), 2);
}

// Reads from the master side until `text` arrived; what came is returned.
std::string ReadUntil(int fd, const std::string& text) {
  std::string got;
  // At most 100 polls of 20 ms each, so the wait is bounded near two seconds. Whatever arrived is
  // returned even if text never appears, and the caller's find then fails.
  for (int i = 0; i < 100 && got.find(text) == std::string::npos; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(TerminalPasswordPromptTest, TypedPasswordIsNotEchoedAndEchoComesBack) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::optional<std::string> read;
  // The prompt works on the slave side while the test plays the terminal on the master side. read
  // is only inspected after join, so the two threads never touch it at once.
  std::thread reader([&] { read = TerminalPasswordPrompt(slave, slave).Read("新密码: "); });
  EXPECT_NE(ReadUntil(master, "新密码: ").find("新密码: "), std::string::npos);
  const std::string typed = "s3cret-Pw\n";
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  reader.join();
  EXPECT_EQ(read, "s3cret-Pw");
  // Whatever the master shows after the typed line, up to a newline or the time limit, must not
  // contain the secret. That proves echo was off during the read.
  const std::string after = ReadUntil(master, "\n");
  EXPECT_EQ(after.find("s3cret"), std::string::npos);
  termios now{};
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  // ECHO set again after Read returns shows the prompt restored the terminal's mode.
  EXPECT_TRUE(now.c_lflag & ECHO);
  ::close(master);
  ::close(slave);
}

TEST(TerminalPasswordPromptTest, InterruptEndsTheReadAndRestoresTheEcho) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The "not yet" start value tells a nullopt result from Read apart from a thread that never
  // assigned anything.
  std::optional<std::string> read = "not yet";
  std::thread reader([&] { read = TerminalPasswordPrompt(slave, slave).Read("新密码: "); });
  EXPECT_NE(ReadUntil(master, "新密码: ").find("新密码: "), std::string::npos);
  const std::string partial = "half";
  ASSERT_EQ(::write(master, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
  ::pthread_kill(reader.native_handle(), SIGINT);
  reader.join();
  EXPECT_EQ(read, std::nullopt);
  termios now{};
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  EXPECT_TRUE(now.c_lflag & ECHO);
  ::close(master);
  ::close(slave);
}

// The signal lands while the prompt is still being written, before the read
// starts: the read must not wait for input that never comes.
TEST(TerminalPasswordPromptTest, InterruptBeforeTheReadStillEndsIt) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  // A full output pipe holds the prompt's write until the test drains it.
  ::fcntl(output[1], F_SETFL, O_NONBLOCK);
  const std::string fill(4096, 'x');
  while (::write(output[1], fill.data(), fill.size()) > 0) {
  }
  ::fcntl(output[1], F_SETFL, 0);

  // done is atomic because the main thread polls it while the reader thread may still be running.
  std::atomic<bool> done = false;
  std::optional<std::string> read = "not yet";
  std::thread reader([&] {
    read = TerminalPasswordPrompt(input[0], output[1]).Read("新密码: ");
    done = true;
  });
  // Only once the prompt has its handler installed may the signal be sent.
  for (int i = 0; i < 500; ++i) {
    struct sigaction current {};
    ::sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler != SIG_DFL) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::pthread_kill(reader.native_handle(), SIGINT);
  char drain[4096];
  // Draining the output pipe for up to about five seconds lets the stalled prompt write finish, so
  // Read can notice the interrupt that already arrived.
  for (int i = 0; i < 250 && !done; ++i) {
    pollfd p{output[0], POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) (void)::read(output[0], drain, sizeof drain);
  }
  const bool endedByItself = done;
  // If the read is stuck, a newline wakes it so join cannot hang the test. endedByItself was saved
  // first, so the failure is still reported.
  if (!endedByItself) (void)::write(input[1], "\n", 1);  // unblock a stuck read
  reader.join();
  EXPECT_TRUE(endedByItself) << "the read waited for input after the interrupt";
  EXPECT_EQ(read, std::nullopt);
  for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
}

TEST(TerminalPasswordPromptTest, ReadsLinesFromAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The input mixes a CRLF end, a bare LF end and a last line with no end. Closing the write side
  // at 678 lets the fourth Read see end of input and return nullopt.
  const std::string input = "first\r\nsecond\nlast-without-newline";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  int sink[2];
  ASSERT_EQ(::pipe(sink), 0);
  TerminalPasswordPrompt prompt(fds[0], sink[1]);
  EXPECT_EQ(prompt.Read("? "), "first");
  EXPECT_EQ(prompt.Read("? "), "second");
  EXPECT_EQ(prompt.Read("? "), "last-without-newline");
  EXPECT_EQ(prompt.Read("? "), std::nullopt);
  for (int fd : {fds[0], sink[0], sink[1]}) ::close(fd);
}

}  // namespace
}  // namespace trainradio
