/*
 * Tests the monitor window: how it receives log entries through the state's AppendLog while it
 * exists, upper-cases them, drops a leading CR LF when the log has been emptied, and empties a log
 * that grows too long. Further tests cover stopping the display, hiding on close, layout on
 * resize, sending typed frames with check-byte handling, and keeping a send history in the
 * profile. The fixture provides a host with a controllable clock and recorded message boxes, a
 * fake link that records writes and delivers responses, a session, and the shared program state.
 * Tests advance the host clock explicitly so that the line's pause between frames has elapsed
 * before the next send.
 */
#include "monitor/monitor_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_log_formatter.h"
#include "monitor/hex_text.h"
#include "monitor/monitor_test_support.h"
#include "support/exchange_test_page.h"

namespace trainradio {
namespace {

class MonitorDialogTest : public testing::MonitorTest {
 protected:
  // The expected log text is stamped with the host's current time, so it matches the stamp the
  // monitor writes.
  std::string Sent(const Bytes& bytes) { return FrameLogFormatter::SentText(host.Now(), bytes.data(), bytes.size()); }
  std::string Received(const Bytes& bytes) {
    return FrameLogFormatter::ReceivedText(host.Now(), bytes.data(), bytes.size());
  }
};

TEST_F(MonitorDialogTest, EntriesAreDroppedUntilTheWindowIsCreated) {
  MonitorDialog dialog(state);
  // Before Create, entries are discarded, not queued.
  state.AppendLog(0x42, Sent({0x96, 0x04}));
  EXPECT_EQ(state.MonitorLogText, "");

  dialog.Create(nullptr);
  state.AppendLog(0x42, Sent({0x96, 0x04}));
  EXPECT_EQ(state.MonitorLogText, "\r\n发送信息(2026-12-15 09:30:00)\r\n96 04 ");
}

TEST_F(MonitorDialogTest, DestroyedMonitorNoLongerReceivesEntries) {
  OpenMonitor();
  // Destroying the monitor detaches it, so later entries are dropped.
  monitor.reset();
  state.AppendLog(0x42, Sent({0x96}));
  EXPECT_EQ(state.MonitorLogText, "");
}

TEST_F(MonitorDialogTest, OnlyTheFirstEntryOfAnEmptyLogLosesItsLeadingCrLf) {
  OpenMonitor();
  state.AppendLog(0x42, Sent({0x96, 0x04, 0x80, 0x42, 0x07, 0x57}));
  state.AppendLog(0x42, "\r\n读取成功!");
  const std::string expected =
      "\r\n发送信息(2026-12-15 09:30:00)\r\n96 04 80 42 07 57 "
      "\r\n读取成功!";
  EXPECT_EQ(state.MonitorLogText, expected);
  EXPECT_EQ(monitor->GetText(kIdMonitorLog), expected);

  // Clearing empties both the state text and the edit.
  monitor->Click(kIdMonitorClearLog);
  EXPECT_EQ(state.MonitorLogText, "");
  EXPECT_EQ(monitor->GetText(kIdMonitorLog), "");
  state.AppendLog(0x42, "\r\n读取成功!");
  // The first plain entry after a clear loses its leading CR LF.
  EXPECT_EQ(state.MonitorLogText, "读取成功!");

  monitor->Click(kIdMonitorClearLog);
  state.AppendLog(0, "ab");  // two characters are not shortened
  // An entry of only two characters is kept whole, and its letters are still upper-cased.
  EXPECT_EQ(state.MonitorLogText, "AB");
}

TEST_F(MonitorDialogTest, OnlyAsciiLettersAreUpperCased) {
  OpenMonitor();
  // Only ASCII letters change: 9d and ab become 9D and AB, while the Chinese text passes through
  // unchanged.
  state.AppendLog(0x9D, Received({0x96, 0x03, 0x80, 0x9d, 0xab}) + "\r\n数据校验不正确!");
  EXPECT_EQ(state.MonitorLogText, "\r\n接收信息(2026-12-15 09:30:00)\r\n96 03 80 9D AB \r\n数据校验不正确!");
}

TEST_F(MonitorDialogTest, APathIsShownAsItIsWrittenAmongUpperCasedFrames) {
  OpenMonitor();
  state.AppendLog(0x9D, Received({0x96, 0x03, 0x80, 0x9d, 0xab}));
  // AppendLogAsIs skips upper-casing for this one entry. The entries before and after it are still
  // upper-cased.
  state.AppendLogAsIs("\r\n备份: /tmp/bench/backups/terminal-20261215-093000-_dev_ttyUSB0.ini");
  state.AppendLog(0x9E, "\r\nread ok!");
  EXPECT_EQ(state.MonitorLogText,
            "\r\n接收信息(2026-12-15 09:30:00)\r\n96 03 80 9D AB "
            "\r\n备份: /tmp/bench/backups/terminal-20261215-093000-_dev_ttyUSB0.ini"
            "\r\nREAD OK!");
  // Without a monitor the line still reaches the program's log, as it is.
  monitor.reset();
  std::vector<std::string> logged;
  // With no monitor, AppendLogAsIs hands the text unchanged to whatever AppendLog currently is,
  // here a recorder.
  state.AppendLog = [&logged](std::uint8_t, const std::string& text) { logged.push_back(text); };
  state.AppendLogAsIs("\r\n备份: /tmp/a.ini");
  EXPECT_EQ(logged, std::vector<std::string>{"\r\n备份: /tmp/a.ini"});
}

TEST_F(MonitorDialogTest, LogIsEmptiedOnceLongerThan8000Characters) {
  std::string chinese2700;
  for (int i = 0; i < 2700; ++i) chinese2700 += "中";
  std::string chinese4000;
  for (int i = 0; i < 4000; ++i) chinese4000 += "中";
  struct Case {
    const char* name;
    std::string log;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"8000 characters", std::string(8000, 'X'), true},
      {"8001 characters", std::string(8001, 'X'), false},
      {"Chinese counts two: 5400", chinese2700, true},
      {"Chinese counts two: 8001", chinese4000 + "X", false},
  };
  OpenMonitor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.MonitorLogText = c.log;
    // A log over 8000 is emptied before the new entry is added. Exactly 8000 is kept.
    state.AppendLog(0, "\r\nok");
    // The log was not empty when the entry came, so its CR LF stays.
    EXPECT_EQ(state.MonitorLogText, c.kept ? c.log + "\r\nOK" : "\r\nOK");
  }
}

