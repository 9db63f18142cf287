// The windows' widgets through the Qt host: each kind of control follows its
// model and passes the user's actions to the window; keys, geometry and the
// widgets' lifetime.

#include "gui/qt_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

#include "gui_test_support.h"
#include "ui/window.h"

namespace trainradio::gui {
namespace {

using testing::PressKey;
using testing::SmallDialog;
using testing::TypeKeys;
using testing::WaitUntil;
using ui::ControlKind;
using ui::Notify;
namespace style = ui::style;

// Control ids of TestTemplate, one for each control kind or style variant that the tests drive.
constexpr int kButton = 10;
constexpr int kEdit = 20;
constexpr int kNumberEdit = 21;
constexpr int kLimitedEdit = 22;
constexpr int kUpperEdit = 23;
constexpr int kMultiEdit = 24;
constexpr int kCheck = 30;
constexpr int kRadioA = 31;
constexpr int kRadioB = 32;
constexpr int kCombo = 40;
constexpr int kDropDown = 41;
constexpr int kList = 42;
constexpr int kSpinBuddy = 50;
constexpr int kSpin = 51;
constexpr int kTrack = 52;
constexpr int kTab = 60;
constexpr int kLabel = 70;
constexpr int kGroup = 71;
constexpr int kStatus = 80;
// Id of the menu item whose command ButtonsReachTheWindow triggers by finding its text in the menu
// bar.
constexpr int kMenuItem = 32774;

// One window with every control kind the tests use, its sizes in dialog units, plus a menu with
// one item tied to kMenuItem.
ui::DialogTemplate TestTemplate() {
  ui::DialogTemplate t;
  t.id = 900;
  t.caption = "测试窗口";
  t.width = 240;
  t.height = 200;
  t.menu = {{"设置(&S)", {{32773, "端口设置(&P)"}, {0, ""}, {kMenuItem, "退  出(&X)"}}}};
  // After id, kind, text and rectangle, an entry may give a style, items, a buddy id (kSpin names
  // kSpinBuddy) and, for kLimitedEdit, the 4 that the typing test shows to be a byte limit.
  t.controls = {
      {kGroup, ControlKind::kGroupBox, "分组", {2, 2, 236, 100}},
      {kButton, ControlKind::kButton, "读取", {8, 12, 50, 14}},
      {kEdit, ControlKind::kEdit, "", {60, 12, 60, 12}},
      {kNumberEdit, ControlKind::kEdit, "", {122, 12, 40, 12}, style::kNumber},
      {kLimitedEdit, ControlKind::kEdit, "", {164, 12, 40, 12}, style::kNone, {}, 0, 4},
      {kUpperEdit, ControlKind::kEdit, "", {8, 28, 40, 12}, style::kUpperCase},
      {kMultiEdit, ControlKind::kEdit, "", {8, 104, 120, 40}, style::kMultiLine | style::kVScroll},
      {kCheck, ControlKind::kCheckBox, "自动", {50, 28, 40, 10}, style::kAutoCheck},
      {kRadioA, ControlKind::kRadioButton, "甲", {92, 28, 30, 10}, style::kGroup | style::kAutoCheck},
      {kRadioB, ControlKind::kRadioButton, "乙", {124, 28, 30, 10}, style::kAutoCheck},
      {kCombo, ControlKind::kComboBox, "", {8, 44, 60, 60}, style::kGroup, {"COM1", "COM2"}},
      {kDropDown, ControlKind::kDropDownList, "", {70, 44, 60, 60}, style::kNone, {"9600", "19200"}},
      {kList, ControlKind::kListBox, "", {132, 44, 60, 40}, style::kVScroll | style::kHScroll, {"一", "二", "三"}},
      {kSpinBuddy, ControlKind::kEdit, "5", {8, 62, 30, 12}, style::kNumber},
      {kSpin, ControlKind::kSpin, "", {38, 62, 9, 12}, style::kSetBuddyInt, {}, kSpinBuddy},
      {kTrack, ControlKind::kTrackBar, "", {50, 62, 80, 14}, style::kNoTicks},
      {kTab, ControlKind::kTab, "", {130, 104, 100, 40}, style::kNone, {"基本", "用户", "高级"}},
      {kLabel, ControlKind::kLabel, "标签", {8, 80, 60, 8}},
  };
  return t;
}

// Creates and shows the window, then counts every notification and command it raises in maps keyed
// by control id, so tests can check both that a user action reached the window and that a program
// change did not.
class QtHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Create(nullptr);
    window.Show(true);
    for (int id : {kEdit, kNumberEdit, kLimitedEdit, kUpperEdit, kMultiEdit, kCombo, kSpinBuddy}) {
      // id is captured by value so each handler counts under its own control.
      window.OnNotify(id, Notify::kEditChange, [this, id](ui::NotifyArgs&) { ++notes[{id, Notify::kEditChange}]; });
    }
    for (int id : {kCombo, kDropDown, kList, kTab}) {
      window.OnNotify(id, Notify::kSelChange, [this, id](ui::NotifyArgs&) { ++notes[{id, Notify::kSelChange}]; });
    }
    window.OnNotify(kTab, Notify::kSelChanging, [this](ui::NotifyArgs& args) {
      ++notes[{kTab, Notify::kSelChanging}];
      // Setting cancel from refuseTabChange lets a test veto a tab switch at the changing stage.
      args.cancel = refuseTabChange;
    });
    window.OnNotify(kSpin, Notify::kSpinDelta, [this](ui::NotifyArgs& args) { spinDeltas.push_back(args.delta); });
    window.OnNotify(kTrack, Notify::kScroll, [this](ui::NotifyArgs& args) { scrolls.push_back(args.pos); });
    for (int id : {kButton, kCheck, kRadioA, kRadioB, kMenuItem, ui::kIdOk, ui::kIdCancel}) {
      window.OnCommand(id, [this, id] { ++commands[id]; });
    }
  }

