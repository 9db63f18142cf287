/*
 * Implements the GUI test helpers and registers a gtest global environment. Before any test runs
 * it creates one QApplication on the offscreen platform, and it destroys that application after
 * all tests. Windows are reached through their QtHost, found by downcasting the window's host, so
 * window-based helpers return empty results for any other host. OnNextModalDialog and the blocking
 * calls that open dialogs work together: the test arms a polling timer, then calls code that shows
 * a modal dialog, and that dialog's own event loop fires the timer, which acts on it.
 */
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QSaveFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace trainradio::gui::testing {

namespace {

// One offscreen application for the whole test program.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A full-HD screen, so that windows placed side by side fit on it as on a
    // real desktop (the platform's default screen is 800 x 600).
    const QString config = QStringLiteral(TRAINRADIO_BINARY_DIR "/gui_tests_offscreen.json");
    // Written whole or not at all: test processes run side by side.
    QSaveFile file(config);
    // If the file cannot be opened, the commit below fails and the plain offscreen platform is
    // chosen instead.
    if (file.open(QIODevice::WriteOnly)) {
      file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    if (file.commit()) {
      // Must be set before the QApplication is constructed, because the platform plugin is picked
      // at construction.
      qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    } else {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Static because QApplication requires argc and argv to stay valid for its whole lifetime.
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation; gtest owns the environment and calls SetUp before the
// first test.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Null when the window's host is not a QtHost, which every caller checks.
QtHost* HostOf(ui::Window& window) { return dynamic_cast<QtHost*>(&window.host()); }

}  // namespace

std::string SaveScreenshot(ui::Window& window, const std::string& name) {
  QtHost* host = HostOf(window);
  return SaveScreenshot(host ? host->WidgetOf(window) : nullptr, name);
}

std::string SaveScreenshot(QWidget* widget, const std::string& name) {
  if (!widget) return {};
  const QPixmap content = widget->grab();
  QPixmap shot = content;
  // Only top-level windows get the strip; a child widget is saved exactly as grabbed.
  if (widget->isWindow()) {
    // The offscreen platform has no window frames; draw the caption so that a
    // reader sees it.
    const int captionHeight = widget->fontMetrics().height() + 10;
    // One frame-coloured pixel on the left, right and bottom, and captionHeight on top. A 400 x
    // 300 grab with a 16-pixel font line gives 402 x 327.
    shot = QPixmap(content.width() + 2, content.height() + captionHeight + 1);
    shot.fill(QColor(90, 120, 170));
    QPainter painter(&shot);
    painter.setPen(Qt::white);
    painter.setFont(widget->font());
    painter.drawText(QRect(8, 0, shot.width() - 16, captionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     widget->windowTitle());
    painter.drawPixmap(1, captionHeight, content);
  }
  const QString dir = QStringLiteral(TRAINRADIO_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  // A path that cannot be written (including a folder that mkpath failed to create) yields an
  // empty string.
  return shot.save(path, "PNG") ? path.toStdString() : std::string();
}

// Walks controls by index, skipping hidden ones and those without a widget. Only labels, group
// boxes and buttons with non-empty text are measured, so other widget kinds are never reported.
std::vector<std::string> ClippedTexts(ui::Window& window) {
  std::vector<std::string> clipped;
  QtHost* host = HostOf(window);
  if (!host) return clipped;
  const auto& controls = window.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ui::Control& c = controls[i];
    QWidget* widget = host->ControlWidgetAt(window, i);
    if (!widget || !c.visible) continue;
    const QString text = QString::fromStdString(c.text);
    const QFontMetrics metrics = widget->fontMetrics();
    const std::string what = std::to_string(c.tpl.id) + " \"" + c.text + "\"";
    if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty()) {
      // Counted in whole lines: the label's height is one line exactly when it
      // is as high as the font.
      const int spacing = std::max(1, metrics.lineSpacing());
      const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, text);
      // Rounds to the nearest whole line. A 30-pixel-high text with 16-pixel spacing counts (30 +
      // 8) / 16 = 2 lines, and a 20-pixel label then allows only 1, so it is reported.
      const int lines = (needed.height() + spacing / 2) / spacing;
      if (lines > std::max(1, label->height() / spacing)) clipped.push_back("label " + what);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget); box && !text.isEmpty()) {
      // The 16 pixels allow for the frame around the title.
      if (metrics.horizontalAdvance(text) + 16 > box->width()) clipped.push_back("group " + what);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !text.isEmpty()) {
      const QSize hint = button->sizeHint();
      // For push buttons, every '&' is stripped before measuring and 8 pixels are added. Check and
      // radio buttons use sizeHint, which includes their indicator.
      const int needed = qobject_cast<QPushButton*>(button)
                             ? metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 8
                             : hint.width();
      // A button lower than one font line is reported even when its text is narrow enough.
      if (needed > button->width() || metrics.height() > button->height()) clipped.push_back("button " + what);
    }
  }
  return clipped;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
  QDeadlineTimer deadline(timeoutMilliseconds);
  while (!done()) {
    // One last check, so a condition met during the final events still counts as success.
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Outside any running loop, widgets given to deleteLater go only on request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// The timer is parented to qApp and ticks every 10 ms in whichever event loop runs, including a
// modal dialog's own. It deletes itself after one dialog or after 5 seconds.
void OnNextModalDialog(std::function<void(QWidget*)> action) {
  auto* poll = new QTimer(qApp);
  // Shared so that the lambda's copies see one state. The 5 seconds count from arming, not from
  // the dialog's appearance.
  auto started = std::make_shared<QDeadlineTimer>(5000);
  auto handled = std::make_shared<bool>(false);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action, started, handled] {
    QWidget* modal = QApplication::activeModalWidget();
    // The handled flag makes the action run at most once, and only for a visible QDialog; other
    // modal widgets are ignored.
    if (!*handled && modal && modal->isVisible() && qobject_cast<QDialog*>(modal)) {
      *handled = true;
      action(modal);
    }
    if (*handled || started->hasExpired()) {
      if (!*handled) {
        // On timeout, every visible top-level QDialog is rejected so the blocked call returns.
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
        }
      }
      poll->stop();
      // Deleted on a later event pass; WaitUntil sends DeferredDelete events so this happens
      // outside a running loop too.
      poll->deleteLater();
    }
  });
  poll->start(10);
}

ui::DialogTemplate SmallDialog(int id) {
  ui::DialogTemplate t;
  t.id = id;
  t.caption = "对话框";
  t.width = 120;
  t.height = 60;
  t.controls = {{ui::kIdOk, ui::ControlKind::kDefaultButton, "确定", {10, 40, 50, 14}},
                {ui::kIdCancel, ui::ControlKind::kButton, "取消", {64, 40, 50, 14}}};
  return t;
}

void TypeKeys(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    // Key code 0 with the character as text, so the widget receives text input without a key
    // identity. sendEvent delivers synchronously.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

}  // namespace trainradio::gui::testing
