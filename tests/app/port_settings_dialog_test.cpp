/*
 * Tests the port settings dialog, first against a recording link and then against a real serial
 * link on a pseudo-terminal. Each test registers a script for the dialog's template id and then
 * calls `RunModal`, and the script drives the window while it is modal. Results are read from the
 * link's recorded calls, from `ProgramState`, from status-bar parts captured through
 * `SetStatusText`, and from refresh messages counted on a recording main window. With the
 * recording link, COM1 to COM4 show /dev/fake1 to /dev/fake4. The real-link tests point COM
 * numbers at temporary paths through the link's mapping or through `UserSettings`.
 */
#include "app/port_settings_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/user_settings.h"
#include "app_test_support.h"
#include "link/link_test_support.h"
#include "link/serial_link.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using apptest::RecordingLink;
using apptest::RecordingWindow;

// The connection-part text whenever no port is open.
constexpr const char* kNotOpen = "连接信息:串口未打开";

class PortSettingsDialogTest : public ::testing::Test {
 protected:
  // The main window is created first so its handle can go into `state`. The dialog posts
  // `kWmRefreshPorts` to it, and tests count those messages.
  PortSettingsDialogTest() {
    mainWindow.Create(nullptr);
    state.MainWindowHandle = mainWindow.handle();
    state.SetStatusText = [this](int part, const std::string& text) { status[part] = text; };
  }

  // Runs the dialog with `script`; returns its result.
  int Run(PortSettingsDialog& dialog, ui::HeadlessHost::ModalScript script) {
    // `RunModal` consumes the registered script, so it must be set first. Pumping afterwards
    // delivers posted messages, such as the refreshes, before they are counted.
    host.ScriptModal(kPortSettingsDialogId, std::move(script));
    const int result = dialog.RunModal(&mainWindow);
    host.Pump();
    return result;
  }

  ui::HeadlessHost host;
  RecordingLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
  RecordingWindow mainWindow{host, 102, ui::DialogKind::kPopup};
  std::map<int, std::string> status;
};

// The constructor resets an earlier CurrentPort of 3 to 1 and leaves the baud at 0, and the dialog
// then presents COM1 with item 0, 9600. Opening gives one refresh and no message box.
TEST_F(PortSettingsDialogTest, FirstRunOpensCom1At9600) {
  state.CurrentPort = 3;
  PortSettingsDialog dialog(state);
  EXPECT_EQ(state.CurrentPort, 1u);
  EXPECT_EQ(state.CurrentBaudRate, 0u);

  const int result = Run(dialog, [](ui::Window& w) {
    EXPECT_TRUE(w.IsChecked(kIdPortCom1));
    EXPECT_EQ(w.CheckedRadio(kIdPortCom1, kIdPortCom4), kIdPortCom1);
    EXPECT_EQ(w.CurSel(kIdPortBaudCombo), 0);
    EXPECT_EQ(w.GetText(kIdPortBaudCombo), "9600");
    EXPECT_TRUE(w.IsEnabled(kIdPortOpenButton));
    EXPECT_FALSE(w.IsEnabled(kIdPortCloseButton));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.GetText(kIdPortCom1Device + i), "/dev/fake" + std::to_string(i + 1));
    w.Click(kIdPortOpenButton);
  });

  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"open 1 9600"}));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(status[kStatusConnection], "连接信息:1,9600,N,8,1");
  EXPECT_EQ(mainWindow.Count(ui::kWmRefreshPorts), 1);
  EXPECT_TRUE(host.messageBoxes().empty());
}

// Answering OK to the offline question ends the dialog with OK although nothing is open. The
// failure reason stays in both the failure label and the operation part of the status bar.
TEST_F(PortSettingsDialogTest, OpenFailsAndTheUserWorksOffline) {
  link.failOpen = true;
  PortSettingsDialog dialog(state);
  std::string reasonShown;
  host.AnswerMessageBox(ui::kIdOk);
  const int result = Run(dialog, [&](ui::Window& w) {
    w.Click(kIdPortOpenButton);
    reasonShown = w.GetText(kIdPortFailureText);
  });

  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(status[kStatusConnection], kNotOpen);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const auto& box = host.messageBoxes()[0];
  EXPECT_EQ(box.text, "是否脱机工作?");
  EXPECT_EQ(box.caption, "连接失败");
  EXPECT_EQ(box.flags, ui::mb::kOkCancel | ui::mb::kIconQuestion);
  EXPECT_EQ(box.ownerTemplateId, kPortSettingsDialogId);
  // The reason is visible beside the question and stays in the status bar.
  EXPECT_EQ(reasonShown, "串口设备 /dev/fake 不存在");
  EXPECT_EQ(status[kStatusOperation], "串口设备 /dev/fake 不存在");
  EXPECT_EQ(mainWindow.Count(ui::kWmRefreshPorts), 1);
}

