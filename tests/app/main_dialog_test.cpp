/*
 * Drives the main dialog end to end through a headless UI host, a recording serial link and a test
 * session, with window factories that return recording pages. Start() queues the port-settings
 * modal that runs during initialisation, then creates, shows and pumps the dialog. Password and
 * message-box answers are queued on the host before the click that needs them. The tests cover
 * which page is shown and when each password kind is asked for, the caption and status-bar texts,
 * how opening, closing and losing the port change the buttons, and every way to quit. TearDown
 * fails any modal that ran without a script.
 */
#include "app/main_dialog.h"

#include <gtest/gtest.h>

#include <map>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app_test_support.h"
#include "core/build_info.h"
#include "monitor/monitor_dialog.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using apptest::RecordingLink;
using apptest::RecordingWindow;

// The two passwords Check() accepts, one per kind, so typing one kind's password for the other is
// refused.
constexpr const char* kMonitorPassword = "mon-pw";
constexpr const char* kProductionPassword = "pt-pw";

// Fixture shared by most tests. The exit tests build their own host, link, session and state
// because RunModal runs the program until it quits.
class MainDialogTest : public ::testing::Test {
 protected:
  // Wires recording windows to the monitor, terminal-settings and production-test factories. The
  // station factory stays empty, and the station-menu test relies on that to get its message box.
  MainDialogTest() {
    state.backupBeforeWrite = true;  // as the settings have it by default
    factories.monitor = [this](ProgramState&) {
      return std::make_unique<RecordingWindow>(host, 145, ui::DialogKind::kPopup, 164, 417);
    };
    factories.terminalSettings = [](ProgramState& s) {
      return std::make_unique<RecordingWindow>(s, 182, ui::DialogKind::kChild);
    };
    factories.productionTest = [](ProgramState& s) {
      return std::make_unique<RecordingWindow>(s, 150, ui::DialogKind::kChild);
    };
  }

  // An unscripted modal means a dialog ran that the test did not expect, such as a password prompt
  // while the guarded windows are closed.
  void TearDown() override { EXPECT_TRUE(host.unscriptedModals().empty()) << "a dialog ran unexpectedly"; }

  // Records every kind it is asked to verify in `asked`, then accepts only the fixture password of
  // that kind. A cancelled prompt never calls it, so `asked` lists only entries that were
  // confirmed with OK.
  PasswordCheck Check() {
    return [this](PasswordKind kind, const std::string& password) {
      asked.push_back(kind);
      return password == (kind == PasswordKind::kMonitor ? kMonitorPassword : kProductionPassword);
    };
  }

  // Default port-dialog script: it opens the port with the settings shown, so the link starts open
  // on port 1 at 9600.
  static void ClickOpen(ui::Window& w) { w.Click(kIdPortOpenButton); }

  // Creates the main window; its initialisation runs the port dialog with `portScript`.
  void Start(ui::HeadlessHost::ModalScript portScript = ClickOpen) {
    // The script must be queued before Create, because initialisation runs the port dialog
    // modally. The final Pump delivers posted messages, so the pages are shown and listening
    // before the test looks.
    host.ScriptModal(kPortSettingsDialogId, std::move(portScript));
    main = std::make_unique<MainDialog>(state, Check(), factories);
    main->Create(nullptr);
    main->Show(true);
    host.Pump();
  }

  // Queues one answer for the next password prompt. If OK does not end the modal because the text
  // was refused, Cancel closes it, so the modal cannot stay open after the script has run out.
  void AnswerPassword(const std::string& text) {
    host.ScriptModal(kPasswordDialogId, [text](ui::Window& w) {
      w.Type(kIdPasswordEdit, text);
      w.Click(kIdPasswordOkButton);
      if (!w.ModalEnded()) w.Click(kIdPasswordCancelButton);
    });
  }
  void CancelPassword() {
    host.ScriptModal(kPasswordDialogId, [](ui::Window& w) { w.Click(kIdPasswordCancelButton); });
  }

  // True when `window`'s runner takes the radio's answer to its own question.
  bool TakesTheAnswers(ui::Window* window) {
    auto* page = dynamic_cast<RecordingWindow*>(window);
    if (page == nullptr) return false;
    const int before = page->answers;
    // A page that cannot send its question counts as not taking answers. Otherwise the fake
    // response is delivered and pumped to whichever window listens.
    if (!page->Ask(0x22)) return false;
    link.Deliver(testing::FakeLink::Response(0x23));
    host.Pump();
    const bool took = page->answers > before;
    // When no page took the response, the page's question is still pending. Advancing past the
    // response timeout settles it, and clearing message boxes drops whatever that raised, so the
    // next check starts clean.
    if (!took) host.Advance(kResponseTimeoutMs);
    host.ClearMessageBoxes();
    return took;
  }