TEST_F(MonitorDialogTest, StoppedLoggingDropsAWholeExchange) {
  OpenMonitor();
  testing::ExchangeTestPage page(state);
  page.Attach();
  state.AppendLog(0, "\r\nbefore");

  monitor->Click(kIdMonitorStopLog);
  EXPECT_TRUE(state.DisplayStopped);
  // The button caption switches between stop and continue while display is stopped.
  EXPECT_EQ(monitor->GetText(kIdMonitorStopLog), "继续显示");
  page.Request(0x42, Bytes{0x07});
  link.Deliver(testing::FakeLink::Response(0x42));
  host.Pump();
  // The page still receives its response while display is stopped; only the log misses the
  // exchange.
  ASSERT_EQ(page.taken.size(), 1u);

  monitor->Click(kIdMonitorStopLog);
  EXPECT_FALSE(state.DisplayStopped);
  EXPECT_EQ(monitor->GetText(kIdMonitorStopLog), "停止显示");
  EXPECT_EQ(state.MonitorLogText, "BEFORE");

  // Waiting 50 ms lets the line's pause pass before the next request is sent.
  host.Advance(50);
  page.Request(0x42, Bytes{0x07});
  // Exactly one sent entry, the new one, shows that the stopped exchange was dropped and not
  // buffered for later.
  EXPECT_EQ(LogCount("发送信息"), 1u);
}

TEST_F(MonitorDialogTest, ClosedMonitorKeepsItsLogAndGoesOnLogging) {
  OpenMonitor();
  state.AppendLog(0, "\r\nfirst");
  monitor->Click(kIdMonitorClose);
  // The close button only hides the window; it still exists and keeps appending entries while
  // hidden.
  EXPECT_FALSE(monitor->IsVisible());
  EXPECT_TRUE(monitor->Exists());
  state.AppendLog(0, "\r\nsecond");
  monitor->Show(true);
  EXPECT_EQ(monitor->GetText(kIdMonitorLog), "FIRST\r\nSECOND");
}