  template <typename T>
  T* Widget(int id) {
    // qobject_cast gives nullptr when the widget is not a T, so a wrong widget class shows up as a
    // null pointer.
    return qobject_cast<T*>(host.ControlWidget(window, id));
  }
  // The tab control's widget holds a QTabBar as a child, and the tests work on that bar.
  QTabBar* TabBar() { return Widget<QWidget>(kTab)->findChild<QTabBar*>(); }
  // operator[] inserts a zero count, so a notification never raised reads as 0.
  int Notes(int id, Notify code) { return notes[{id, code}]; }

  QtHost host;
  // Declared after host, so the window is built after the host and destroyed before it.
  ui::Window window{host, TestTemplate()};
  std::map<std::pair<int, Notify>, int> notes;
  std::map<int, int> commands;
  std::vector<int> spinDeltas;
  std::vector<int> scrolls;
  bool refuseTabChange = false;
};

// The cases run in order on one window and build on each other: the multi-line appends rely on the
// text set before them, and the tab colour case relies on tab 1 being selected and tab 2 disabled.
TEST_F(QtHostTest, ViewFollowsTheModel) {
  struct Case {
    const char* name;
    std::function<void(ui::Window&)> change;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"edit text", [](ui::Window& w) { w.SetText(kEdit, "四五〇"); },
       [&] { EXPECT_EQ(Widget<QLineEdit>(kEdit)->text(), QStringLiteral("四五〇")); }},
      {"label text", [](ui::Window& w) { w.SetText(kLabel, "新标签"); },
       [&] { EXPECT_EQ(Widget<QLabel>(kLabel)->text(), QStringLiteral("新标签")); }},
      {"button caption", [](ui::Window& w) { w.SetText(kButton, "终端设置"); },
       [&] { EXPECT_EQ(Widget<QPushButton>(kButton)->text(), QStringLiteral("终端设置")); }},
      {"group title", [](ui::Window& w) { w.SetText(kGroup, "参数"); },
       [&] { EXPECT_EQ(Widget<QGroupBox>(kGroup)->title(), QStringLiteral("参数")); }},
      {"multi-line text", [](ui::Window& w) { w.SetText(kMultiEdit, "一\r\n二"); },
       [&] { EXPECT_EQ(Widget<QPlainTextEdit>(kMultiEdit)->toPlainText(), QStringLiteral("一\n二")); }},
      {"multi-line text grows", [](ui::Window& w) { w.SetText(kMultiEdit, "一\r\n二\r\n三"); },
       [&] { EXPECT_EQ(Widget<QPlainTextEdit>(kMultiEdit)->toPlainText(), QStringLiteral("一\n二\n三")); }},
      {"multi-line text appended", [](ui::Window& w) { w.AppendText(kMultiEdit, "\r\n四"); },
       [&] { EXPECT_EQ(Widget<QPlainTextEdit>(kMultiEdit)->toPlainText(), QStringLiteral("一\n二\n三\n四")); }},
      // The join cuts a CR LF: still one line break.
      {"append after a lone CR", [](ui::Window& w) {
         // A CR at the end of one append and an LF at the start of the next must still make one
         // line break, not two.
         w.AppendText(kMultiEdit, "\r");
         w.AppendText(kMultiEdit, "\n五");
       },
       [&] {
         EXPECT_EQ(Widget<QPlainTextEdit>(kMultiEdit)->toPlainText(), QStringLiteral("一\n二\n三\n四\n五"));
       }},
      {"disabled", [](ui::Window& w) { w.Enable(kButton, false); },
       [&] { EXPECT_FALSE(Widget<QWidget>(kButton)->isEnabled()); }},
      {"enabled again", [](ui::Window& w) { w.Enable(kButton, true); },
       [&] { EXPECT_TRUE(Widget<QWidget>(kButton)->isEnabled()); }},
      {"hidden", [](ui::Window& w) { w.ShowControl(kLabel, false); },
       [&] { EXPECT_TRUE(Widget<QWidget>(kLabel)->isHidden()); }},
      {"shown", [](ui::Window& w) { w.ShowControl(kLabel, true); },
       [&] { EXPECT_FALSE(Widget<QWidget>(kLabel)->isHidden()); }},
      {"read-only", [](ui::Window& w) { w.SetReadOnly(kEdit, true); },
       [&] { EXPECT_TRUE(Widget<QLineEdit>(kEdit)->isReadOnly()); }},
      {"check", [](ui::Window& w) { w.SetCheck(kCheck, true); },
       [&] { EXPECT_TRUE(Widget<QCheckBox>(kCheck)->isChecked()); }},
      {"radio group", [](ui::Window& w) { w.CheckRadio(kRadioA, kRadioB, kRadioB); },
       [&] {
         EXPECT_FALSE(Widget<QRadioButton>(kRadioA)->isChecked());
         EXPECT_TRUE(Widget<QRadioButton>(kRadioB)->isChecked());
       }},
      {"drop-down items and selection",
       [](ui::Window& w) {
         // The third item, at index 2.
         w.AddItem(kDropDown, "38400");
         w.SetCurSel(kDropDown, 2);
       },
       [&] {
         EXPECT_EQ(Widget<QComboBox>(kDropDown)->count(), 3);
         EXPECT_EQ(Widget<QComboBox>(kDropDown)->currentText(), QStringLiteral("38400"));
       }},
      {"drop-down cleared", [](ui::Window& w) { w.ClearItems(kDropDown); },
       [&] {
         EXPECT_EQ(Widget<QComboBox>(kDropDown)->count(), 0);
         // An emptied list has no current item, which QComboBox reports as -1.
         EXPECT_EQ(Widget<QComboBox>(kDropDown)->currentIndex(), -1);
       }},
      {"combo edit text", [](ui::Window& w) { w.SetText(kCombo, "COM7"); },
       [&] { EXPECT_EQ(Widget<QComboBox>(kCombo)->currentText(), QStringLiteral("COM7")); }},
      {"combo selection shows its item", [](ui::Window& w) { w.SetCurSel(kCombo, 1); },
       [&] { EXPECT_EQ(Widget<QComboBox>(kCombo)->currentText(), QStringLiteral("COM2")); }},
      {"list items and selection",
       [](ui::Window& w) {
         // Deleting item 0 leaves 二 and 三, so selection 1 is the old third item.
         w.DeleteItem(kList, 0);
         w.SetCurSel(kList, 1);
       },
       [&] {
         ASSERT_EQ(Widget<QListWidget>(kList)->count(), 2);
         EXPECT_EQ(Widget<QListWidget>(kList)->item(0)->text(), QStringLiteral("二"));
         EXPECT_EQ(Widget<QListWidget>(kList)->currentRow(), 1);
       }},
      {"list scroll width", [](ui::Window& w) { w.SetHorizontalExtent(kList, 900); },
       [&] { EXPECT_EQ(Widget<QListWidget>(kList)->item(0)->sizeHint().width(), 900); }},
      {"trackbar range and position",
       [](ui::Window& w) {
         // The maximum 15 and position 9 come through as the QSlider's maximum and value.
         w.SetRange(kTrack, 0, 15);
         w.SetPos(kTrack, 9);
       },
       [&] {
         EXPECT_EQ(Widget<QSlider>(kTrack)->maximum(), 15);
         EXPECT_EQ(Widget<QSlider>(kTrack)->value(), 9);
       }},
      {"tab selection", [](ui::Window& w) { w.SetCurSel(kTab, 1); },
       [&] { EXPECT_EQ(TabBar()->currentIndex(), 1); }},
      {"disabled tab is grey", [](ui::Window& w) { w.SetItemEnabled(kTab, 2, false); },
       [&] {
         // With no tab colours set, the disabled tab takes the palette's disabled ButtonText.
         EXPECT_EQ(TabBar()->tabTextColor(2), TabBar()->palette().color(QPalette::Disabled, QPalette::ButtonText));
       }},
      {"tab colours", [](ui::Window& w) { w.SetTabColors(kTab, {0x000000FF, 0x00808080, 0x00FF0000, {}}); },
       [&] {
         // Colours are given as selected, disabled, normal, hot: tab 1 is selected, so 0x000000FF
         // makes it red; tab 0 takes the normal 0x00FF0000 as blue; and the disabled tab 2 takes
         // 0x00808080 as grey.
         EXPECT_EQ(TabBar()->tabTextColor(1), QColor(255, 0, 0));
         EXPECT_EQ(TabBar()->tabTextColor(0), QColor(0, 0, 255));
         EXPECT_EQ(TabBar()->tabTextColor(2), QColor(128, 128, 128));
       }},
      {"text colour", [](ui::Window& w) { w.SetTextColor(kEdit, 0x00FF0000); },
       [&] { EXPECT_EQ(Widget<QLineEdit>(kEdit)->palette().color(QPalette::Text), QColor(0, 0, 255)); }},
      {"tooltip", [](ui::Window& w) { w.SetToolTip(kTrack, "门限"); },
       [&] { EXPECT_EQ(Widget<QWidget>(kTrack)->toolTip(), QStringLiteral("门限")); }},
      {"caption", [](ui::Window& w) { w.SetCaption("收发数据显示(Port:2)"); },
       [&] { EXPECT_EQ(host.WidgetOf(window)->windowTitle(), QStringLiteral("收发数据显示(Port:2)")); }},
      {"window hidden", [](ui::Window& w) { w.Show(false); },
       [&] { EXPECT_TRUE(host.WidgetOf(window)->isHidden()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(window);
    c.check();
  }
}

// Parts {100, 200, -1} give labels at x 0, 100 and 200, the last running to the client's right
// edge, with the bar flush with the client's bottom.
TEST_F(QtHostTest, StatusBarShowsItsPartsAtTheirEdges) {
  window.AddControl({kStatus, ControlKind::kStatusBar});
  window.SetStatusParts(kStatus, {100, 200, -1});
  window.SetStatusText(kStatus, 0, "连接信息:COM1");
  window.SetStatusText(kStatus, 2, "状态信息");
  QWidget* bar = Widget<QWidget>(kStatus);
  ASSERT_NE(bar, nullptr);
  const QSize client = host.ClientWidget(window)->size();
  // QRect::bottom() is y + height - 1, so this holds when the bar's last row is the client's last
  // row.
  EXPECT_EQ(bar->geometry().bottom(), client.height() - 1);
  EXPECT_EQ(bar->width(), client.width());
  const auto labels = bar->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(labels[0]->text(), QStringLiteral("连接信息:COM1"));
  // Part 1 was given no text and shows an empty label.
  EXPECT_EQ(labels[1]->text(), QString());
  EXPECT_EQ(labels[2]->text(), QStringLiteral("状态信息"));
  // A text too long for its part can still be read whole.
  EXPECT_EQ(labels[2]->toolTip(), QStringLiteral("状态信息"));
  EXPECT_EQ(labels[0]->x(), 0);
  EXPECT_EQ(labels[1]->x(), 100);
  EXPECT_EQ(labels[2]->x(), 200);
  EXPECT_EQ(labels[2]->geometry().right(), client.width() - 1);

  // Giving new edges rebuilds the parts: two edges, two labels.
  window.SetStatusParts(kStatus, {150, -1});
  EXPECT_EQ(bar->findChildren<QLabel*>().size(), 2);
}

// Each setter is called once, and the edit change from SetText is the only notification allowed;
// the combo's SetText counts once even though SetCurSel follows it.
TEST_F(QtHostTest, ProgramChangesRaiseOnlyTheWindowsOwnNotifications) {
  window.SetText(kEdit, "abc");
  window.SetText(kMultiEdit, "一\r\n二");
  window.SetText(kCombo, "COM3");
  window.SetCurSel(kCombo, 0);
  window.SetCurSel(kDropDown, 1);
  window.SetCurSel(kList, 2);
  window.SetCurSel(kTab, 1);
  window.SetPos(kTrack, 40);
  window.SetCheck(kCheck, true);
  // SetText raises the change notification once, as the platform does; the view
  // updating itself must not add a second one or a selection or scroll.
  EXPECT_EQ(Notes(kEdit, Notify::kEditChange), 1);
  EXPECT_EQ(Notes(kMultiEdit, Notify::kEditChange), 1);
  EXPECT_EQ(Notes(kCombo, Notify::kEditChange), 1);
  EXPECT_EQ(Notes(kCombo, Notify::kSelChange), 0);
  EXPECT_EQ(Notes(kDropDown, Notify::kSelChange), 0);
  EXPECT_EQ(Notes(kList, Notify::kSelChange), 0);
  EXPECT_EQ(Notes(kTab, Notify::kSelChange), 0);
  EXPECT_TRUE(scrolls.empty());
  // SetCheck on a check box must not come back as a command either.
  EXPECT_TRUE(commands.empty());
}

TEST_F(QtHostTest, ButtonsReachTheWindow) {
  Widget<QPushButton>(kButton)->click();
  EXPECT_EQ(commands[kButton], 1);

  // A disabled button ignores click(), so the window sees no second command.
  window.Enable(kButton, false);
  Widget<QPushButton>(kButton)->click();
  EXPECT_EQ(commands[kButton], 1);

  Widget<QCheckBox>(kCheck)->click();
  EXPECT_TRUE(window.IsChecked(kCheck));
  EXPECT_EQ(commands[kCheck], 1);

  // Clicking B after A must uncheck A both in the model and in the widget.
  Widget<QRadioButton>(kRadioA)->click();
  Widget<QRadioButton>(kRadioB)->click();
  EXPECT_FALSE(window.IsChecked(kRadioA));
  EXPECT_TRUE(window.IsChecked(kRadioB));
  EXPECT_FALSE(Widget<QRadioButton>(kRadioA)->isChecked());
  // Clicking the checked radio button leaves it checked, in the model and on screen.
  Widget<QRadioButton>(kRadioB)->click();
  EXPECT_TRUE(window.IsChecked(kRadioB));
  EXPECT_TRUE(Widget<QRadioButton>(kRadioB)->isChecked());

  auto* bar = host.WidgetOf(window)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  for (QAction* menu : bar->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      // The menu text keeps its mnemonic ampersand and double space, so the match must be exact.
      if (item->text() == QStringLiteral("退  出(&X)")) item->trigger();
    }
  }
  EXPECT_EQ(commands[kMenuItem], 1);
}

TEST_F(QtHostTest, TypingGoesThroughTheWindowsRules) {
  struct Case {
    int id;
    QString typed;
    std::string expected;
  };
  // kNumberEdit drops the letter and kUpperEdit raises case; kLimitedEdit holds 4 bytes, where a
  // CJK character takes two and a Latin letter one, so ab中 is 1 + 1 + 2 = 4 and fits.
  const Case cases[] = {
      {kEdit, QStringLiteral("频率"), "频率"},
      {kNumberEdit, QStringLiteral("1a2"), "12"},
      {kLimitedEdit, QStringLiteral("中文字"), "中文"},  // 4 GBK bytes
      {kLimitedEdit, QStringLiteral("ab中"), "ab中"},
      {kUpperEdit, QStringLiteral("hx1"), "HX1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Text and counts are cleared first so the check below sees only the notifications from
    // typing.
    window.SetText(c.id, "");
    notes.clear();
    TypeKeys(Widget<QLineEdit>(c.id), c.typed);
    EXPECT_EQ(window.GetText(c.id), c.expected);
    EXPECT_EQ(Widget<QLineEdit>(c.id)->text().toStdString(), c.expected);
    // At least one, since typing several characters may notify once per key.
    EXPECT_GE(Notes(c.id, Notify::kEditChange), 1);
  }
}

TEST_F(QtHostTest, ReadOnlyEditRefusesTyping) {
  window.SetText(kEdit, "原文");
  window.SetReadOnly(kEdit, true);
  notes.clear();
  // A read-only edit takes no key, so neither the text nor the notification count changes.
  TypeKeys(Widget<QLineEdit>(kEdit), QStringLiteral("x"));
  EXPECT_EQ(window.GetText(kEdit), "原文");
  EXPECT_EQ(Notes(kEdit, Notify::kEditChange), 0);
}

TEST_F(QtHostTest, ListsCombosTabsSpinsAndTrackbarsReachTheWindow) {
  TypeKeys(Widget<QComboBox>(kCombo)->lineEdit(), QStringLiteral("COM9"));
  EXPECT_EQ(window.GetText(kCombo), "COM9");
  EXPECT_GE(Notes(kCombo, Notify::kEditChange), 1);

  // Down moves to index 0, so the drop-down starts with nothing selected; one selection change is
  // raised.
  PressKey(Widget<QComboBox>(kDropDown), Qt::Key_Down);
  EXPECT_EQ(window.CurSel(kDropDown), 0);
  EXPECT_EQ(Notes(kDropDown, Notify::kSelChange), 1);

  // Unlike SetCurSel from the program, a change made on the widget counts as the user's and
  // notifies.
  Widget<QListWidget>(kList)->setCurrentRow(2);
  EXPECT_EQ(window.CurSel(kList), 2);
  EXPECT_EQ(Notes(kList, Notify::kSelChange), 1);
  int doubleClicked = -1;
  // The handler reads the selection when the double click arrives; a result of 1 shows that the
  // press had already selected item 1.
  window.OnNotify(kList, Notify::kDoubleClick, [&](ui::NotifyArgs&) { doubleClicked = window.CurSel(kList); });
  QListWidget* list = Widget<QListWidget>(kList);
  const QPoint second = list->visualItemRect(list->item(1)).center();
  // As the mouse does it: press, release, then the second press as a double click.
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    // The release carries no held buttons, while both presses hold the left button.
    QMouseEvent event(type, second, list->viewport()->mapToGlobal(second), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
  }
  EXPECT_EQ(doubleClicked, 1);

  TabBar()->setCurrentIndex(1);
  EXPECT_EQ(window.CurSel(kTab), 1);
  EXPECT_EQ(Notes(kTab, Notify::kSelChanging), 1);
  EXPECT_EQ(Notes(kTab, Notify::kSelChange), 1);
  // A change the window refuses is taken back on screen.
  refuseTabChange = true;
  // The bar is asked to go to tab 2, but the refusing handler leaves both the model and the bar on
  // tab 1.
  TabBar()->setCurrentIndex(2);
  EXPECT_EQ(window.CurSel(kTab), 1);
  EXPECT_EQ(TabBar()->currentIndex(), 1);

  // From 5 in 0..100, two clicks on the first arrow and one on the second give deltas 1, 1, -1 and
  // position 6, which the buddy edit with the kSetBuddyInt style then shows.
  window.SetRange(kSpin, 0, 100);
  window.SetPos(kSpin, 5);
  auto arrows = Widget<QWidget>(kSpin)->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  arrows[0]->click();
  arrows[0]->click();
  arrows[1]->click();
  EXPECT_THAT(spinDeltas, ::testing::ElementsAre(1, 1, -1));
  EXPECT_EQ(window.GetPos(kSpin), 6);
  EXPECT_EQ(Widget<QLineEdit>(kSpinBuddy)->text(), QStringLiteral("6"));
  // The arrow keys in the buddy edit work the spin too.
  PressKey(Widget<QLineEdit>(kSpinBuddy), Qt::Key_Up);
  EXPECT_THAT(spinDeltas, ::testing::ElementsAre(1, 1, -1, 1));
  EXPECT_EQ(Widget<QLineEdit>(kSpinBuddy)->text(), QStringLiteral("7"));
  // Down from 7 brings the position back to 6.
  PressKey(Widget<QLineEdit>(kSpinBuddy), Qt::Key_Down);
  EXPECT_EQ(window.GetPos(kSpin), 6);

  // A value set on the slider reaches the window as one scroll with position 30.
  Widget<QSlider>(kTrack)->setValue(30);
  EXPECT_THAT(scrolls, ::testing::ElementsAre(30));
  EXPECT_EQ(window.GetPos(kTrack), 30);
}

// Return and keypad Enter in a single-line edit raise kIdOk, and Escape raises kIdCancel.
TEST_F(QtHostTest, EnterAndEscapeGoToTheWindowButNotFromAMultiLineEdit) {
  PressKey(Widget<QLineEdit>(kEdit), Qt::Key_Return);
  EXPECT_EQ(commands[ui::kIdOk], 1);
  PressKey(Widget<QLineEdit>(kEdit), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(commands[ui::kIdOk], 2);
  PressKey(Widget<QLineEdit>(kEdit), Qt::Key_Escape);
  EXPECT_EQ(commands[ui::kIdCancel], 1);
  // On a button, Enter presses that button instead.
  PressKey(Widget<QPushButton>(kButton), Qt::Key_Return);
  EXPECT_EQ(commands[kButton], 1);
  EXPECT_EQ(commands[ui::kIdOk], 2);
  // Other keys and combinations are no dialog keys.
  PressKey(Widget<QLineEdit>(kEdit), Qt::Key_Return, Qt::ControlModifier);
  PressKey(Widget<QLineEdit>(kEdit), Qt::Key_F1);
  EXPECT_EQ(commands[ui::kIdOk], 2);
  // A multi-line edit keeps Return for itself, read-only or not.
  for (bool readOnly : {false, true}) {
    window.SetReadOnly(kMultiEdit, readOnly);
    PressKey(Widget<QPlainTextEdit>(kMultiEdit), Qt::Key_Return);
    EXPECT_EQ(commands[ui::kIdOk], 2);
  }
}

TEST_F(QtHostTest, TitleBarCloseAsksTheWindow) {
  // The default close handling ends the modeless window, which hides it.
  host.WidgetOf(window)->close();
  // The window object still exists after the close; only its visibility changes.
  EXPECT_FALSE(window.IsVisible());
  EXPECT_TRUE(host.WidgetOf(window)->isHidden());
  EXPECT_TRUE(window.Exists());
}

TEST_F(QtHostTest, GeometryIsInDialogUnitsOfTheDialogFont) {
  const ui::BaseUnits units = host.DialogBaseUnits();
  // The template's 240 by 200 dialog units, converted with the host's base units.
  EXPECT_EQ(window.ClientSize(), (ui::Size{units.ToPixelsX(240), units.ToPixelsY(200)}));
  const QRect button = Widget<QWidget>(kButton)->geometry();
  // Both edges are converted and the size is their difference: the button's right edge is 8 + 50 =
  // 58 units, so its width is ToPixelsX(58) - ToPixelsX(8), not ToPixelsX(50), which may round
  // differently.
  EXPECT_EQ(button, QRect(units.ToPixelsX(8), units.ToPixelsY(12), units.ToPixelsX(58) - units.ToPixelsX(8),
                          units.ToPixelsY(26) - units.ToPixelsY(12)));
  // The menu bar sits above the client area.
  EXPECT_GT(host.ClientWidget(window)->y(), 0);

  ui::DialogTemplate pageTemplate = SmallDialog(901);
  pageTemplate.kind = ui::DialogKind::kChild;
  ui::Window page(host, pageTemplate);
  page.Create(&window);
  // A child page sits in the parent's client widget, so its rectangle is in client pixels and
  // comes back unchanged.
  EXPECT_EQ(host.WidgetOf(page)->parentWidget(), host.ClientWidget(window));
  page.MoveWindow({10, 20, 150, 80});
  EXPECT_EQ(page.WindowRect(), (ui::Rect{10, 20, 150, 80}));
  EXPECT_EQ(page.ClientSize(), (ui::Size{150, 80}));
  EXPECT_EQ(host.WidgetOf(page)->geometry(), QRect(10, 20, 150, 80));

  window.MoveWindow({30, 40, 500, 400});
  EXPECT_EQ(window.WindowRect().x, 30);
  EXPECT_EQ(window.WindowRect().width, 500);
  EXPECT_EQ(window.WindowRect().height, 400);
  // The rectangle includes the frame; the client area is what lies inside it, below the menu.
  const QWidget* top = host.WidgetOf(window);
  // frameGeometry includes the title bar and borders and geometry does not, so the difference is
  // the frame's height.
  const int frameHeight = top->frameGeometry().height() - top->geometry().height();
  // So 400 minus the frame and minus the menu bar's height above the client widget.
  EXPECT_EQ(window.ClientSize().height, 400 - frameHeight - host.ClientWidget(window)->y());
}

TEST_F(QtHostTest, LeavingAnEditTellsTheWindowUnlessAnotherWindowTookTheFocus) {
  int left = 0;
  window.OnNotify(kEdit, Notify::kKillFocus, [&](ui::NotifyArgs&) { ++left; });
  struct Case {
    Qt::FocusReason reason;
    int expected;
  };
  // Leaving by Tab, by mouse or for other reasons tells the window; focus lost because another
  // window became active or a popup opened does not.
  const Case cases[] = {{Qt::TabFocusReason, 1}, {Qt::MouseFocusReason, 1}, {Qt::OtherFocusReason, 1},
                        {Qt::ActiveWindowFocusReason, 0}, {Qt::PopupFocusReason, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    left = 0;
    QFocusEvent out(QEvent::FocusOut, c.reason);
    QApplication::sendEvent(Widget<QLineEdit>(kEdit), &out);
    EXPECT_EQ(left, c.expected);
  }
}

TEST_F(QtHostTest, FocusGoesToTheControlAndTheFieldItLeavesIsTold) {
  int left = 0;
  window.OnNotify(kEdit, Notify::kKillFocus, [&](ui::NotifyArgs&) { ++left; });
  // The focus checks below need this window to be the active one, so the test waits for that
  // before moving the focus.
  host.WidgetOf(window)->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return host.WidgetOf(window)->isActiveWindow(); }));
  window.FocusControl(kEdit);
  EXPECT_EQ(QApplication::focusWidget(), Widget<QWidget>(kEdit));
  window.FocusControl(kNumberEdit);
  EXPECT_EQ(QApplication::focusWidget(), Widget<QWidget>(kNumberEdit));
  // Moving to kNumberEdit tells kEdit once that it lost the focus.
  EXPECT_EQ(left, 1);
}

TEST_F(QtHostTest, HotTabIsDrawnInTheHotColourOnlyWhenOneIsSet) {
  QTabBar* bar = TabBar();
  host.WidgetOf(window)->resize(800, 600);
  auto hover = [&](int index) {
    // A negative index hovers at (-5, -5), outside the bar.
    const QPoint at = index >= 0 ? bar->tabRect(index).center() : QPoint(-5, -5);
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
  };
  window.SetCurSel(kTab, 0);
  hover(1);
  // Before any tab colours exist, the hovered tab keeps the active ButtonText.
  EXPECT_EQ(bar->tabTextColor(1), bar->palette().color(QPalette::Active, QPalette::ButtonText));
  // Only normal (black) and hot (red, from 0x000000FF) are set; hovering tab 2 turns it red while
  // tab 1 stays normal black.
  window.SetTabColors(kTab, {{}, {}, 0x00000000, 0x000000FF});
  hover(2);
  EXPECT_EQ(bar->tabTextColor(2), QColor(255, 0, 0));
  EXPECT_EQ(bar->tabTextColor(1), QColor(0, 0, 0));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bar, &leave);
  // When the mouse leaves the bar, tab 2 falls back to the normal colour.
  EXPECT_EQ(bar->tabTextColor(2), QColor(0, 0, 0));
}

