// The whole program on the Qt host: the real main window and pages, the real
// serial link and a simulated radio on a pseudo-terminal, driven through the
// widgets as a user would.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "app/application.h"
#include "app/program_windows.h"
#include "app/user_settings.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/qt_host.h"
#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

QWidget* VisibleWindowTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == title) return w;
  }
  return nullptr;
}

QPushButton* VisibleButton(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (auto* button : root->findChildren<QPushButton*>()) {
    if (button->isVisible() && button->text() == text) return button;
  }
  return nullptr;
}

// Clicks the tab with `text` of the first tab strip under `root` that has it.
void ClickTab(QWidget* root, const QString& text) {
  for (auto* bar : root->findChildren<QTabBar*>()) {
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->tabText(i) != text) continue;
      const QPoint at = bar->tabRect(i).center();
      for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
      }
      return;
    }
  }
  ADD_FAILURE() << "no tab " << text.toStdString();
}

// Runs each step once its condition holds, polling while the program's own
// modal loops run; gives up (ending the program) after `timeoutMs`.
class Script {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  Script(QtHost& host, std::vector<Step> steps, int timeoutMs) : host_(host), steps_(std::move(steps)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(20);
    QTimer::singleShot(timeoutMs, &poll_, [this] {
      poll_.stop();
      // Say what was on screen when the script got stuck.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        std::string texts;
        for (auto* button : w->findChildren<QPushButton*>()) {
          if (button->isVisible()) texts += " [" + button->text().toStdString() + "]";
        }
        ADD_FAILURE() << "step " << next_ << ": still open \"" << w->windowTitle().toStdString() << "\"" << texts;
      }
      host_.Quit(99);
    });
  }
  std::size_t done() const { return next_; }

 private:
  void Poll() {
    if (next_ >= steps_.size() || !steps_[next_].ready()) return;
    // The step may run a nested loop (a click that opens a dialog), inside
    // which this timer must go on; a timer's handler is never re-entered.
    auto act = steps_[next_++].act;
    QTimer::singleShot(0, &poll_, act);
  }
  QtHost& host_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QTimer poll_;
};

class ApplicationGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(radio.Start()) << radio.ErrorText();
    UserSettings settings(dir.path().toStdString());
    ASSERT_TRUE(settings.EnsureDirectories().ok());
    ASSERT_TRUE(settings.SetPortOverride(1, radio.SlavePath()).ok());
    ASSERT_TRUE(settings.SetPassword(PasswordKind::kMonitor, "监视123").ok());
    ASSERT_TRUE(settings.SetPassword(PasswordKind::kProductionTest, "生产456").ok());
    application = std::make_unique<Application>(host, ProgramWindowFactories(), dir.path().toStdString());
  }
  void TearDown() override {
    application.reset();
    radio.Stop();
  }

  // The port dialog at start: open COM1, the simulated radio.
  Script::Step OpenPortAtStart() {
    return {[] { return VisibleButton(VisibleWindowTitled(QStringLiteral("通讯端口设置")), QStringLiteral("打开串口")); },
            [] { VisibleButton(VisibleWindowTitled(QStringLiteral("通讯端口设置")), QStringLiteral("打开串口"))->click(); }};
  }
  QWidget* MainWidget() { return host.WidgetOf(application->mainDialog()); }
  bool MainShows(const QString& button) {
    QWidget* main = MainWidget();
    return main && main->isVisible() && VisibleButton(main, button);
  }
  bool OperationSucceeded() {
    return application->state().GetStatusText(kStatusOperation).find("成功") != std::string::npos;
  }

  QTemporaryDir dir;
  sim::PtyRadio radio{sim::RadioModel(sim::DefaultRadioState())};
  QtHost host;
  std::unique_ptr<Application> application;
};

