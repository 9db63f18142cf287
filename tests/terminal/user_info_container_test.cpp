// The user page inside the terminal-settings container: frame routing by the
// page that sent the last command, and the user keys in the parameter file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "exchange/receiving_window.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "terminal/basic_info_page.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

// Builds the whole container on a headless host with a fake link and records every appended log
// line. It also makes a temporary folder for parameter files, which the destructor removes while
// ignoring any removal error.
class UserInContainerTest : public ::testing::Test {
 protected:
  UserInContainerTest() : session(host, link), state(host, session), dialog(state) {
    state.AppendLog = [this](std::uint8_t p, const std::string& t) { log.push_back({p, t}); };
    dialog.Create(nullptr);
    dialog.Show(true);
    AttachReceivers(session, host, dialog);
    char pattern[] = "/tmp/user_container_test_XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~UserInContainerTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  UserInfoPage& user() { return dialog.userPage(); }
  BasicInfoPage& basic() { return dialog.basicPage(); }

  // Delivers one response frame and pumps the host once, so the container routes the frame and the
  // page handles it before the checks run.
  void Respond(std::uint8_t code, const Bytes& payload) {
    link.Deliver(testing::FakeLink::Response(code, payload));
    host.Pump();
  }

  ui::HeadlessHost host;
  testing::FakeLink link;
  testing::TestSession session;
  ProgramState state;
  TerminalSettingsDialog dialog;
  std::vector<std::pair<std::uint8_t, std::string>> log;
  fs::path dir;
};

// The user page sent the last command, so the answer goes to it even while the basic tab is shown:
// dispatch 2, staff 3, and type byte 01 for locomotive.
TEST_F(UserInContainerTest, ResponseReachesTheUserPageWhileTheBasicTabIsShown) {
  ASSERT_TRUE(dialog.SelectItem(kIdPageTab, 1));
  ASSERT_TRUE(user().Click(kIdReadDispatchButton));
  EXPECT_EQ(state.ActiveTerminalPage, TerminalPage::kUser);
  ASSERT_TRUE(dialog.SelectItem(kIdPageTab, 0));
  ASSERT_TRUE(basic().IsVisible());
  ASSERT_FALSE(user().IsVisible());

  Respond(0x73, {0x00, 0x01, 0x02, 0x03, 0x01, 0x00});
  EXPECT_EQ(user().GetText(kIdDispatchNumberEdit), "2");
  EXPECT_EQ(user().GetText(kIdIdentityCodeEdit), "515");
  EXPECT_TRUE(user().IsChecked(kIdLocomotiveRadio));
  EXPECT_FALSE(user().busy());
  // The container logged the frame once; the page added its success line.
  ASSERT_EQ(log.size(), 3u);  // sent, received, success
  EXPECT_EQ(log[2], (std::pair<std::uint8_t, std::string>{0x73, "\r\n列调参数读取成功!"}));
}

// The keys answer 77 still reaches the user page even though the basic page sent its command
// afterwards, and the basic page keeps waiting for its own reply. The 21 box bytes of C0 set both
// boxes of every key.
TEST_F(UserInContainerTest, AnAnswerReachesThePageThatAskedEvenAfterTheOtherPageSentACommand) {
  user().Click(kIdReadKeysButton);
  basic().Click(kIdReadButton);
  EXPECT_EQ(state.ActiveTerminalPage, TerminalPage::kBasic);
  Bytes keys = {0x00, 0x01, 0x03, 0xE8, 0x01, 0xF4, 0x17, 0x70};
  keys.resize(8 + 21, 0xC0);
  Respond(0x77, keys);
  EXPECT_EQ(user().GetText(kIdLongPressEdit), "1000");
  EXPECT_TRUE(user().IsChecked(KeyBoxId(0)));
  EXPECT_TRUE(basic().exchange().Busy());  // still waiting for its version
}

// After the version reply 9A the page asks for the common block with 22, and after the 23 reply it
// asks for the identity with 52. The flags byte 4F leaves authentication unchecked.
TEST_F(UserInContainerTest, ReadChainRunsThroughTheContainer) {
  user().Click(kIdUserReadButton);
  Respond(0x9A, {0, 1, 0, 0, 0, 0, 'V', '1', 0});
  Respond(0x23, {0x00, 0x01, 0x3C, 0x00, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00});
  Bytes identity(87, 0x00);
  const std::string name = Utf8ToGbk("李四");
  // Payload offset 5 is frame byte 9, where the name field starts.
  std::copy(name.begin(), name.end(), identity.begin() + 5);
  Respond(0x53, identity);
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(link.writes[1][3], 0x22);
  EXPECT_EQ(link.writes[2][3], 0x52);
  EXPECT_EQ(user().GetText(kIdOwnerNameEdit), "李四");
  EXPECT_FALSE(user().IsChecked(kIdAuthenticationCheck));
}

// Saving puts the user keys at the end of the file and shows a single success box. The file is in
// GBK, so it is converted before the comparison.
TEST_F(UserInContainerTest, FileKeepsTheUserKeysAfterTheBasicKeysWithOneConfirmation) {
  user().Type(kIdOwnerNameEdit, "王五");
  user().Click(kIdConventionalRadio);
  host.AnswerFileDialog((dir / "Train.ini").string());
  dialog.Click(kIdSaveFileButton);
  host.Pump();
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"文件保存成功!"}));

  std::ifstream in(dir / "Train.ini", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = GbkToUtf8(s.str());
  const std::string userKeys =
      "\r\nUserCode=257\r\nUserName=王五\r\nUserInfo=\r\nJQ=1\r\nDH=1\r\nPH=1\r\nType=1\r\n";
  ASSERT_GE(text.size(), userKeys.size());
  EXPECT_EQ(text.substr(text.size() - userKeys.size()), userKeys) << text;

  // Loading it back into a fresh container.
  ui::HeadlessHost host2;
  testing::FakeLink link2;
  testing::TestSession session2(host2, link2);
  ProgramState state2(host2, session2);
  TerminalSettingsDialog dialog2(state2);
  dialog2.Create(nullptr);
  host2.AnswerFileDialog((dir / "Train.ini").string());
  dialog2.Click(kIdOpenFileButton);
  host2.Pump();
  EXPECT_EQ(host2.MessageBoxTexts(), (std::vector<std::string>{"文件打开成功!"}));
  EXPECT_EQ(dialog2.userPage().GetText(kIdOwnerNameEdit), "王五");
  EXPECT_TRUE(dialog2.userPage().IsChecked(kIdSectionChiefRadio));
}

}  // namespace
}  // namespace trainradio