  // Reads one part of the main status bar, chosen by a kStatus constant.
  std::string Status(int part) const { return main->StatusText(kIdMainStatusBar, part); }
  std::string ModeCaption() const { return main->GetText(kIdMainModeButton); }
  // Checks visibility, not just creation. Hidden pages keep their windows, so both the pointer and
  // IsVisible must be checked.
  bool TerminalShown() const { return main->terminalSettingsWindow() && main->terminalSettingsWindow()->IsVisible(); }
  bool ProductionShown() const { return main->productionTestWindow() && main->productionTestWindow()->IsVisible(); }

  // Construction follows declaration order. Session takes host and link, and state takes host and
  // session, so these three must stay above them.
  ui::HeadlessHost host;
  RecordingLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
  WindowFactories factories;
  std::vector<PasswordKind> asked;
  // Declared last so it is destroyed before the state, session and host its windows were built on.
  std::unique_ptr<MainDialog> main;
};

TEST_F(MainDialogTest, StartShowsTheTerminalSettingsCentredAndReceivingFrames) {
  Start();
  EXPECT_EQ(main->Caption(), "单信道列调电台配置工具");
  EXPECT_EQ(state.MainWindowHandle, main->handle());
  EXPECT_EQ(main->control(kIdMainStatusBar).statusEdges, (std::vector<int>{140, 530, -1}));
  EXPECT_EQ(Status(kStatusConnection), "连接信息:1,9600,N,8,1");
  EXPECT_EQ(Status(kStatusVersion), "");
  EXPECT_EQ(Status(kStatusOperation), "状态信息");
  EXPECT_EQ(main->CurSel(kIdMainModelSelector), 0);
  EXPECT_EQ(ModeCaption(), "生产测试");
  // The port opened at start, so only Close is enabled.
  EXPECT_FALSE(main->IsEnabled(kIdMainOpenButton));
  EXPECT_TRUE(main->IsEnabled(kIdMainCloseButton));
  EXPECT_FALSE(main->IsControlVisible(kIdMainTerminalButton));
  EXPECT_EQ(main->productionTestWindow(), nullptr);
  EXPECT_EQ(main->monitorWindow(), nullptr);

  ui::Window* page = main->terminalSettingsWindow();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsVisible());
  EXPECT_EQ(page->parent(), main.get());
  EXPECT_EQ(state.CurrentPageWindow, page->handle());
  // Client 661 x 651 pixels, page 645 x 585: x = 16 / 2, y = (651 + 10 - 585) / 2.
  EXPECT_EQ(page->WindowRect(), (ui::Rect{8, 38, 645, 585}));

  // The shown page is the one that receives the radio's frames.
  EXPECT_TRUE(TakesTheAnswers(page));
}