TEST_F(MonitorDialogTest, TitleBarCloseMovesTheMainWindowBackToTheCentre) {
  ui::DialogTemplate mainTemplate;
  mainTemplate.id = 102;
  mainTemplate.width = 441;
  mainTemplate.height = 401;
  ui::Window mainWindow(host, mainTemplate);
  mainWindow.Create(nullptr);
  // Rect fields are x, y, width, height, so this window is 700 wide on a desktop 1600 wide.
  mainWindow.MoveWindow({40, 70, 700, 680});
  state.MainWindowHandle = mainWindow.handle();
  host.SetDesktopSize({1600, 900});

  OpenMonitor().PressClose();
  // Centring is horizontal only: (1600 − 700) / 2 = 450, while y stays 70 and the size is
  // unchanged.
  EXPECT_EQ(mainWindow.WindowRect(), (ui::Rect{450, 70, 700, 680}));
  EXPECT_FALSE(monitor->IsVisible());
}

TEST_F(MonitorDialogTest, TitleBarCloseWithoutMainWindowOnlyHides) {
  OpenMonitor().PressClose();
  EXPECT_FALSE(monitor->IsVisible());
}

TEST_F(MonitorDialogTest, CaptionNamesThePort) {
  state.CurrentPort = 3;
  OpenMonitor();
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:3)");
  state.CurrentPort = 12;
  // The caption does not follow the port by itself; RefreshCaption has to be called.
  monitor->RefreshCaption();
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:12)");
}

TEST_F(MonitorDialogTest, EnterNeitherSendsNorCloses) {
  OpenMonitor();
  monitor->Type(kIdMonitorSendText, "96 04");
  // Enter on the window, outside the send field, neither sends nor closes.
  monitor->PressEnter();
  EXPECT_TRUE(monitor->IsVisible());
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(MonitorDialogTest, EnterInTheSendFieldSendsAndShiftEnterBreaksTheLine) {
  OpenMonitor();
  monitor->Type(kIdMonitorSendText, "96 03");
  // With shift held, Return inserts a CR LF and sends nothing.
  ASSERT_TRUE(monitor->PressReturn(kIdMonitorSendText, true));
  EXPECT_TRUE(link.writes.empty());
  // Type replaces the whole text, so the current text is read back and extended.
  ASSERT_TRUE(monitor->Type(kIdMonitorSendText, monitor->GetText(kIdMonitorSendText) + " 80 21 34"));
  EXPECT_EQ(monitor->GetText(kIdMonitorSendText), "96 03\r\n 80 21 34");

  // Plain Return sends all the lines as one frame.
  ASSERT_TRUE(monitor->PressReturn(kIdMonitorSendText));
  // The lines are one frame; the text stays for the next send.
  EXPECT_EQ(link.writes, (std::vector<Bytes>{{0x96, 0x03, 0x80, 0x21, 0x34}}));
  EXPECT_EQ(LogCount("96 03 80 21 34 "), 1u);
  EXPECT_EQ(monitor->GetText(kIdMonitorSendText), "96 03\r\n 80 21 34");
}

TEST_F(MonitorDialogTest, AutoCheckCompletesShortFramesAndEveryCheckByteNotAsTypedIsNamed) {
  struct Case {
    const char* name;
    bool autoCheck;
    std::string text;
    Bytes sent;
    std::string warning;  // the line after the sent frame; empty for none
  };
  // Without auto-check, a wrong final byte is sent as typed and only named.
  const std::string wrong34 = "\r\n校验字节有误(应为34),已按输入发送";
  // With auto-check, a four-byte frame has its check byte appended and a wrong one is replaced.
  // "11 22" and the six-byte frame are sent as typed; the six-byte frame only gets a warning.
  const std::vector<Case> cases = {
      {"off: right check", false, "96 03 80 21 34", {0x96, 0x03, 0x80, 0x21, 0x34}, ""},
      {"off: wrong check sent as typed", false, "96 03 80 21 00", {0x96, 0x03, 0x80, 0x21, 0x00}, wrong34},
      {"off: check missing", false, "96 03 80 21", {0x96, 0x03, 0x80, 0x21}, ""},
      {"on: check added", true, "96 03 80 21", {0x96, 0x03, 0x80, 0x21, 0x34}, "\r\n已补上校验字节34"},
      {"on: wrong check corrected", true, "96 03 80 21 00", {0x96, 0x03, 0x80, 0x21, 0x34},
       "\r\n校验字节00有误,已改为34发送"},
      {"on: right check", true, "96 03 80 21 34", {0x96, 0x03, 0x80, 0x21, 0x34}, ""},
      {"on: no frame", true, "11 22", {0x11, 0x22}, ""},
      {"on: long frame is not completed", true, "ea 01 00 21 05 00", {0xEA, 0x01, 0x00, 0x21, 0x05, 0x00},
       "\r\n校验字节有误(应为27),已按输入发送"},
  };
  OpenMonitor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.Advance(100);  // the line's hold after the frame before
    link.writes.clear();
    monitor->Click(kIdMonitorClearLog);
    monitor->SetCheck(kIdMonitorAutoCheck, c.autoCheck);
    ASSERT_TRUE(monitor->Type(kIdMonitorSendText, c.text));
    monitor->Click(kIdMonitorSend);
    EXPECT_EQ(link.writes, std::vector<Bytes>{c.sent});
    const std::string& log = state.MonitorLogText;
    // The warning must be the last text in the log, right after the logged frame.
    const bool endsWithWarning =
        !c.warning.empty() && log.size() >= c.warning.size() && log.substr(log.size() - c.warning.size()) == c.warning;
    EXPECT_EQ(endsWithWarning, !c.warning.empty()) << log;
    // At most one check-byte line is written per send.
    EXPECT_EQ(LogCount("校验字节"), c.warning.empty() ? 0u : 1u);
  }
}