TEST(WindowViewTest, AChangeReachesTheFirstControlWithTheId) {
  QtHost host;
  ui::DialogTemplate t = SmallDialog(903);
  // Two labels share id 75; SetText must reach the first, at position 0, and leave the second as
  // it was.
  t.controls = {{75, ControlKind::kLabel, "甲", {4, 4, 40, 8}}, {75, ControlKind::kLabel, "乙", {4, 14, 40, 8}}};
  ui::Window window(host, t);
  window.Create(nullptr);
  window.SetText(75, "丙");
  EXPECT_EQ(qobject_cast<QLabel*>(host.ControlWidget(window, 75)), host.ControlWidgetAt(window, 0));
  EXPECT_EQ(qobject_cast<QLabel*>(host.ControlWidgetAt(window, 0))->text(), QStringLiteral("丙"));
  EXPECT_EQ(qobject_cast<QLabel*>(host.ControlWidgetAt(window, 1))->text(), QStringLiteral("乙"));
}

TEST(QtHostLifetimeTest, AWindowMayGoAwayInItsOwnHandler) {
  QtHost host;
  auto window = std::make_unique<ui::Window>(host, TestTemplate());
  window->Create(nullptr);
  window->Show(true);
  QPointer<QWidget> widget = host.WidgetOf(*window);
  QPointer<QWidget> button = host.ControlWidget(*window, kButton);
  // The handler destroys the window while the button's click is still on the call stack; the
  // QPointers then show whether the widgets went.
  window->OnCommand(kButton, [&] { window.reset(); });
  qobject_cast<QPushButton*>(button.data())->click();
  EXPECT_EQ(window, nullptr);
  // The test allows the widget to go later, once the loop has run, and waits for its QPointer to
  // clear.
  EXPECT_TRUE(WaitUntil([&] { return widget.isNull(); }));
}

TEST(QtHostLifetimeTest, ChildWindowsGoWithOrWithoutTheirParent) {
  QtHost host;
  ui::DialogTemplate pageTemplate = SmallDialog(902);
  pageTemplate.kind = ui::DialogKind::kChild;
  auto parent = std::make_unique<ui::Window>(host, TestTemplate());
  parent->Create(nullptr);
  auto first = std::make_unique<ui::Window>(host, pageTemplate);
  first->Create(parent.get());
  ui::Window second(host, pageTemplate);
  second.Create(parent.get());
  // The first child goes before its parent and the second outlives it; both orders must work.
  first.reset();
  parent.reset();
  WaitUntil([] { return false; }, 20);
  // The child's widgets went with the parent's; the child itself still works.
  second.SetText(ui::kIdOk, "好");
  second.Show(true);
  // second's widgets were deleted with the parent's, so the host has none for it, yet SetText and
  // Show above still work on the model.
  EXPECT_EQ(host.WidgetOf(second), nullptr);
}

}  // namespace
}  // namespace trainradio::gui
