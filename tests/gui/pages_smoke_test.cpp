// The mode pages and the monitor rendered through the Qt host, one PNG each.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "core/frame_log_formatter.h"
#include "exchange/program_state.h"
#include "monitor/c_show_set.h"
#include "monitor/monitor_dialog.h"
#include "protest/protest_page.h"
#include "support/fake_link.h"
#include "terminal/basic_info_layout.h"
#include "terminal/terminal_settings_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTimer>

#include "gui/qt_host.h"
#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

using ::testing::IsEmpty;
using PagesSmokeTest = RenderTest;

TEST_F(PagesSmokeTest, Monitor) {
  MonitorDialog monitor(state);
  Render(monitor, "monitor_dialog_145");
}

TEST_F(PagesSmokeTest, ResizedMonitorKeepsHexLinesWholeAndOffersRecording) {
  MonitorDialog monitor(state);
  Render(monitor, "monitor_dialog_145_default");
  Bytes frame = {0x96, 0x23, 0x80, 0x23};
  for (std::uint8_t i = 0; i < 0x20; ++i) frame.push_back(i);
  for (int i = 0; i < 3; ++i) state.AppendLog(0x23, FrameLogFormatter::ReceivedText(host.Now(), frame.data(), frame.size()));
  state.AppendLog(0x23, "\r\n读取成功!");
  auto* log = qobject_cast<QPlainTextEdit*>(host.ControlWidget(monitor, kIdMonitorLog));
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  const QSize before = log->size();

  ui::Rect rect = monitor.WindowRect();
  rect.width += 360;
  rect.height += 120;
  monitor.MoveWindow(rect);
  EXPECT_EQ(log->size(), before + QSize(360, 120));
  EXPECT_FALSE(SaveScreenshot(monitor, "monitor_dialog_145_resized").empty());
  EXPECT_THAT(ClippedTexts(monitor), IsEmpty());

  // The user drags the frame wider: the log follows as well.
  host.WidgetOf(monitor)->resize(host.WidgetOf(monitor)->size() + QSize(40, 0));
  EXPECT_EQ(log->width(), before.width() + 400);

  // The log's context menu, open, with the recording items below the editor's own.
  QStringList texts;
  std::string shot;
  QTimer::singleShot(50, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) texts << action->text();
      shot = SaveScreenshot(menu, "monitor_recording_menu");
      menu->close();
    }
  });
  const QPoint at(40, 40);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
  QApplication::sendEvent(log->viewport(), &event);
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(texts.contains(QStringLiteral("记录到文件")));
  EXPECT_TRUE(texts.contains(QStringLiteral("保存显示")));
}

TEST_F(PagesSmokeTest, AutoReplySettings) {
  CShowSet showSet(state);
  Render(showSet, "auto_reply_dialog");
}

TEST_F(PagesSmokeTest, TerminalSettingsWithItsPages) {
  TerminalSettingsDialog terminal(state);
  Render(terminal, "terminal_settings_dialog_182");
  EXPECT_THAT(ClippedTexts(terminal.basicPage()), IsEmpty());
  EXPECT_THAT(ClippedTexts(terminal.userPage()), IsEmpty());
  terminal.tabCtrl().SelectTab(1);
  EXPECT_FALSE(SaveScreenshot(terminal, "terminal_settings_dialog_182_user").empty());
}

TEST_F(PagesSmokeTest, AWriteOfValuesNobodyGaveAsksWithCancelAsTheDefault) {
  TerminalSettingsDialog terminal(state);
  Render(terminal, "terminal_settings_dialog_182_before_write");
  QString defaultButton;
  std::string shot;
  OnNextModalDialog([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    ASSERT_NE(box, nullptr);
    defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    shot = SaveScreenshot(box, "ungiven_write_question");
    // Enter takes the default button; with another default the box is
    // escaped instead, so that no second box waits for an answer.
    PressKey(box, defaultButton == QStringLiteral("取消") ? Qt::Key_Return : Qt::Key_Escape);
  });
  ASSERT_TRUE(terminal.basicPage().Click(kIdWriteButton));
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(defaultButton, QStringLiteral("取消"));
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(PagesSmokeTest, ProductionTest) {
  protest::ProTestPage page(state);
  Render(page, "protest_page_150");
  // The transmitter on: the red notice beside the transmit buttons.
  ASSERT_TRUE(page.Click(protest::kIdTransmitOnButton));
  ASSERT_TRUE(page.IsControlVisible(protest::kIdOnAirLabel));
  EXPECT_FALSE(SaveScreenshot(page, "protest_page_150_on_air").empty());
  EXPECT_THAT(ClippedTexts(page), IsEmpty());
}

}  // namespace
}  // namespace trainradio::gui::testing
