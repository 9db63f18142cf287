/*
 * Runs the password dialog through the headless host with a check backed by user settings stored
 * in a temporary directory, so the factory passwords hold until a test changes one.
 * MonitorPasswordFlag on the shared state picks which password is expected. The tests show that a
 * right entry ends the modal with OK and clears the flag. A wrong entry shows a message box,
 * empties and refocuses the entry and keeps the flag, and every other exit cancels and clears it.
 */
#include "app/password_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "app_test_support.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

// The documented factory defaults.
constexpr const char* kFactoryProductionTest = "4quart";
constexpr const char* kFactoryMonitor = "plumb7";

class PasswordDialogTest : public ::testing::Test {
 protected:
  // Delegates to the settings, so the tests see exactly what the saved passwords accept.
  PasswordCheck Check() {
    return [this](PasswordKind kind, const std::string& password) {
      return settings.VerifyPassword(kind, password);
    };
  }
  std::vector<std::string> Boxes() const { return host.MessageBoxTexts(); }

  // Declared before settings because settings is built from its path, and members are built in
  // declaration order.
  apptest::TempDir temp;
  UserSettings settings{temp.path()};
  ui::HeadlessHost host;
  testing::FakeLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
};

TEST_F(PasswordDialogTest, ExpectsThePasswordTheFlagSelects) {
  struct Case {
    const char* name;
    bool monitorFlag;
    std::string typed;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"monitor accepts its own", true, kFactoryMonitor, true},
      {"monitor refuses the production-test one", true, kFactoryProductionTest, false},
      {"production test accepts its own", false, kFactoryProductionTest, true},
      {"production test refuses the monitor one", false, kFactoryMonitor, false},
      {"case matters", false, "4Quart", false},
      {"empty entry", false, "", false},
      {"empty entry for the monitor", true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearMessageBoxes();
    // Set before each dialog is built; every case checks it is cleared again once Run returns.
    state.MonitorPasswordFlag = c.monitorFlag;
    PasswordDialog dialog(state, Check());
    bool endedByCheck = false;
    bool flagAfterTry = false;
    host.ScriptModal(kPasswordDialogId, [&](ui::Window& w) {
      w.Type(kIdPasswordEdit, c.typed);
      w.Click(kIdPasswordOkButton);
      // Read inside the script right after OK: only an accepted entry ends the modal at once.
      endedByCheck = w.ModalEnded();
      flagAfterTry = state.MonitorPasswordFlag;
    });
    // A refused entry leaves the modal open when the script returns, and the test then expects
    // Cancel as the result.
    const int result = dialog.Run(nullptr);
    EXPECT_EQ(result, c.accepted ? ui::kIdOk : ui::kIdCancel);
    EXPECT_EQ(endedByCheck, c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(host.messageBoxes().empty());
      EXPECT_FALSE(flagAfterTry);
    } else {
      ASSERT_EQ(host.messageBoxes().size(), 1u);
      EXPECT_EQ(host.messageBoxes()[0].text, "密码不正确!");
      EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
      EXPECT_EQ(host.messageBoxes()[0].flags, ui::mb::kOk | ui::mb::kIconInformation);
      // A refused try keeps the purpose for the next one.
      EXPECT_EQ(flagAfterTry, c.monitorFlag);
    }
    EXPECT_FALSE(state.MonitorPasswordFlag);
  }
}

TEST_F(PasswordDialogTest, WrongThenRightOpens) {
  state.MonitorPasswordFlag = true;
  PasswordDialog dialog(state, Check());
  host.ScriptModal(kPasswordDialogId, [&](ui::Window& w) {
    w.Type(kIdPasswordEdit, "plumb8");
    // Enter acts like OK on both tries.
    w.PressEnter();
    EXPECT_FALSE(w.ModalEnded());
    // The wrong try is gone and the box has the focus for the next one.
    EXPECT_EQ(w.GetText(kIdPasswordEdit), "");
    EXPECT_EQ(host.focusControl(), kIdPasswordEdit);
    w.Type(kIdPasswordEdit, kFactoryMonitor);
    w.PressEnter();
  });
  EXPECT_EQ(dialog.Run(nullptr), ui::kIdOk);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"密码不正确!"}));
}

TEST_F(PasswordDialogTest, EveryWayOutClearsTheFlag) {
  const std::vector<std::pair<const char*, std::function<void(ui::Window&)>>> ways = {
      {"cancel button", [](ui::Window& w) { w.Click(kIdPasswordCancelButton); }},
      {"escape", [](ui::Window& w) { w.PressEscape(); }},
      {"title-bar close", [](ui::Window& w) { w.PressClose(); }},
  };
  for (const auto& entry : ways) {
    SCOPED_TRACE(entry.first);
    const auto& way = entry.second;  // a lambda may not capture a structured binding in every compiler
    // Raised before each dialog so that each way out is seen clearing it.
    state.MonitorPasswordFlag = true;
    PasswordDialog dialog(state, Check());
    host.ScriptModal(kPasswordDialogId, [&](ui::Window& w) {
      way(w);
      EXPECT_TRUE(w.ModalEnded());
      EXPECT_FALSE(state.MonitorPasswordFlag);
    });
    EXPECT_EQ(dialog.Run(nullptr), ui::kIdCancel);
  }
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(PasswordDialogTest, EntryIsMaskedAndStartsEmpty) {
  PasswordDialog dialog(state, Check());
  host.ScriptModal(kPasswordDialogId, [](ui::Window& w) {
    // The entry control's template carries the password style.
    EXPECT_TRUE(w.control(kIdPasswordEdit).tpl.style & ui::style::kPassword);
    EXPECT_EQ(w.GetText(kIdPasswordEdit), "");
    EXPECT_EQ(w.Caption(), "密码框");
  });
  dialog.Run(nullptr);
}

TEST_F(PasswordDialogTest, ChangedPasswordReplacesTheDefault) {
  // Saving a new production password makes the factory one fail, so the first entry is refused and
  // the second succeeds.
  ASSERT_TRUE(settings.SetPassword(PasswordKind::kProductionTest, "Werk-2026").ok());
  PasswordDialog dialog(state, Check());
  host.ScriptModal(kPasswordDialogId, [](ui::Window& w) {
    w.Type(kIdPasswordEdit, kFactoryProductionTest);
    w.Click(kIdPasswordOkButton);
    w.Type(kIdPasswordEdit, "Werk-2026");
    w.Click(kIdPasswordOkButton);
  });
  EXPECT_EQ(dialog.Run(nullptr), ui::kIdOk);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"密码不正确!"}));
}

}  // namespace
}  // namespace trainradio