// A Cancel answer keeps the dialog open with Open enabled. Clicking the COM2 radio opens at once,
// ends the dialog and clears the failure label.
TEST_F(PortSettingsDialogTest, OpenFailsAndCancelKeepsTheDialogForAnotherChoice) {
  link.failOpen = true;
  PortSettingsDialog dialog(state);
  host.AnswerMessageBox(ui::kIdCancel);
  const int result = Run(dialog, [&](ui::Window& w) {
    w.Click(kIdPortOpenButton);
    EXPECT_FALSE(w.ModalEnded());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(status[kStatusConnection], kNotOpen);
    EXPECT_TRUE(w.IsEnabled(kIdPortOpenButton));
    EXPECT_FALSE(w.IsEnabled(kIdPortCloseButton));
    // Another choice that works ends the dialog.
    link.failOpen = false;
    w.Click(kIdPortCom2);
    EXPECT_TRUE(w.ModalEnded());
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(status[kStatusConnection], "连接信息:2,9600,N,8,1");
  EXPECT_EQ(dialog.GetText(kIdPortFailureText), "");
}

// The listener's `opened` stays at 0 after the failed open and reaches 1 after the second,
// successful click.
TEST_F(PortSettingsDialogTest, ThePagesHearOfAnOpenOnlyWhenItSucceeded) {
  int opened = 0;
  state.AddPortListener({.closing = {}, .closed = {}, .opened = [&opened] { ++opened; }});
  PortSettingsDialog dialog(state);
  link.failOpen = true;
  host.AnswerMessageBox(ui::kIdCancel);
  Run(dialog, [&](ui::Window& w) {
    w.Click(kIdPortOpenButton);
    EXPECT_EQ(opened, 0);
    link.failOpen = false;
    w.Click(kIdPortOpenButton);
  });
  EXPECT_EQ(opened, 1);
}

// The state is set after construction, so the dialog reads it when it runs. Item 1 of the baud
// combo is 19200, and with the port open only Close is enabled.
TEST_F(PortSettingsDialogTest, RunAgainWhileConnectedShowsTheConnection) {
  PortSettingsDialog dialog(state);
  state.CurrentPort = 2;
  state.CurrentBaudRate = 19200;
  session.Open(2, 19200);
  Run(dialog, [](ui::Window& w) {
    EXPECT_EQ(w.CheckedRadio(kIdPortCom1, kIdPortCom4), kIdPortCom2);
    EXPECT_FALSE(w.IsChecked(kIdPortCom1));
    EXPECT_EQ(w.CurSel(kIdPortBaudCombo), 1);
    EXPECT_EQ(w.GetText(kIdPortBaudCombo), "19200");
    EXPECT_FALSE(w.IsEnabled(kIdPortOpenButton));
    EXPECT_TRUE(w.IsEnabled(kIdPortCloseButton));
    w.Click(kIdPortCancelButton);
  });
}

// A port outside COM1 to COM4 set after construction still falls back to COM1 at run time, and the
// fallback is written back to the state.
TEST_F(PortSettingsDialogTest, PortOutOfRangeFallsBackToCom1) {
  PortSettingsDialog dialog(state);
  state.CurrentPort = 7;
  Run(dialog, [](ui::Window& w) { EXPECT_EQ(w.CheckedRadio(kIdPortCom1, kIdPortCom4), kIdPortCom1); });
  EXPECT_EQ(state.CurrentPort, 1u);
}

// Clicking another COM radio while connected closes and reopens at the same baud. That posts one
// refresh for the close and one for the open.
TEST_F(PortSettingsDialogTest, ClickingCom3ReconnectsAtOnce) {
  PortSettingsDialog dialog(state);
  state.CurrentBaudRate = 9600;
  session.Open(1, 9600);
  link.calls.clear();
  const int result = Run(dialog, [](ui::Window& w) { w.Click(kIdPortCom3); });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"close", "open 3 9600"}));
  EXPECT_EQ(state.CurrentPort, 3u);
  EXPECT_EQ(status[kStatusConnection], "连接信息:3,9600,N,8,1");
  // Once for the close, once for the open.
  EXPECT_EQ(mainWindow.Count(ui::kWmRefreshPorts), 2);
}

