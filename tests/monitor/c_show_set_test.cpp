/*
 * Tests the configuration dialog that the monitor's configure button opens. Each test seeds the
 * fixture's program state and stored send history, opens the monitor, and then drives the modal
 * dialog through a script that the host runs while the dialog is shown. Checks run both inside the
 * script, while the dialog is live, and after it returns, against the shared state, the profile
 * and the monitor's own history list. Together they establish that edits to the reply list and the
 * history, the auto-reply check box and the protocol text all take effect at once, not only when
 * OK is pressed.
 */
#include "monitor/c_show_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "monitor/monitor_dialog.h"
#include "monitor/monitor_test_support.h"

namespace trainradio {
namespace {

using Texts = std::vector<std::string>;

class CShowSetTest : public testing::MonitorTest {
 protected:
  // Runs the dialog from the monitor's configure button with `script` inside it.
  void RunDialog(const std::function<void(ui::Window&)>& script) {
    // The flag lets a missing dialog fail the test. Without it, a click that never opened a dialog
    // with this id would skip every expectation in the script and pass silently.
    bool ran = false;
    // The script must be registered before the click, because the modal dialog runs and ends
    // inside Click itself.
    host.ScriptModal(kShowSetDialogId, [&](ui::Window& w) {
      ran = true;
      script(w);
    });
    monitor->Click(kIdMonitorConfigure);
    EXPECT_TRUE(ran);
  }

  // Reads every item of list `id` in display order, so that a whole list can be compared in one
  // expectation.
  static Texts ItemsOf(const ui::Window& w, int id) {
    Texts items;
    for (int i = 0; i < w.ItemCount(id); ++i) items.push_back(w.ItemText(id, i));
    return items;
  }

  // The stored history always has kSendHistorySize slots, with empty strings in the unused ones.
  // For example, {"11", "33"} becomes those two values followed by empty strings up to that size.
  static Texts Padded(Texts values) {
    values.resize(kSendHistorySize);
    return values;
  }
};

TEST_F(CShowSetTest, StartsFromTheProgramValuesAndTheProfile) {
  // The empty middle key is skipped when the list is filled, so the dialog shows two history
  // items. Both equal reply entries are still shown.
  WriteHistory({"11 22", "", "33 44 55 66"});
  state.AutoReplyEnabled = true;
  state.ReceiveProtocolText = "9d";
  state.ReplyList = {"aa", "aa"};
  state.CurrentPort = 2;
  OpenMonitor();

  RunDialog([&](ui::Window& w) {
    // The caption carries the current port number taken from the state.
    EXPECT_EQ(w.Caption(), "配置(Port:2)");
    EXPECT_TRUE(w.IsChecked(kIdShowSetAutoReply));
    EXPECT_EQ(w.GetText(kIdShowSetProtocol), "9d");
    EXPECT_EQ(ItemsOf(w, kIdShowSetHistory), (Texts{"11 22", "33 44 55 66"}));
    EXPECT_EQ(ItemsOf(w, kIdShowSetReplies), (Texts{"aa", "aa"}));
    // The extent is the widest line in characters times the dialog base unit. "33 44 55 66" is 11
    // characters, plus one gives 12. The reply list gets the same extent even though its own lines
    // are only 2 characters wide.
    const int extent = w.control(kIdShowSetHistory).horizontalExtent;
    const int charWidth = host.DialogBaseUnits().x;
    EXPECT_EQ(extent, 12 * charWidth);  // widest line plus one average character
    EXPECT_EQ(w.control(kIdShowSetReplies).horizontalExtent, extent);
  });
  // Leaving the dialog without edits leaves the protocol text and the reply list as they were.
  EXPECT_EQ(state.ReceiveProtocolText, "9d");
  EXPECT_EQ(state.ReplyList, (Texts{"aa", "aa"}));
}

TEST_F(CShowSetTest, CopyButtonsAppendToTheReplyList) {
  WriteHistory({"11", "22"});
  state.ReplyList = {"00"};
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    // With no history row selected, Copy One appends nothing.
    w.Click(kIdShowSetCopyOne);  // nothing selected
    EXPECT_EQ(state.ReplyList, (Texts{"00"}));
    w.SelectItem(kIdShowSetHistory, 1);
    w.Click(kIdShowSetCopyOne);
    w.Click(kIdShowSetCopyAll);
    w.Click(kIdShowSetCopyAll);
    // Copy One adds the selected row "22". Each Copy All then appends the whole history in order,
    // and duplicates are kept, so two clicks add "11", "22" twice.
    const Texts expected = {"00", "22", "11", "22", "11", "22"};
    EXPECT_EQ(state.ReplyList, expected);
    EXPECT_EQ(ItemsOf(w, kIdShowSetReplies), expected);
  });
}