TEST_F(MonitorDialogTest, AutoCheckLeavesTheReplyListAlone) {
  state.ReplyList = {"96 03 80 21"};
  OpenMonitor();
  ASSERT_TRUE(monitor->Click(kIdMonitorAutoCheck));
  // Auto-check applies only to typed sends; a reply-list run sends its line unchanged, with no
  // check byte added.
  monitor->Click(kIdMonitorRun);
  host.Advance(200);
  EXPECT_EQ(link.writes, (std::vector<Bytes>{{0x96, 0x03, 0x80, 0x21}}));
}

// Builds `piece` repeated `times` times; the 512-token case is the longest accepted send.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(MonitorDialogTest, SendWritesTheTypedFrameLogsItAndPauses) {
  struct Case {
    const char* name;
    std::string text;
    Bytes frame;            // empty: nothing sent
    std::string logged;     // the bytes as the log shows them
    const char* message;    // nullptr: no message
    const char* caption;
    unsigned icon;
  };
  const std::string longest = Repeat("5a ", 512);
  const std::vector<Case> cases = {
      {"six bytes", "96 04 80 42 07 57", {0x96, 0x04, 0x80, 0x42, 0x07, 0x57}, "96 04 80 42 07 57 ", nullptr, "", 0},
      {"comma separators", "96,04,80", {0x96, 0x04, 0x80}, "96 04 80 ", nullptr, "", 0},
      {"no separators", "9604", {0x96}, "96 ", nullptr, "", 0},
      {"token 4* reads 0", "96 4*", {0x96, 0x00}, "96 00 ", nullptr, "", 0},
      {"lower-case digits", " 9d ab ", {0x9D, 0xAB}, "9D AB ", nullptr, "", 0},
      {"letter g", "96 0g 80", {}, "", kHexNotHexText, "输入错误", ui::mb::kIconWarning},
      {"1535 characters", longest, Bytes(512, 0x5A), Repeat("5A ", 512), nullptr, "", 0},
      {"1536 characters", Repeat("5a ", 511) + "5a5", {}, "", kHexTooLongText, "提示", ui::mb::kIconInformation},
  };
  OpenMonitor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link.writes.clear();
    host.ClearMessageBoxes();
    monitor->Click(kIdMonitorClearLog);
    ASSERT_TRUE(monitor->Type(kIdMonitorSendText, c.text));
    const auto before = host.NowMilliseconds();

    monitor->Click(kIdMonitorSend);

    // A rejected text shows one message box with the case's caption and icon, writes and logs
    // nothing, and leaves the clock unchanged.
    if (c.frame.empty()) {
      EXPECT_TRUE(link.writes.empty());
      EXPECT_EQ(state.MonitorLogText, "");
      ASSERT_EQ(host.messageBoxes().size(), 1u);
      EXPECT_EQ(host.messageBoxes()[0].text, c.message);
      EXPECT_EQ(host.messageBoxes()[0].caption, c.caption);
      EXPECT_EQ(host.messageBoxes()[0].flags & ui::mb::kIconMask, c.icon);
      EXPECT_EQ(host.NowMilliseconds(), before);
    } else {
      ASSERT_EQ(link.writes.size(), 1u);
      EXPECT_EQ(link.writes[0], c.frame);
      // A sent frame is logged with a timestamp header and each byte upper-cased and followed by a
      // blank.
      EXPECT_EQ(state.MonitorLogText, "\r\n发送信息(" + FrameLogFormatter::Timestamp(host.Now()) + ")\r\n" + c.logged);
      EXPECT_TRUE(host.messageBoxes().empty());
      EXPECT_EQ(host.NowMilliseconds(), before) << "the window does not wait";
      // The line stays quiet 50 ms beyond its own pause after a typed frame.
      EXPECT_EQ(session.SendRaw({0x96}, SendOrigin::kHand) - session.loop().Now(), std::chrono::milliseconds(100));
      // Lets the hold pass so that the next case's send is not delayed.
      host.Advance(200);
    }
    // The typed text stays for the next send.
    EXPECT_EQ(monitor->GetText(kIdMonitorSendText), c.text);
  }
}

