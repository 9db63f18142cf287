// The mode pages and the monitor rendered through the Qt host, one PNG each.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "exchange/program_state.h"
#include "monitor/c_show_set.h"
#include "monitor/monitor_dialog.h"
#include "protest/protest_page.h"
#include "support/fake_link.h"
#include "terminal/terminal_settings_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