TEST_F(MainDialogTest, CancelAtStartEndsTheProgramBeforeAnyPage) {
  // Cancelling the port dialog quits with status 0 before any page is made and without opening the
  // link.
  Start([](ui::Window& w) { w.Click(kIdPortCancelButton); });
  EXPECT_EQ(host.quitStatus(), 0);
  EXPECT_EQ(main->exitStatus(), 0);
  EXPECT_EQ(main->terminalSettingsWindow(), nullptr);
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(MainDialogTest, OfflineStartLeavesTheOpenButtonEnabled) {
  // Makes the start-up open fail. The OK queued next answers the failure question, so the program
  // carries on offline.
  link.failOpen = true;
  host.AnswerMessageBox(ui::kIdOk);
  Start();
  EXPECT_EQ(Status(kStatusConnection), "连接信息:串口未打开");
  EXPECT_TRUE(main->IsEnabled(kIdMainOpenButton));
  EXPECT_FALSE(main->IsEnabled(kIdMainCloseButton));
  EXPECT_TRUE(TerminalShown());
  EXPECT_FALSE(host.quitStatus().has_value());
}

TEST_F(MainDialogTest, ModeSwitchAsksForThePasswordUntilItWasGiven) {
  Start();
  CancelPassword();
  // With the prompt cancelled, the click still flips the button caption and hides the terminal
  // page, leaving no page shown.
  main->Click(kIdMainModeButton);
  EXPECT_FALSE(TerminalShown());
  EXPECT_FALSE(ProductionShown());
  EXPECT_EQ(ModeCaption(), "终端设置");

  // The way back to terminal settings needs no password.
  main->Click(kIdMainModeButton);
  EXPECT_TRUE(TerminalShown());
  EXPECT_EQ(ModeCaption(), "生产测试");

  // A wrong entry is refused and AnswerPassword then cancels, so production test stays hidden.
  AnswerPassword("wrong");
  main->Click(kIdMainModeButton);
  EXPECT_FALSE(ProductionShown());
  // Queued before a click that runs no prompt. The first click returns to terminal settings, and
  // the second one uses this answer.
  AnswerPassword(kProductionPassword);
  main->Click(kIdMainModeButton);  // back to terminal settings first
  main->Click(kIdMainModeButton);
  ASSERT_TRUE(ProductionShown());
  EXPECT_FALSE(TerminalShown());
  EXPECT_EQ(ModeCaption(), "终端设置");
  EXPECT_EQ(state.CurrentPageWindow, main->productionTestWindow()->handle());
  EXPECT_TRUE(TakesTheAnswers(main->productionTestWindow()));
  EXPECT_FALSE(TakesTheAnswers(main->terminalSettingsWindow())) << "only the page shown";
  EXPECT_EQ(main->productionTestWindow()->WindowRect(), (ui::Rect{8, 38, 645, 585}));

  // Once given, the page comes back without the dialog.
  const std::size_t asks = asked.size();
  // The same two clicks as above, now with no prompt queued; TearDown would fail if one ran.
  main->Click(kIdMainModeButton);
  EXPECT_TRUE(TerminalShown());
  main->Click(kIdMainModeButton);
  EXPECT_TRUE(ProductionShown());
  EXPECT_EQ(asked.size(), asks);
  for (PasswordKind kind : asked) EXPECT_EQ(kind, PasswordKind::kProductionTest);
}

TEST_F(MainDialogTest, TheCaptionNamesTheFileOfThePageShown) {
  Start();
  const std::string title = kProductTitle;
  const ui::WindowHandle terminal = main->terminalSettingsWindow()->handle();
  // Only the file name after the last slash reaches the caption, joined to the title by " — ".
  state.ShowPageFile(terminal, "/home/tech/文档/站台.ini");
  EXPECT_EQ(main->Caption(), title + " — 站台.ini");

  // The production-test page holds no file yet; its own file follows it.
  AnswerPassword(kProductionPassword);
  main->ChooseMenu(kIdMenuProductionTest);
  ASSERT_TRUE(ProductionShown());
  EXPECT_EQ(main->Caption(), title);
  state.ShowPageFile(main->productionTestWindow()->handle(), "/srv/ProTest.ini");
  // The on-air marker comes after the file name. It is switched off again so later captions lack
  // it.
  state.ShowOnAir(true);
  EXPECT_EQ(main->Caption(), title + " — ProTest.ini — 电台发射中");
  state.ShowOnAir(false);

  // A file saved by a hidden page shows once its page does.
  state.ShowPageFile(terminal, "/home/tech/Train.ini");
  // The terminal page is hidden, so its new file waits while the production page's file stays in
  // the caption.
  EXPECT_EQ(main->Caption(), title + " — ProTest.ini");
  main->ShowTerminalSettings();
  ASSERT_TRUE(TerminalShown());
  EXPECT_EQ(main->Caption(), title + " — Train.ini");
}

TEST_F(MainDialogTest, ProductionTestMenuLeavesTheModeCaption) {
  Start();
  AnswerPassword(kProductionPassword);
  main->ChooseMenu(kIdMenuProductionTest);
  EXPECT_TRUE(ProductionShown());
  EXPECT_FALSE(TerminalShown());
  // The menu changes the page but not the mode button's caption.
  EXPECT_EQ(ModeCaption(), "生产测试");

  // The password was already given, so this click runs no prompt. Production test stays shown and
  // only the caption flips.
  main->Click(kIdMainModeButton);
  EXPECT_TRUE(ProductionShown());
  EXPECT_EQ(ModeCaption(), "终端设置");
}

TEST_F(MainDialogTest, StationMenuMakesItsWindowOnceAndShowsIt) {
  int made = 0;
  ui::Window* station = nullptr;
  // Counts creations and keeps a pointer, so the test can watch the same window being hidden and
  // shown again.
  factories.station = [&made, &station](ProgramState& s) {
    ++made;
    auto window = std::make_unique<RecordingWindow>(s, 190, ui::DialogKind::kPopup);
    station = window.get();
    return window;
  };
  Start();
  main->ChooseMenu(kIdMenuStation);
  ASSERT_NE(station, nullptr);
  EXPECT_TRUE(station->IsVisible());
  // Closing from the title bar hides the station window rather than destroying it; the next menu
  // choice shows the same object.
  station->PressClose();
  EXPECT_FALSE(station->IsVisible());
  main->ChooseMenu(kIdMenuStation);
  EXPECT_TRUE(station->IsVisible());
  EXPECT_EQ(made, 1) << "kept with its tiles' results while the program runs";
  EXPECT_TRUE(asked.empty()) << "the window asks for the password itself, for production-test jobs only";
}

TEST_F(MainDialogTest, StationMenuWithoutAStationWindowSaysSo) {
  Start();
  // With no station factory, the menu reports this in a message box instead of making a window.
  main->ChooseMenu(kIdMenuStation);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "本程序未设置多台工位。");
}