// Cancelling after a manual close returns `kIdCancel` and leaves the connection text as it was.
// Only the close posts a refresh.
TEST_F(PortSettingsDialogTest, CloseThenCancelKeepsTheConnectionText) {
  PortSettingsDialog dialog(state);
  session.Open(1, 9600);
  status[kStatusConnection] = "连接信息:1,9600,N,8,1";
  const int result = Run(dialog, [&](ui::Window& w) {
    w.Click(kIdPortCloseButton);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(w.IsEnabled(kIdPortOpenButton));
    EXPECT_FALSE(w.IsEnabled(kIdPortCloseButton));
    w.Click(kIdPortCancelButton);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(status[kStatusConnection], "连接信息:1,9600,N,8,1");
  EXPECT_EQ(mainWindow.Count(ui::kWmRefreshPorts), 1);
}

// The cases share `state`, so a typed value that does not match an item keeps the baud of the
// previous case. Trace: item 0 gives 9600, item 1 gives 19200, then typing "4800" or "" keeps
// 19200. Each case closes the session, clears the calls and builds a new dialog.
TEST_F(PortSettingsDialogTest, BaudRateFollowsTheSelectedItemOnly) {
  struct Case {
    const char* name;
    std::function<void(ui::Window&)> choose;
    std::uint32_t baud;
  };
  const std::vector<Case> cases = {
      {"item 0", [](ui::Window& w) { w.SelectItem(kIdPortBaudCombo, 0); }, 9600},
      {"item 1", [](ui::Window& w) { w.SelectItem(kIdPortBaudCombo, 1); }, 19200},
      {"typed 4800", [](ui::Window& w) { w.Type(kIdPortBaudCombo, "4800"); }, 19200},
      {"typed empty", [](ui::Window& w) { w.Type(kIdPortBaudCombo, ""); }, 19200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session.Close();
    link.calls.clear();
    PortSettingsDialog dialog(state);
    Run(dialog, [&](ui::Window& w) {
      c.choose(w);
      w.Click(kIdPortOpenButton);
    });
    EXPECT_EQ(state.CurrentBaudRate, c.baud);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"open 1 " + std::to_string(c.baud)}));
  }
}

// Escape and the title-bar close cancel without opening, while Enter acts like Open. The link is
// closed before each case so Open is enabled.
TEST_F(PortSettingsDialogTest, KeyboardAndTitleBar) {
  struct Case {
    const char* name;
    std::function<void(ui::Window&)> act;
    int result;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"escape cancels", [](ui::Window& w) { w.PressEscape(); }, ui::kIdCancel, false},
      {"close cancels", [](ui::Window& w) { w.PressClose(); }, ui::kIdCancel, false},
      {"enter opens", [](ui::Window& w) { w.PressEnter(); }, ui::kIdOk, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.Close();
    PortSettingsDialog dialog(state);
    EXPECT_EQ(Run(dialog, c.act), c.result);
    EXPECT_EQ(link.IsOpen(), c.opened);
  }
}

// The real link on a pseudo-terminal, reached through the port mapping.
class PortSettingsRealLinkTest : public ::testing::Test {
 protected:
  // Same wiring as the recording fixture, but with a real `SerialLink`, a pseudo-terminal pair and
  // a temporary directory.
  PortSettingsRealLinkTest() {
    mainWindow.Create(nullptr);
    state.MainWindowHandle = mainWindow.handle();
    state.SetStatusText = [this](int part, const std::string& text) { status[part] = text; };
  }