// A frame typed by hand is a request: the first frame after it, within the
// response time, is its answer. Only frames nobody asked for are marked.
TEST_F(MonitorDialogTest, TheAnswerToAHandSentFrameIsNotMarkedUnrequested) {
  struct Case {
    const char* name;
    bool sendFirst;
    int answerAfterMs;
    int answers;
    std::size_t marks;
  };
  // The response time is 2000 ms: an answer at 2000 counts as the answer, while one at 2001 is
  // marked. Only the first frame answers; a second frame is marked.
  const Case cases[] = {
      {"answer at once", true, 0, 1, 0},
      {"answer just within the time-out", true, 2000, 1, 0},
      {"answer after the time-out", true, 2001, 1, 1},
      {"a second frame answers nothing", true, 0, 2, 1},
      {"nothing sent", false, 0, 1, 1},
  };
  OpenMonitor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.Advance(3000);  // whatever was asked before has had its time
    monitor->Click(kIdMonitorClearLog);
    if (c.sendFirst) {
      monitor->Type(kIdMonitorSendText, "96 03 80 22 37");
      monitor->Click(kIdMonitorSend);
    }
    host.Advance(c.answerAfterMs);
    for (int i = 0; i < c.answers; ++i) {
      link.Deliver(testing::FakeLink::Response(0x23, {0x01}));
      // Each frame is pumped before the next is delivered, so each one is judged on its own.
      host.Pump();
    }
    EXPECT_EQ(LogCount("接收信息"), static_cast<std::size_t>(c.answers));
    EXPECT_EQ(LogCount("(未请求的应答，已忽略)"), c.marks) << state.MonitorLogText;
  }
}

