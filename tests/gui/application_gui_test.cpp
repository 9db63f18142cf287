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
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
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
    // The step may run a nested loop (a click that opens a dialog); poll on meanwhile.
    auto& step = steps_[next_++];
    step.act();
  }
  QtHost& host_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QTimer poll_;
};

TEST(ApplicationGuiTest, OpensTheSimulatedRadioAndReadsItsBasicInformation) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  sim::PtyRadio radio{sim::RadioModel(sim::DefaultRadioState())};
  ASSERT_TRUE(radio.Start()) << radio.ErrorText();
  {
    UserSettings settings(dir.path().toStdString());
    ASSERT_TRUE(settings.EnsureDirectories().ok());
    ASSERT_TRUE(settings.SetPortOverride(1, radio.SlavePath()).ok());
  }

  QtHost host;
  Application application(host, ProgramWindowFactories(), dir.path().toStdString());
  QWidget* main = nullptr;
  auto mainShown = [&] {
    main = host.WidgetOf(application.mainDialog());
    return main && main->isVisible() && VisibleButton(main, QStringLiteral("读取数据"));
  };
  Script script(
      host,
      {
          {[] { return VisibleButton(VisibleWindowTitled(QStringLiteral("通讯端口设置")), QStringLiteral("打开串口")); },
           [] { VisibleButton(VisibleWindowTitled(QStringLiteral("通讯端口设置")), QStringLiteral("打开串口"))->click(); }},
          {mainShown,
           [&] {
             SaveScreenshot(application.mainDialog(), "application_main_window");
             VisibleButton(main, QStringLiteral("读取数据"))->click();
           }},
          {[&] { return application.state().GetStatusText(kStatusOperation).find("成功") != std::string::npos; },
           [&] {
             SaveScreenshot(application.mainDialog(), "application_after_read");
             ClickTab(main, QStringLiteral("用户信息"));
           }},
          {[&] { return VisibleButton(main, QStringLiteral("读取列调参数")) != nullptr; },
           [&] {
             for (auto* label : main->findChildren<QLabel*>()) {  // the basic page went away
               EXPECT_FALSE(label->isVisible() && label->text() == QStringLiteral("信道组号:"));
             }
             SaveScreenshot(application.mainDialog(), "application_user_page");
             host.Quit(0);
           }},
      },
      20000);
  const int status = application.Run();
  EXPECT_EQ(script.done(), 4u);
  EXPECT_EQ(host.quitStatus(), 0);
  EXPECT_EQ(status, 0);
  radio.Stop();
}

}  // namespace
}  // namespace trainradio::gui::testing