TEST_F(MainDialogTest, TerminalSettingsFromMenuAndModelSelector) {
  Start();
  AnswerPassword(kProductionPassword);
  main->ChooseMenu(kIdMenuProductionTest);
  ASSERT_TRUE(ProductionShown());

  // Click returns false for a hidden control, which proves the terminal button cannot be used
  // while production test is shown.
  EXPECT_FALSE(main->Click(kIdMainTerminalButton)) << "the hidden button cannot be clicked";
  main->ChooseMenu(kIdMenuSingleChannel);
  EXPECT_TRUE(TerminalShown());
  EXPECT_FALSE(ProductionShown());
  EXPECT_EQ(ModeCaption(), "生产测试");

  main->ChooseMenu(kIdMenuProductionTest);
  ASSERT_TRUE(ProductionShown());
  // Selecting model item 0 also switches back to terminal settings and gives the focus back to the
  // main window.
  main->SelectItem(kIdMainModelSelector, 0);
  EXPECT_TRUE(TerminalShown());
  EXPECT_TRUE(TakesTheAnswers(main->terminalSettingsWindow()));
  EXPECT_EQ(host.focusWindow(), main->handle());
}

TEST_F(MainDialogTest, MonitorAsksEveryTimeAndSitsBesideTheMainWindow) {
  Start();
  const ui::Rect before = main->WindowRect();
  // Starts centred on a 1920-pixel-wide screen: (1920 - 669) / 2 = 625 with integer division.
  ASSERT_EQ(before, (ui::Rect{625, 189, 669, 702}));

  CancelPassword();
  // A cancelled monitor prompt creates nothing, leaves the main window where it was, and clears
  // the monitor flag.
  main->Click(kIdMainMonitorButton);
  EXPECT_EQ(main->monitorWindow(), nullptr);
  EXPECT_EQ(main->WindowRect(), before);
  EXPECT_FALSE(state.MonitorPasswordFlag);

  host.ScriptModal(kPasswordDialogId, [this](ui::Window& w) {
    // The flag is raised before the prompt runs; it tells the password dialog to expect the
    // monitor password.
    EXPECT_TRUE(state.MonitorPasswordFlag);
    w.Type(kIdPasswordEdit, kMonitorPassword);
    w.Click(kIdPasswordOkButton);
  });
  main->Click(kIdMainMonitorButton);
  ui::Window* monitor = main->monitorWindow();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->IsVisible());
  EXPECT_EQ(monitor->parent(), main.get());
  EXPECT_EQ(state.MonitorWindowHandle, monitor->handle());
  // (1920 - 669 - 254) / 2 = 498; the monitor takes the main window's height.
  EXPECT_EQ(main->WindowRect(), (ui::Rect{498, 189, 669, 702}));
  // The monitor starts at the main window's right edge: 498 + 669 = 1167.
  EXPECT_EQ(monitor->WindowRect(), (ui::Rect{1167, 189, 254, 702}));
  EXPECT_EQ(host.focusWindow(), main->handle());

  // Asked again; a refusal leaves the monitor as it was.
  monitor->Show(false);
  // The production password is refused for the monitor. One message box appears, the hidden
  // monitor stays hidden, and the same object is kept.
  AnswerPassword(kProductionPassword);
  main->ChooseMenu(kIdMenuMonitor);
  EXPECT_FALSE(monitor->IsVisible());
  EXPECT_EQ(main->monitorWindow(), monitor);
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"密码不正确!"}));

  AnswerPassword(kMonitorPassword);
  main->ChooseMenu(kIdMenuMonitor);
  EXPECT_TRUE(monitor->IsVisible());
  EXPECT_EQ(main->monitorWindow(), monitor) << "created once";
  // Every prompt in this test was for the monitor, including the refused one.
  for (PasswordKind kind : asked) EXPECT_EQ(kind, PasswordKind::kMonitor);
}

TEST_F(MainDialogTest, ClosedGuardedWindowsShowWhyAndAskForNoPassword) {
  Start();
  const std::string reason = "guarded windows closed: the system file cannot be used";
  // From here on, every way into the monitor or production test shows the reason instead. None of
  // them creates a window or raises the monitor flag.
  main->CloseGuardedWindows(reason);
  // Every way in; none may run the password dialog (TearDown checks).
  main->Click(kIdMainMonitorButton);
  main->ChooseMenu(kIdMenuMonitor);
  main->Click(kIdMainModeButton);
  main->ChooseMenu(kIdMenuProductionTest);
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>(4, reason));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(main->monitorWindow(), nullptr);
  EXPECT_EQ(main->productionTestWindow(), nullptr);
  EXPECT_FALSE(state.MonitorPasswordFlag);
}

TEST_F(MainDialogTest, CancelledMonitorPasswordThenModeSwitchExpectsTheProductionPassword) {
  Start();
  // A cancelled monitor prompt must not leave the monitor flag set; otherwise the next mode switch
  // would check the monitor password.
  CancelPassword();
  main->Click(kIdMainMonitorButton);
  AnswerPassword(kProductionPassword);
  main->Click(kIdMainModeButton);
  EXPECT_TRUE(ProductionShown());
  // Only the production entry confirmed with OK reached Check.
  EXPECT_EQ(asked, (std::vector<PasswordKind>{PasswordKind::kProductionTest}));
}