TEST_F(MonitorDialogTest, ClosedPortStillLogsTheHandSentFrame) {
  OpenMonitor();
  link.Close();
  monitor->Type(kIdMonitorSendText, "96 04");
  monitor->Click(kIdMonitorSend);
  // On a closed port nothing is written, yet the frame is still logged.
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(LogCount("96 04 "), 1u);
  host.Advance(5000);
  // Five seconds pass with no message box, so no missing answer is reported.
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(MonitorDialogTest, EmptyTextSendsNothing) {
  OpenMonitor();
  // Blanks and line breaks alone count as empty: no write, no log and no message, unlike a parse
  // error.
  monitor->Type(kIdMonitorSendText, "  \r\n ");
  monitor->Click(kIdMonitorSend);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(state.MonitorLogText, "");
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(MonitorDialogTest, MultiLineTextIsSavedToTheHistoryAsOneLine) {
  OpenMonitor();
  monitor->Type(kIdMonitorSendText, "96 03\r\n80 21 34");
  monitor->Click(kIdMonitorSave);
  // Save joins the lines in the same way as send, both in the list and in the first profile slot.
  EXPECT_EQ(Items(kIdMonitorHistory), (std::vector<std::string>{"96 03 80 21 34"}));
  EXPECT_EQ(StoredHistory()[0], "96 03 80 21 34");
}

TEST_F(MonitorDialogTest, LogGrowsWithTheWindowAndTheRowsBelowItFollowTheBottom) {
  OpenMonitor();
  const ui::Rect log = monitor->ControlRect(kIdMonitorLog);
  const ui::Rect send = monitor->ControlRect(kIdMonitorSendText);
  const ui::Rect run = monitor->ControlRect(kIdMonitorRun);
  ui::Rect frame = monitor->WindowRect();
  frame.width += 300;
  frame.height += 100;
  monitor->MoveWindow(frame);

  // The log widens by 300 and grows by 100. The send field widens and moves down by 100, and the
  // run button only moves down.
  EXPECT_EQ(monitor->ControlRect(kIdMonitorLog), (ui::Rect{log.x, log.y, log.width + 300, log.height + 100}));
  EXPECT_EQ(monitor->ControlRect(kIdMonitorSendText), (ui::Rect{send.x, send.y + 100, send.width + 300, send.height}));
  EXPECT_EQ(monitor->ControlRect(kIdMonitorRun), (ui::Rect{run.x, run.y + 100, run.width, run.height}));
  // Every control stays inside the window and clear of the log.
  const ui::Size client = monitor->ClientSize();
  for (const auto& c : monitor->controls()) {
    if (c.tpl.id == ui::kIdStatic || c.tpl.id == kIdMonitorLog) continue;
    SCOPED_TRACE(c.tpl.id);
    const ui::Rect r = monitor->ControlRect(c.tpl.id);
    EXPECT_LE(r.right(), client.width);
    EXPECT_LE(r.bottom(), client.height);
    // Every control must lie below the log's new bottom, which is the old bottom plus 100.
    EXPECT_GE(r.y, log.bottom() + 100);
  }
}

TEST_F(MonitorDialogTest, HistoryIsLoadedFromTheProfileWithoutEmptyKeys) {
  const std::string tooLong(300, '7');
  WriteHistory({"96 04", "", "96 05", tooLong});
  // A key written straight into the profile is loaded as the last item.
  IniProfile(state.userProfilePath).WriteString("Main", "History20", "last");
  OpenMonitor();
  // The empty key is skipped, and the 300-character value reads back cut to 254 characters.
  EXPECT_EQ(Items(kIdMonitorHistory),
            (std::vector<std::string>{"96 04", "96 05", std::string(254, '7'), "last"}));

  // Selecting a history row copies its text into the send field.
  monitor->SelectItem(kIdMonitorHistory, 1);
  EXPECT_EQ(monitor->GetText(kIdMonitorSendText), "96 05");
  monitor->Click(kIdMonitorClearSendText);
  EXPECT_EQ(monitor->GetText(kIdMonitorSendText), "");
}

TEST_F(MonitorDialogTest, SavingTheSameTextTwiceKeepsOneItem) {
  OpenMonitor();
  monitor->Type(kIdMonitorSendText, "96 04 ");
  monitor->Click(kIdMonitorSave);
  monitor->Click(kIdMonitorSave);
  // Saving an equal text again adds no second item. Save keeps the trailing blank in the list,
  // while the profile stores the trimmed text.
  EXPECT_EQ(Items(kIdMonitorHistory), (std::vector<std::string>{"96 04 "}));
  std::vector<std::string> stored(kSendHistorySize, "");
  stored[0] = "96 04";  // the profile drops surrounding blanks
  EXPECT_EQ(StoredHistory(), stored);

  // Unlike send, save does not trim: this is another text.
  monitor->Type(kIdMonitorSendText, "96 04");
  monitor->Click(kIdMonitorSave);
  EXPECT_EQ(monitor->ItemCount(kIdMonitorHistory), 2);
}

TEST_F(MonitorDialogTest, TwentyFirstTextPushesOutTheOldest) {
  OpenMonitor();
  for (int i = 1; i <= 21; ++i) {
    monitor->Type(kIdMonitorSendText, "t" + std::to_string(i));
    monitor->Click(kIdMonitorSave);
  }
  std::vector<std::string> expected;
  for (int i = 2; i <= 21; ++i) expected.push_back("t" + std::to_string(i));
  // The 21st save pushes "t1" out; the list and the profile hold the 20 newest, oldest first.
  EXPECT_EQ(Items(kIdMonitorHistory), expected);
  EXPECT_EQ(StoredHistory(), expected);
}

TEST_F(MonitorDialogTest, SavedEmptyTextIsGoneAfterTheNextLoad) {
  WriteHistory({"96 04"});
  OpenMonitor();
  monitor->Click(kIdMonitorSave);
  // Saving an empty text adds an empty item to the list.
  EXPECT_EQ(Items(kIdMonitorHistory), (std::vector<std::string>{"96 04", ""}));

  // On reload the empty profile key is skipped, so the empty item disappears.
  monitor->Click(kIdMonitorConfigure);  // reloads the history when the dialog ends
  EXPECT_EQ(Items(kIdMonitorHistory), (std::vector<std::string>{"96 04"}));
}

TEST_F(MonitorDialogTest, UnwritableProfileIsReported) {
  state.userProfilePath = dir.path();  // a folder cannot be written as a file
  OpenMonitor();
  monitor->Type(kIdMonitorSendText, "96 04");
  monitor->Click(kIdMonitorSave);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text.rfind(kHistoryNotSavedText, 0), 0u);
  // The message carries detail after the fixed text.
  EXPECT_GT(host.messageBoxes()[0].text.size(), std::string(kHistoryNotSavedText).size());
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  // The list is updated even though the profile write failed.
  EXPECT_EQ(Items(kIdMonitorHistory), (std::vector<std::string>{"96 04"}));
}

// Each entry reaches the view as an addition of its own size, so that a long
// log costs no more per entry than a short one; only emptying the log redoes
// the edit. The edit always shows the log, also after the log was replaced
// from elsewhere.
TEST(MonitorDisplayTest, EachEntryReachesTheViewAsAnAddition) {
  // A host that counts full rewrites of the log edit and records the size of each appended piece.
  struct CountingHost : ui::HeadlessHost {
    void ControlChanged(ui::Window&, int id) override { redone += id == kIdMonitorLog ? 1 : 0; }
    void ControlTextAppended(ui::Window&, int id, std::size_t bytes) override {
      if (id == kIdMonitorLog) appended.push_back(bytes);
    }
    int redone = 0;
    std::vector<std::size_t> appended;
  } host;
  testing::FakeLink link;
  testing::TestSession session(host, link);
  ProgramState state(host, session);
  MonitorDialog monitor(state);
  monitor.Create(nullptr);
  // The rewrite done by Create is not counted.
  host.redone = 0;

  const std::string entry = "\r\nab" + std::string(36, 'x');  // 40 bytes
  const std::string shown = "\r\nAB" + std::string(36, 'X');
  for (int i = 1; i <= 250; ++i) {
    state.AppendLog(0, entry);
    ASSERT_EQ(monitor.GetText(kIdMonitorLog), state.MonitorLogText) << "entry " << i;
  }
  // 38 + 200 * 40 = 8038 characters after entry 201; entry 202 finds the log
  // too long, empties it and keeps its CR LF, as the log was not empty.
  std::vector<std::size_t> expected(249, 40);
  // The first entry lands in an empty log, loses its CR LF and adds 38 bytes. Entry 202 empties
  // the log and rewrites the edit instead of appending, so 250 entries give 249 additions.
  expected.front() = 38;
  EXPECT_EQ(host.appended, expected);
  EXPECT_EQ(host.redone, 1);
  std::string last49;
  for (int i = 0; i < 49; ++i) last49 += shown;
  // Entries 202 to 250 remain, each with its CR LF.
  EXPECT_EQ(state.MonitorLogText, last49);

  // The log is replaced directly, bypassing AppendLog; the next entry must still leave the edit
  // equal to the log.
  state.MonitorLogText = "ELSEWHERE";
  state.AppendLog(0, entry);
  EXPECT_EQ(monitor.GetText(kIdMonitorLog), "ELSEWHERE" + shown);
}

}  // namespace
}  // namespace trainradio
