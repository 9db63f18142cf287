#pragma once
// Helpers of the Qt view's tests: the offscreen application, screenshots,
// bounded waits and answering Qt's own modal dialogs.

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exchange/program_state.h"
#include "gui/qt_host.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "ui/window.h"

namespace trainradio::gui::testing {

// Writes a PNG of the window (with a drawn caption strip for popups) into the
// build's screenshot folder and returns its path; empty when it failed. Adding
// a dialog to the smoke test is one call of this.
std::string SaveScreenshot(ui::Window& window, const std::string& name);
// The same for any widget (a message box, a file dialog).
std::string SaveScreenshot(QWidget* widget, const std::string& name);

// Texts that do not fit their control (labels, buttons, check and radio
// buttons, group titles), one description each; empty when all fit.
std::vector<std::string> ClippedTexts(ui::Window& window);

// Handles Qt events until `done` holds or `timeoutMilliseconds` have passed;
// returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMilliseconds = 3000);

// Runs `action` on the next modal Qt dialog (message box, file dialog) once it
// is up. A dialog still open after a few seconds is closed, so a broken test
// fails instead of hanging.
void OnNextModalDialog(std::function<void(QWidget*)> action);

// Sends the characters of `text` to `widget` as key presses, as typing does.
void TypeKeys(QWidget* widget, const QString& text);
// Sends one key press (and release) to `widget`.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A dialog whose initialisation the test chooses.
class ScriptedWindow : public ui::Window {
 public:
  ScriptedWindow(ui::Host& host, ui::DialogTemplate tpl, std::function<void(ScriptedWindow&)> init = {})
      : Window(host, std::move(tpl)), init_(std::move(init)) {}

 protected:
  void OnInitDialog() override {
    if (init_) init_(*this);
  }

 private:
  std::function<void(ScriptedWindow&)> init_;
};

// A popup "对话框" with its OK (default) and Cancel buttons.
ui::DialogTemplate SmallDialog(int id);

// A Qt host with a fake link for rendering windows one by one.
class RenderTest : public ::testing::Test {
 protected:
  // Creates the window, shows it and writes its picture; the texts must fit.
  void Render(ui::Window& window, const std::string& name) {
    SCOPED_TRACE(name);
    window.Create(nullptr);
    window.Show(true);
    EXPECT_FALSE(SaveScreenshot(window, name).empty());
    EXPECT_THAT(ClippedTexts(window), ::testing::IsEmpty());
  }

  QtHost host;
  trainradio::testing::FakeLink link;
  trainradio::testing::TestSession session{host, link};
  ProgramState state{host, session};
};

}  // namespace trainradio::gui::testing