TEST_F(ApplicationGuiTest, OpensTheSimulatedRadioAndReadsItsBasicInformation) {
  Script script(
      host,
      {
          OpenPortAtStart(),
          {[&] { return MainShows(QStringLiteral("读取数据")); },
           [&] {
             SaveScreenshot(application->mainDialog(), "application_main_window");
             VisibleButton(MainWidget(), QStringLiteral("读取数据"))->click();
           }},
          {[&] { return OperationSucceeded(); },
           [&] {
             SaveScreenshot(application->mainDialog(), "application_after_read");
             ClickTab(MainWidget(), QStringLiteral("用户信息"));
           }},
          {[&] { return MainShows(QStringLiteral("读取列调参数")); },
           [&] {
             for (auto* label : MainWidget()->findChildren<QLabel*>()) {  // the basic page went away
               EXPECT_FALSE(label->isVisible() && label->text() == QStringLiteral("信道组号:"));
             }
             SaveScreenshot(application->mainDialog(), "application_user_page");
             host.Quit(0);
           }},
      },
      20000);
  EXPECT_EQ(application->Run(), 0);
  EXPECT_EQ(script.done(), 4u);
  EXPECT_EQ(host.quitStatus(), 0);
}

TEST_F(ApplicationGuiTest, MonitorOpensBesideTheMainWindowAndLogsTheTraffic) {
  QWidget* monitor = nullptr;
  Script script(
      host,
      {
          OpenPortAtStart(),
          {[&] { return MainShows(QStringLiteral("监视窗口")); },
           [&] { VisibleButton(MainWidget(), QStringLiteral("监视窗口"))->click(); }},
          {[] { return VisibleWindowTitled(QStringLiteral("密码框")) != nullptr; },
           [] {
             QWidget* gate = VisibleWindowTitled(QStringLiteral("密码框"));
             TypeKeys(gate->findChild<QLineEdit*>(), QStringLiteral("监视123"));
             VisibleButton(gate, QStringLiteral("确定"))->click();
           }},
          {[&] {
             monitor = VisibleWindowTitled(QStringLiteral("收发数据显示(Port:1)"));
             return monitor != nullptr;
           },
           [&] {
             // Side by side: the monitor against the main window's right edge, as high as it.
             const ui::Rect main = application->mainDialog().WindowRect();
             const ui::Window* window = host.Find(application->state().MonitorWindowHandle);
             ASSERT_NE(window, nullptr);
             const ui::Rect beside = window->WindowRect();
             EXPECT_EQ(beside.x, main.right());
             EXPECT_EQ(beside.y, main.y);
             EXPECT_EQ(beside.height, main.height);
             VisibleButton(MainWidget(), QStringLiteral("读取数据"))->click();
           }},
          {[&] {
             auto* log = monitor->findChild<QPlainTextEdit*>();
             return OperationSucceeded() && log && log->toPlainText().contains(QStringLiteral("成功"));
           },
           [&] {
             SaveScreenshot(monitor, "application_monitor");
             host.Quit(0);
           }},
      },
      20000);
  EXPECT_EQ(application->Run(), 0);
  EXPECT_EQ(script.done(), 5u);
  EXPECT_EQ(host.quitStatus(), 0);
}

TEST_F(ApplicationGuiTest, ModeButtonShowsTheProductionTestAfterItsPassword) {
  Script script(
      host,
      {
          OpenPortAtStart(),
          {[&] { return MainShows(QStringLiteral("生产测试")); },
           [&] { VisibleButton(MainWidget(), QStringLiteral("生产测试"))->click(); }},
          {[] { return VisibleWindowTitled(QStringLiteral("密码框")) != nullptr; },
           [] {
             QWidget* gate = VisibleWindowTitled(QStringLiteral("密码框"));
             TypeKeys(gate->findChild<QLineEdit*>(), QStringLiteral("生产456"));
             VisibleButton(gate, QStringLiteral("确定"))->click();
           }},
          {[&] { return MainShows(QStringLiteral("读取基本参数")); },
           [&] {
             // The mode button now names the way back.
             EXPECT_NE(VisibleButton(MainWidget(), QStringLiteral("终端设置")), nullptr);
             SaveScreenshot(application->mainDialog(), "application_production_test");
             host.Quit(0);
           }},
      },
      20000);
  EXPECT_EQ(application->Run(), 0);
  EXPECT_EQ(script.done(), 4u);
  EXPECT_EQ(host.quitStatus(), 0);
}

}  // namespace
}  // namespace trainradio::gui::testing
