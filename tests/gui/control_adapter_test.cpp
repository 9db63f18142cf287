// The kind of each control decides its widget.

#include "gui/control_adapter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "gui/qt_host.h"
#include "gui_test_support.h"
#include "ui/window.h"

namespace trainradio::gui {
namespace {

using ui::ControlKind;
namespace style = ui::style;

// Every case's control goes into one dialog. Each widget is checked for its class and for the
// property that tells the kind apart within that class.
TEST(ControlAdapterTest, EveryKindOfControlGetsItsWidget) {
  struct Case {
    const char* name;
    ui::ControlTemplate control;
    const char* widgetClass;
    std::function<bool(QWidget*)> isRight;  // what tells the kind apart within its class
  };
  auto always = [](QWidget*) { return true; };
  auto editable = [](bool yes) {
    return [yes](QWidget* w) { return static_cast<QComboBox*>(w)->isEditable() == yes; };
  };
  auto isDefault = [](bool yes) {
    return [yes](QWidget* w) { return static_cast<QPushButton*>(w)->isDefault() == yes; };
  };
  // Spin, tab and status bar map to composite plain QWidgets. They are recognised by their
  // children: two tool buttons, a tab bar, or a label.
  const std::vector<Case> cases = {
      {"button", {1, ControlKind::kButton, "读取"}, "QPushButton", isDefault(false)},
      {"default button", {2, ControlKind::kDefaultButton, "确定"}, "QPushButton", isDefault(true)},
      {"label", {3, ControlKind::kLabel, "标签"}, "QLabel", [](QWidget* w) { return !static_cast<QLabel*>(w)->text().isEmpty(); }},
      {"group box", {4, ControlKind::kGroupBox, "分组"}, "QGroupBox", always},
      {"edit", {5, ControlKind::kEdit}, "QLineEdit", always},
      {"multi-line edit", {6, ControlKind::kEdit, "", {}, style::kMultiLine}, "QPlainTextEdit", always},
      {"check box", {7, ControlKind::kCheckBox, "自动"}, "QCheckBox", always},
      {"radio button", {8, ControlKind::kRadioButton, "甲"}, "QRadioButton", always},
      {"drop-down list", {9, ControlKind::kDropDownList}, "QComboBox", editable(false)},
      {"combo box", {10, ControlKind::kComboBox}, "QComboBox", editable(true)},
      {"list box", {11, ControlKind::kListBox}, "QListWidget", always},
      {"spin", {12, ControlKind::kSpin}, "QWidget",
       [](QWidget* w) { return w->findChildren<QToolButton*>().size() == 2; }},
      {"trackbar", {13, ControlKind::kTrackBar}, "QSlider", always},
      {"tab", {14, ControlKind::kTab}, "QWidget", [](QWidget* w) { return w->findChild<QTabBar*>() != nullptr; }},
      {"status bar", {15, ControlKind::kStatusBar}, "QWidget", [](QWidget* w) { return w->findChild<QLabel*>() != nullptr; }},
      {"icon", {16, ControlKind::kIcon}, "QLabel", [](QWidget* w) { return !static_cast<QLabel*>(w)->pixmap().isNull(); }},
      {"chart", {17, ControlKind::kChart}, "QChartView", always},
  };
  QtHost host;
  ui::DialogTemplate t = testing::SmallDialog(9400);
  // Clears the small dialog's own controls so ids 1..17 are the only ones present.
  t.controls.clear();
  for (const auto& c : cases) t.controls.push_back(c.control);
  ui::Window window(host, t);
  window.Create(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every kind must have a registered adapter, not just a created widget.
    EXPECT_NE(AdapterFor(c.control.kind), nullptr);
    QWidget* widget = host.ControlWidget(window, c.control.id);
    ASSERT_NE(widget, nullptr);
    // inherits also accepts subclasses; the actual class name is printed on failure.
    EXPECT_TRUE(widget->inherits(c.widgetClass)) << widget->metaObject()->className();
    EXPECT_TRUE(c.isRight(widget));
  }
}

// A button's keys press it; its tooltip names them.
TEST(ControlAdapterTest, AButtonTakesItsKeys) {
  QtHost host;
  ui::DialogTemplate t = testing::SmallDialog(9401);
  ui::ControlTemplate read{1, ControlKind::kButton, "读取"};
  // Only the first button gets a shortcut; the second must have none.
  read.shortcut = "Ctrl+R";
  t.controls = {read, {2, ControlKind::kButton, "写入"}};
  ui::Window window(host, t);
  int clicks = 0;
  window.OnCommand(1, [&clicks] { ++clicks; });
  window.Create(nullptr);
  window.Show(true);
  auto* button = qobject_cast<QPushButton*>(host.ControlWidget(window, 1));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
  EXPECT_EQ(button->toolTip(), QStringLiteral("读取 (Ctrl+R)"));
  EXPECT_TRUE(qobject_cast<QPushButton*>(host.ControlWidget(window, 2))->shortcut().isEmpty());
  // animateClick releases the button after a delay, so the command handler's count is awaited.
  button->animateClick();
  EXPECT_TRUE(testing::WaitUntil([&] { return clicks == 1; }));
}

// A button locked while its chain runs had the focus: it gets it back when it
// is enabled again, unless the focus was put elsewhere meanwhile.
TEST(ControlAdapterTest, AButtonDisabledWithTheFocusGetsItBack) {
  QtHost host;
  ui::DialogTemplate t = testing::SmallDialog(9402);
  t.controls = {{1, ControlKind::kButton, "读取"}, {2, ControlKind::kEdit}, {3, ControlKind::kButton, "写入"}};
  ui::Window window(host, t);
  window.Create(nullptr);
  window.Show(true);
  // The window is made active and awaited, since focusWidget reports focus only within the active
  // window.
  host.WidgetOf(window)->activateWindow();
  ASSERT_TRUE(testing::WaitUntil([&] { return host.WidgetOf(window)->isActiveWindow(); }));
  struct Case {
    const char* name;
    int elsewhere;  // the control given the focus while the button is disabled; 0 none
    int focusAfter;
  };
  // Each case runs in turn on the same window; both start with the focus on button 1.
  const Case cases[] = {{"back to the button", 0, 1}, {"left where the user put it", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.FocusControl(1);
    ASSERT_EQ(QApplication::focusWidget(), host.ControlWidget(window, 1));
    // Disabling the button must move the focus off it.
    window.Enable(1, false);
    EXPECT_NE(QApplication::focusWidget(), host.ControlWidget(window, 1));
    // Only the second case moves the focus elsewhere, to button 3, while button 1 is disabled.
    if (c.elsewhere != 0) window.FocusControl(c.elsewhere);
    window.Enable(1, true);
    // After re-enabling, the focus is on button 1 in the first case and stays on button 3 in the
    // second.
    EXPECT_EQ(QApplication::focusWidget(), host.ControlWidget(window, c.focusAfter));
  }
}

}  // namespace
}  // namespace trainradio::gui