TEST_F(CShowSetTest, RemovingOneOfTwoEqualLinesRemovesBothFromTheList) {
  state.ReplyList = {"11", "22", "11"};
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    w.Click(kIdShowSetRemoveOne);  // nothing selected
    EXPECT_EQ(state.ReplyList.size(), 3u);
    // Row 2 is the second "11". State loses every entry equal to it, while the list box loses only
    // the selected row, so the two no longer match.
    w.SelectItem(kIdShowSetReplies, 2);
    w.Click(kIdShowSetRemoveOne);
    EXPECT_EQ(state.ReplyList, (Texts{"22"}));
    EXPECT_EQ(ItemsOf(w, kIdShowSetReplies), (Texts{"11", "22"}));

    // Remove All empties both the state and the list box.
    w.Click(kIdShowSetRemoveAll);
    EXPECT_TRUE(state.ReplyList.empty());
    EXPECT_EQ(w.ItemCount(kIdShowSetReplies), 0);
  });
}

TEST_F(CShowSetTest, DeletingAHistoryLineRewritesTheProfile) {
  WriteHistory({"11", "22", "33"});
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    // Delete with no selection leaves the history untouched.
    w.Click(kIdShowSetDeleteHistory);  // nothing selected
    EXPECT_EQ(ItemsOf(w, kIdShowSetHistory), (Texts{"11", "22", "33"}));
    w.SelectItem(kIdShowSetHistory, 1);
    w.Click(kIdShowSetDeleteHistory);
    EXPECT_EQ(ItemsOf(w, kIdShowSetHistory), (Texts{"11", "33"}));
  });
  // After the dialog ends, the profile holds the remaining lines in their padded slots and the
  // monitor's own history list is reloaded to match.
  EXPECT_EQ(StoredHistory(), Padded({"11", "33"}));
  EXPECT_EQ(Items(kIdMonitorHistory), (Texts{"11", "33"}));
}

TEST_F(CShowSetTest, ClearingTheHistoryKeepsTheReplyList) {
  WriteHistory({"11", "22"});
  // The reply entry equals a history line, which shows that clearing the history does not touch
  // replies that have the same text.
  state.ReplyList = {"11"};
  OpenMonitor();
  ASSERT_EQ(Items(kIdMonitorHistory).size(), 2u);
  RunDialog([&](ui::Window& w) {
    w.Click(kIdShowSetClearHistory);
    EXPECT_EQ(w.ItemCount(kIdShowSetHistory), 0);
    EXPECT_EQ(ItemsOf(w, kIdShowSetReplies), (Texts{"11"}));
  });
  EXPECT_EQ(StoredHistory(), Padded({}));
  EXPECT_EQ(state.ReplyList, (Texts{"11"}));
  // The clear reaches three places: the dialog list, the padded profile and the monitor's list.
  EXPECT_EQ(monitor->ItemCount(kIdMonitorHistory), 0);
}

TEST_F(CShowSetTest, CheckBoxAndProtocolTakeEffectAtOnce) {
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    w.Click(kIdShowSetAutoReply);
    EXPECT_TRUE(state.AutoReplyEnabled);
    w.Type(kIdShowSetProtocol, "9");
    EXPECT_EQ(state.ReceiveProtocolText, "9");
    w.Type(kIdShowSetProtocol, "9d");
    EXPECT_EQ(state.ReceiveProtocolText, "9d");
    w.PressEscape();
  });
  EXPECT_TRUE(state.AutoReplyEnabled);
  EXPECT_EQ(state.ReceiveProtocolText, "9d");

  // The second dialog starts checked from the state, so the same click now clears the flag.
  RunDialog([&](ui::Window& w) {
    w.Click(kIdShowSetAutoReply);
    EXPECT_FALSE(state.AutoReplyEnabled);
  });
}