TEST_F(MainDialogTest, PortChangesRetitleTheMonitorAndMoveTheButtons) {
  Start();
  AnswerPassword(kMonitorPassword);
  main->Click(kIdMainMonitorButton);
  ASSERT_NE(main->monitorWindow(), nullptr);

  // Choosing port 2 in the dialog moves the link there; the monitor caption and the connection
  // text follow the new port.
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortCom2); });
  main->Click(kIdMainPortSettingsButton);
  host.Pump();
  EXPECT_EQ(main->monitorWindow()->Caption(), "收发数据显示(Port:2)");
  EXPECT_EQ(Status(kStatusConnection), "连接信息:2,9600,N,8,1");

  // Closing in the dialog and cancelling: the buttons follow, the text stays.
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) {
    w.Click(kIdPortCloseButton);
    w.Click(kIdPortCom4);
  });
  // The open on port 4 fails and Cancel answers the question. The caption still names port 4 while
  // the buttons show the port closed.
  link.failOpen = true;
  host.AnswerMessageBox(ui::kIdCancel);
  main->ChooseMenu(kIdMenuPortSettings);
  host.Pump();
  EXPECT_EQ(main->monitorWindow()->Caption(), "收发数据显示(Port:4)");
  EXPECT_TRUE(main->IsEnabled(kIdMainOpenButton));
  EXPECT_FALSE(main->IsEnabled(kIdMainCloseButton));
}

TEST_F(MainDialogTest, PortChangesKeepWhatTheMonitorShowsRunningByItself) {
  // The real monitor dialog builds its caption from the state, so the auto-reply suffix can be
  // checked.
  factories.monitor = [](ProgramState& s) { return std::make_unique<MonitorDialog>(s); };
  Start();
  AnswerPassword(kMonitorPassword);
  main->Click(kIdMainMonitorButton);
  // Set directly on the state. The suffix must survive both the port change and the close below.
  state.AutoReplyEnabled = true;
  state.ReceiveProtocolText = "96";

  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortCom2); });
  main->Click(kIdMainPortSettingsButton);
  host.Pump();
  EXPECT_EQ(main->monitorWindow()->Caption(), "收发数据显示(Port:2) - 自动回复:96");
  main->Click(kIdMainCloseButton);
  host.Pump();
  EXPECT_EQ(main->monitorWindow()->Caption(), "收发数据显示(Port:2) - 自动回复:96");
}

TEST_F(MainDialogTest, CloseButtonKeepsTheLastConnectionText) {
  Start();
  // Close disconnects and swaps the enabled buttons.
  main->Click(kIdMainCloseButton);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(main->IsEnabled(kIdMainOpenButton));
  EXPECT_FALSE(main->IsEnabled(kIdMainCloseButton));
  EXPECT_EQ(Status(kStatusConnection), "连接信息:1,9600,N,8,1");

  // Closing inside the port dialog and then cancelling it leaves the text the same way.
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) {
    w.Click(kIdPortCloseButton);
    w.Click(kIdPortCancelButton);
  });
  main->Click(kIdMainPortSettingsButton);
  host.Pump();
  EXPECT_EQ(Status(kStatusConnection), "连接信息:1,9600,N,8,1");
}

// The connection text stays after a close (it names the line last used);
// the version named the radio on that line and goes with it.
TEST_F(MainDialogTest, TheVersionGoesWithTheLine) {
  // Each case closes the line a different way and gives the connection text expected afterwards.
  struct Case {
    const char* name;
    std::function<void()> close;
    const char* connection;
  };
  const Case cases[] = {
      {"close button", [this] { main->Click(kIdMainCloseButton); }, "连接信息:1,9600,N,8,1"},
      {"port dialog close",
       [this] {
         host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) {
           w.Click(kIdPortCloseButton);
           w.Click(kIdPortCancelButton);
         });
         main->Click(kIdMainPortSettingsButton);
       },
       "连接信息:1,9600,N,8,1"},
      {"adapter pulled", [this] { link.Lose("gone"); }, "连接信息:串口未打开"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case leaves the link closed, so each round reopens it first.
    if (!link.IsOpen()) main->Click(kIdMainOpenButton);
    // Set through the state, the way pages write the status bar.
    state.SetStatusText(kStatusVersion, "V2.01");
    c.close();
    host.Pump();
    // Drops the loss message from the adapter-pulled case so it cannot carry over.
    host.ClearMessageBoxes();
    EXPECT_EQ(Status(kStatusVersion), "");
    EXPECT_EQ(Status(kStatusConnection), c.connection);
  }
}

// Backups are on by default; when they are off, every write is final, and
// the caption says so for as long as it holds.
TEST_F(MainDialogTest, TheCaptionShowsThatWritesAreNotBackedUp) {
  // Starts with backups off, so the caption warns from the start. Each menu choice toggles the
  // setting, and the caption changes with it.
  state.backupBeforeWrite = false;
  Start();
  EXPECT_EQ(main->Caption(), "单信道列调电台配置工具 — 写前不备份");
  ASSERT_TRUE(main->ChooseMenu(kIdMenuBackupBeforeWrite));
  EXPECT_EQ(main->Caption(), "单信道列调电台配置工具");
  ASSERT_TRUE(main->ChooseMenu(kIdMenuBackupBeforeWrite));
  EXPECT_EQ(main->Caption(), "单信道列调电台配置工具 — 写前不备份");
}