  ui::HeadlessHost host;
  test::PtyPair pty;
  apptest::TempDir temp;
  SerialLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
  RecordingWindow mainWindow{host, 102, ui::DialogKind::kPopup};
  std::map<int, std::string> status;
};

// The override is saved through `UserSettings` in the temp directory and then applied to the
// link's mapping, and the test requires the apply step to come back empty. The dialog must show
// the pseudo-terminal path for COM1. A frame written through the link must reach the other end
// within two seconds.
TEST_F(PortSettingsRealLinkTest, OpensThePseudoTerminalMappedToCom1) {
  ASSERT_TRUE(pty.Ok());
  UserSettings settings(temp.path());
  ASSERT_TRUE(settings.SetPortOverride(1, pty.Path()).ok());
  ASSERT_TRUE(settings.ApplyPortOverrides(link.Mapping()).empty());

  PortSettingsDialog dialog(state);
  std::string deviceShown;
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    deviceShown = w.GetText(kIdPortCom1Device);
    w.Click(kIdPortOpenButton);
  });
  EXPECT_EQ(dialog.RunModal(&mainWindow), ui::kIdOk);
  EXPECT_EQ(deviceShown, pty.Path());
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(status[kStatusConnection], "连接信息:1,9600,N,8,1");

  const Bytes request = ShortFrame::Build(0x20);
  EXPECT_EQ(link.Write(request.data(), request.size()), request.size());
  EXPECT_EQ(pty.Receive(request.size(), std::chrono::seconds(2)), request);
  session.Close();
}

TEST_F(PortSettingsRealLinkTest, ShowsWhyADeviceCannotBeOpened) {
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
    bool needsNonRoot;
  };
  // A file with mode 0, so a process that is not root cannot open it.
  const std::string noAccess = temp.path() + "/no-access";
  apptest::WriteFile(noAccess, "");
  ::chmod(noAccess.c_str(), 0);
  const std::vector<Case> cases = {
      {"absent", temp.path() + "/ttyUSB9", "串口设备 " + temp.path() + "/ttyUSB9 不存在", false},
      {"no permission", noAccess, "没有权限打开串口设备 " + noAccess + "。", true},
      {"not a serial device", temp.path(), temp.path() + " 不是串口设备", false},
  };
  // Overrides are cleared each round so only COM2 points at the case's path. Permission cases are
  // skipped under root because root opens the file anyway. `rfind(reason, 0) == 0` checks only the
  // start of the text, so more may follow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root opens anything
    link.Mapping().ClearOverrides();
    ASSERT_TRUE(link.Mapping().SetOverride(2, c.path));
    PortSettingsDialog dialog(state);
    std::string shown;
    host.AnswerMessageBox(ui::kIdCancel);
    host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
      w.Click(kIdPortCom2);
      shown = w.GetText(kIdPortFailureText);
      w.Click(kIdPortCancelButton);
    });
    // The queued Cancel answer keeps the dialog open, and its Cancel button then ends it with
    // `kIdCancel`.
    EXPECT_EQ(dialog.RunModal(&mainWindow), ui::kIdCancel);
    EXPECT_EQ(shown.rfind(c.reason, 0), 0u) << shown;
    EXPECT_EQ(status[kStatusConnection], kNotOpen);
  }
}

// A second link holds the pseudo-terminal open first, so the dialog's open fails with the busy
// reason. The OK answer chooses offline work, which still ends the dialog with OK.
TEST_F(PortSettingsRealLinkTest, BusyDeviceIsReportedAsBusy) {
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(link.Mapping().SetOverride(1, pty.Path()));
  SerialLink other;
  ASSERT_TRUE(other.Mapping().SetOverride(1, pty.Path()));
  ASSERT_TRUE(other.Open(1, 9600));

  PortSettingsDialog dialog(state);
  std::string shown;
  host.AnswerMessageBox(ui::kIdOk);
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    w.Click(kIdPortOpenButton);
    shown = w.GetText(kIdPortFailureText);
  });
  EXPECT_EQ(dialog.RunModal(&mainWindow), ui::kIdOk);
  EXPECT_EQ(shown, "串口设备 " + pty.Path() + " 正被其他程序占用");
  other.Close();
}

}  // namespace
}  // namespace trainradio