// The protocol text is trimmed and its letters upper-cased, and it must be exactly two hex digits.
// 80 and 81 get their own refusal, and empty or blank-only text gets another. A rejected text is
// quoted as it was typed.
TEST(ReplyRowMeaningTest, NamesTheCodeOrWhyNoneIsTaken) {
  struct Case {
    const char* name;
    std::string protocolText;
    std::string meaning;
  };
  const std::vector<Case> cases = {
      {"two digits", "96", "收到协议号 96 时发送右列各行"},
      {"lower-case letters", "9d", "收到协议号 9D 时发送右列各行"},
      {"upper-case letters", "9D", "收到协议号 9D 时发送右列各行"},
      {"blank around", " 42 ", "收到协议号 42 时发送右列各行"},
      {"one digit", "9", "“9”不是两位十六进制数，不自动回复"},
      {"three digits", "960", "“960”不是两位十六进制数，不自动回复"},
      {"not hex", "9g", "“9g”不是两位十六进制数，不自动回复"},
      {"never answered", "80", "协议号 80、81 从不自动回复"},
      {"empty", "", "未填协议号，不自动回复"},
      {"blanks only", "  ", "未填协议号，不自动回复"},
  };
  for (const auto& c : cases) {
    // The trace names the failing case, because every case runs in the same loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplyRowMeaning(c.protocolText), c.meaning);
  }
}

TEST_F(CShowSetTest, MeaningLineFollowsTheProtocolAsTyped) {
  state.ReceiveProtocolText = "42";
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    EXPECT_EQ(w.GetText(kIdShowSetMeaning), "收到协议号 42 时发送右列各行");
    // The meaning line is recomputed on every change of the protocol field, not only when the
    // dialog opens.
    w.Type(kIdShowSetProtocol, "9");
    EXPECT_EQ(w.GetText(kIdShowSetMeaning), "“9”不是两位十六进制数，不自动回复");
    w.Type(kIdShowSetProtocol, "9D");
    EXPECT_EQ(w.GetText(kIdShowSetMeaning), "收到协议号 9D 时发送右列各行");
    w.PressEscape();
  });
}

TEST_F(CShowSetTest, OkEndsTheDialogWithEveryChangeInEffect) {
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    w.Click(kIdShowSetAutoReply);
    w.Type(kIdShowSetProtocol, "42");
    // ASSERT stops the script if the OK click was not taken, so ModalEnded is checked only after a
    // real click.
    ASSERT_TRUE(w.Click(kIdShowSetOk));
    EXPECT_TRUE(w.ModalEnded());
  });
  EXPECT_TRUE(state.AutoReplyEnabled);
  EXPECT_EQ(state.ReceiveProtocolText, "42");
}

TEST_F(CShowSetTest, EnterDoesNotEndTheDialog) {
  OpenMonitor();
  RunDialog([&](ui::Window& w) {
    // Enter alone leaves the dialog open; only the title-bar close ends it here.
    w.PressEnter();
    EXPECT_FALSE(w.ModalEnded());
    w.PressClose();
    EXPECT_TRUE(w.ModalEnded());
  });
}

TEST_F(CShowSetTest, UnwritableProfileIsReported) {
  WriteHistory({"11", "22"});
  OpenMonitor();
  // Set after OpenMonitor, so loading works but the rewrite triggered by the clear fails.
  state.userProfilePath = dir.path();  // a folder cannot be written as a file
  RunDialog([&](ui::Window& w) {
    w.Click(kIdShowSetClearHistory);
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    // rfind at position 0 is a starts-with test, leaving room for detail after the fixed text.
    EXPECT_EQ(host.messageBoxes()[0].text.rfind(kHistoryNotSavedText, 0), 0u);
    EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  });
}

}  // namespace
}  // namespace trainradio