TEST_F(MainDialogTest, OpenButtonReconnectsOrGoesOffline) {
  struct Case {
    const char* name;
    bool fails;
    std::string connection;
    bool openEnabled;
  };
  const std::vector<Case> cases = {
      {"opens", false, "连接信息:1,9600,N,8,1", false},
      {"fails, work offline", true, "连接信息:串口未打开", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearMessageBoxes();
    // Each round rebuilds the dialog from a closed, working link so Start's own open succeeds. The
    // Close click then leaves the port closed for the Open under test.
    link.failOpen = false;
    link.Close();
    Start();
    main->Click(kIdMainCloseButton);
    link.failOpen = c.fails;
    // Answers the failure question, if it comes, with OK to work offline.
    host.AnswerMessageBox(ui::kIdOk);
    // Forgets the start-up calls so only the Open click's call is compared.
    link.calls.clear();
    // The pages hear of an open that succeeded: another radio may hang there.
    int opened = 0;
    // The listener counts opened notifications. It is removed before `opened` goes out of scope.
    const int listener = state.AddPortListener({.closing = {}, .closed = {}, .opened = [&opened] { ++opened; }});
    main->Click(kIdMainOpenButton);
    state.RemovePortListener(listener);
    EXPECT_EQ(opened, c.fails ? 0 : 1);
    // The Open button retries with the port and speed already set.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"open 1 9600"}));
    // Pages take frames only when the port really opened.
    EXPECT_EQ(TakesTheAnswers(main->terminalSettingsWindow()), !c.fails);
    EXPECT_EQ(Status(kStatusConnection), c.connection);
    EXPECT_EQ(main->IsEnabled(kIdMainOpenButton), c.openEnabled);
    EXPECT_EQ(main->IsEnabled(kIdMainCloseButton), !c.openEnabled);
    EXPECT_EQ(host.MessageBoxTexts(),
              c.fails ? std::vector<std::string>{"是否脱机工作?"} : std::vector<std::string>{});
    if (c.fails) {
      EXPECT_EQ(host.messageBoxes()[0].caption, "连接失败");
    }
  }
}

TEST_F(MainDialogTest, EveryExitEndsTheMainDialog) {
  struct Case {
    const char* name;
    std::function<void(ui::Window&, ui::HeadlessHost&, RecordingLink&)> act;
    int quit;  // the program's status
  };
  const std::vector<Case> cases = {
      {"exit button", [](ui::Window& w, ui::HeadlessHost&, RecordingLink&) { w.Click(kIdMainExitButton); }, 0},
      {"title-bar close", [](ui::Window& w, ui::HeadlessHost&, RecordingLink&) { w.PressClose(); }, 0},
      {"exit menu",
       [](ui::Window& w, ui::HeadlessHost& h, RecordingLink&) {
         w.ChooseMenu(kIdMenuExit);
         EXPECT_FALSE(w.ModalEnded()) << "the close request is posted";
         h.Pump();
       },
       0},
      {"escape", [](ui::Window& w, ui::HeadlessHost&, RecordingLink&) { w.PressEscape(); }, 0},
      {"enter", [](ui::Window& w, ui::HeadlessHost&, RecordingLink&) { w.PressEnter(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host, link, session and state for each case, because RunModal runs the program until
    // it quits.
    ui::HeadlessHost localHost;
    RecordingLink localLink;
    testing::TestSession localSession(localHost, localLink);
    ProgramState localState(localHost, localSession);
    bool ended = false;
    localHost.ScriptModal(kPortSettingsDialogId, ClickOpen);
    // The main dialog's script performs the exit action. ModalEnded reports whether the modal loop
    // ended inside it.
    localHost.ScriptModal(kMainDialogId, [&](ui::Window& w) {
      c.act(w, localHost, localLink);
      ended = w.ModalEnded();
    });
    MainDialog dialog(localState, Check(), factories);
    // Runs initialisation with the scripted port dialog, then the scripted main dialog.
    dialog.RunModal(nullptr);
    EXPECT_TRUE(ended);
    EXPECT_EQ(localHost.quitStatus(), c.quit);
    EXPECT_FALSE(localLink.IsOpen()) << "the link is closed on the way out";
  }
}

TEST_F(MainDialogTest, EitherAnswerToTheOfflineQuestionKeepsTheProgramRunning) {
  // Cancel and OK to the offline question both leave the dialog running with Open enabled; the
  // script then exits.
  for (const int answer : {ui::kIdCancel, ui::kIdOk}) {
    SCOPED_TRACE(answer);
    ui::HeadlessHost localHost;
    RecordingLink localLink;
    testing::TestSession localSession(localHost, localLink);
    ProgramState localState(localHost, localSession);
    // Starts true, so the assertion below proves the script ran and found the dialog still open.
    bool ended = true;
    bool openEnabled = false;
    localHost.ScriptModal(kPortSettingsDialogId, ClickOpen);
    localHost.ScriptModal(kMainDialogId, [&](ui::Window& w) {
      w.Click(kIdMainCloseButton);
      localLink.failOpen = true;
      localHost.AnswerMessageBox(answer);
      w.Click(kIdMainOpenButton);
      ended = w.ModalEnded();
      openEnabled = w.IsEnabled(kIdMainOpenButton);
      w.Click(kIdMainExitButton);
    });
    MainDialog dialog(localState, Check(), factories);
    dialog.RunModal(nullptr);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(openEnabled);
    EXPECT_FALSE(localLink.IsOpen());
    EXPECT_EQ(localHost.messageBoxes().back().text, "是否脱机工作?");
  }
}

TEST_F(MainDialogTest, OpeningThePortClearsAnEarlierFailureText) {
  Start();
  main->Click(kIdMainCloseButton);
  link.failOpen = true;
  host.AnswerMessageBox(ui::kIdOk);
  main->Click(kIdMainOpenButton);
  // The failed open leaves a failure text in the operation part; the next successful open must
  // clear it.
  EXPECT_NE(Status(kStatusOperation), "");
  link.failOpen = false;
  main->Click(kIdMainOpenButton);
  EXPECT_EQ(Status(kStatusOperation), "");
}

TEST_F(MainDialogTest, LostPortIsShownAndCanBeReopened) {
  Start();
  link.Lose("串口设备 /dev/ttyUSB0 已断开");
  host.Pump();

  EXPECT_EQ(Status(kStatusConnection), "连接信息:串口未打开");
  EXPECT_EQ(Status(kStatusOperation), "串口已断开");
  EXPECT_TRUE(main->IsEnabled(kIdMainOpenButton));
  EXPECT_FALSE(main->IsEnabled(kIdMainCloseButton));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  // rfind with position 0 tests for a prefix: the box text begins with the reported reason
  // followed by a newline.
  EXPECT_EQ(host.messageBoxes()[0].text.rfind("串口设备 /dev/ttyUSB0 已断开\n", 0), 0u);
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");

  main->Click(kIdMainOpenButton);
  EXPECT_EQ(Status(kStatusConnection), "连接信息:1,9600,N,8,1");

  // A loss reported before the port was closed and opened again, heard
  // after it, is stale.
  link.Lose("串口设备 /dev/ttyUSB0 已断开");
  // Lose queues the loss. Closing and reopening before the Pump means it arrives for a line
  // already replaced, so it is ignored: no second box, and the connection text stays.
  ASSERT_TRUE(main->Click(kIdMainCloseButton));
  ASSERT_TRUE(main->Click(kIdMainOpenButton));
  host.Pump();
  EXPECT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(Status(kStatusConnection), "连接信息:1,9600,N,8,1");
}

TEST_F(MainDialogTest, LostPortWithoutAReasonStillSaysWhatHappened) {
  Start();
  // With an empty reason, the box starts with a fixed loss text instead.
  link.Lose("");
  host.Pump();
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text.rfind("串口已断开\n", 0), 0u);
}

TEST_F(MainDialogTest, PagesWriteAndReadTheStatusBar) {
  Start();
  state.SetStatusText(kStatusVersion, "V2.01");
  state.SetStatusText(kStatusOperation, "读取成功");
  EXPECT_EQ(Status(kStatusVersion), "V2.01");
  EXPECT_EQ(state.GetStatusText(kStatusOperation), "读取成功");
  // Once the window is gone, status writes are dropped and reads return empty text.
  main.reset();
  state.SetStatusText(kStatusOperation, "after the window is gone");  // must not crash
  EXPECT_EQ(state.GetStatusText(kStatusOperation), "");
}

TEST_F(MainDialogTest, AboutBoxNamesMakerRightsAndProduct) {
  Start();
  // Checks the caption, the maker line, the rights line, and the product line with the build's
  // version.
  host.ScriptModal(kAboutDialogId, [](ui::Window& w) {
    EXPECT_EQ(w.Caption(), "关于...");
    EXPECT_EQ(w.GetText(kIdAboutMaker), "trainradio developers");
    EXPECT_NE(w.GetText(kIdAboutRights).find("2026"), std::string::npos);
    EXPECT_EQ(w.GetText(kIdAboutProduct), std::string("单信道列调电台配置工具 trainradio ") + kVersion);
    w.Click(ui::kIdOk);
    EXPECT_TRUE(w.ModalEnded());
  });
  main->ChooseMenu(kIdMenuAbout);
}

TEST_F(MainDialogTest, MissingWindowsFallBackToPlaceholders) {
  // A null factory and a factory that returns null both fall back to placeholder pages built from
  // the page templates.
  factories.terminalSettings = nullptr;
  factories.productionTest = [](ProgramState&) { return std::unique_ptr<ui::Window>(); };
  Start();
  ASSERT_NE(main->terminalSettingsWindow(), nullptr);
  EXPECT_EQ(main->terminalSettingsWindow()->templateId(), kTerminalSettingsPageId);
  AnswerPassword(kProductionPassword);
  main->ChooseMenu(kIdMenuProductionTest);
  ASSERT_NE(main->productionTestWindow(), nullptr);
  EXPECT_EQ(main->productionTestWindow()->templateId(), kProductionTestPageId);
  EXPECT_TRUE(ProductionShown());
}

}  // namespace
}  // namespace trainradio

namespace trainradio {
namespace {

TEST_F(MainDialogTest, SafetyMenusShowAndKeepTheirSettings) {
  // menuId is the menu item, flag is the state field it toggles, and store is the callback that
  // persists the new value.
  struct Case {
    const char* name;
    int menuId;
    bool ProgramState::*flag;
    std::function<void(bool)> ProgramState::*store;
  };
  const Case cases[] = {
      {"backup before write", kIdMenuBackupBeforeWrite, &ProgramState::backupBeforeWrite,
       &ProgramState::storeBackupBeforeWrite},
      {"verify after write", kIdMenuVerifyAfterWrite, &ProgramState::verifyAfterWrite,
       &ProgramState::storeVerifyAfterWrite},
  };
  // The values each store callback receives, keyed by menu id.
  std::map<int, std::vector<bool>> stored;
  for (const Case& c : cases) {
    state.*c.flag = true;
    // Both flags start on, and each store callback records into its own entry, so one item writing
    // the other's setting would show.
    state.*c.store = [&stored, id = c.menuId](bool on) { stored[id].push_back(on); };
  }
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(main->IsMenuChecked(c.menuId));
    // One choice unchecks the item and stores false; a second checks it and stores true.
    ASSERT_TRUE(main->ChooseMenu(c.menuId));
    EXPECT_FALSE(main->IsMenuChecked(c.menuId));
    EXPECT_FALSE(state.*c.flag);
    ASSERT_TRUE(main->ChooseMenu(c.menuId));
    EXPECT_TRUE(state.*c.flag);
    EXPECT_EQ(stored[c.menuId], (std::vector<bool>{false, true}));
  }
  // Each item keeps its own setting.
  main->ChooseMenu(kIdMenuBackupBeforeWrite);
  EXPECT_FALSE(state.backupBeforeWrite);
  EXPECT_TRUE(state.verifyAfterWrite);
  // Items that are not checkable never show a check.
  main->ChooseMenu(kIdMenuSingleChannel);
  // Single-channel is a plain command item, so choosing it shows no check.
  EXPECT_FALSE(main->IsMenuChecked(kIdMenuSingleChannel));
}

// Every way out asks first while a page, shown or hidden, holds edits
// neither saved nor written; "否" (the default) keeps the program running.
TEST_F(MainDialogTest, QuittingWithUnsavedEditsAsksFirst) {
  struct Case {
    const char* name;
    std::function<void()> quit;
  };
  const Case cases[] = {
      {"exit button", [this] { main->Click(kIdMainExitButton); }},
      {"exit menu", [this] { main->ChooseMenu(kIdMenuExit); }},
      {"title bar", [this] { main->PressClose(); }},
      {"escape", [this] { main->PressEscape(); }},
  };
  Start();
  auto* terminal = dynamic_cast<RecordingWindow*>(main->terminalSettingsWindow());
  ASSERT_NE(terminal, nullptr);
  // Only the terminal page has edits, so the question comes from it.
  terminal->unsavedEdits = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearMessageBoxes();
    c.quit();
    // Pump delivers the close request that the exit menu posts.
    host.Pump();
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(host.messageBoxes()[0].text, kQuitWithEditsQuestion);
    // Tested as a flag bit, so the box's other flags may vary.
    EXPECT_EQ(host.messageBoxes()[0].flags & ui::mb::kDefaultButton2, ui::mb::kDefaultButton2);
    // With no answer queued, the program keeps running and no exit status is set.
    EXPECT_FALSE(main->exitStatus());
  }
  host.ClearMessageBoxes();
  // Answering Yes ends the program with status 0.
  host.AnswerMessageBox(ui::kIdYes);
  main->Click(kIdMainExitButton);
  EXPECT_EQ(main->exitStatus(), 0);
}

TEST_F(MainDialogTest, QuittingWithoutEditsAsksNothing) {
  Start();
  main->Click(kIdMainExitButton);
  EXPECT_TRUE(host.messageBoxes().empty());
  EXPECT_EQ(main->exitStatus(), 0);
}

TEST_F(MainDialogTest, OpenBackupAsksThePageShown) {
  Start();
  auto* terminal = dynamic_cast<RecordingWindow*>(main->terminalSettingsWindow());
  ASSERT_NE(terminal, nullptr);
  // The menu posts kWmOpenBackup to the shown page; Pump delivers it, and the page counts exactly
  // one.
  ASSERT_TRUE(main->ChooseMenu(kIdMenuOpenBackup));
  host.Pump();
  EXPECT_EQ(terminal->Count(kWmOpenBackup), 1);
}

}  // namespace
}  // namespace trainradio
