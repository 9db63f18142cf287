// The user-information page against the simulated radio over a real serial
// link on a pseudo-terminal: what is written comes back the same.

#include <gtest/gtest.h>

#include <string>

#include "core/gbk.h"
#include "sim/radio_state.h"
#include "support/e2e_rig.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page.h"

namespace trainradio {
namespace {

// Writes the user-information page's identity, dispatch and key settings through an E2eRig and
// reads them back, checking that the radio stored them and the page shows them again. The fixture
// builds the dialog on the rig's state and binds page to its user page; members are built in
// declaration order, so rig, dialog and page must stay in that order. A standalone test reads all
// three parts and writes them back unchanged, expecting an identical radio state. Status-text
// waits mark the end of each chain.
class TerminalUserE2eTest : public ::testing::Test {
 protected:
  TerminalUserE2eTest() : dialog(rig.state), page(dialog.userPage()) {
    dialog.Create(nullptr);
    dialog.Show(true);
    rig.Attach(dialog);
  }

  testing::E2eRig rig;
  TerminalSettingsDialog dialog;
  UserInfoPage& page;
};

TEST_F(TerminalUserE2eTest, IdentityWithChineseOwnerNameComesBackIdentical) {
  const std::string name = "欧阳建国a";  // 4 Chinese + 1 letter = 9 GBK bytes
  const std::string info = "北京局 机务段 司机K2";
  page.Type(kIdOwnerNameEdit, name);
  page.Type(kIdOwnerInfoEdit, info);
  page.Type(kIdDispatchNumberEdit, "3");
  page.Type(kIdStaffNumberEdit, "4");
  // The identity code is derived as dispatch × 256 + staff: 3 × 256 + 4 = 772.
  ASSERT_EQ(page.GetText(kIdIdentityCodeEdit), "772");

  ASSERT_TRUE(page.Click(kIdUserWriteButton));
  ASSERT_TRUE(rig.WaitForStatus("身份信息设置成功")) << rig.status[kStatusOperation];
  const sim::RadioState written = rig.radio.StateSnapshot();
  EXPECT_EQ(written.user.identityCode, 772u);
  const std::string gbkName = Utf8ToGbk(name);
  // Only the first gbkName.size() bytes of ownerName are compared.
  EXPECT_EQ(std::string(written.user.ownerName.begin(), written.user.ownerName.begin() + gbkName.size()), gbkName);

  ASSERT_TRUE(page.Click(kIdUserReadButton));
  // The read clears the name edit as soon as it starts, so the later match shows the value came
  // from the radio.
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "");
  ASSERT_TRUE(rig.WaitForStatus("身份信息读取成功")) << rig.status[kStatusOperation];
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), name);
  EXPECT_EQ(page.GetText(kIdOwnerInfoEdit), info);
  // The write chain sent the authentication flag checked; the radio kept it.
  EXPECT_TRUE(page.IsChecked(kIdAuthenticationCheck));
  EXPECT_FALSE(rig.status[kStatusVersion].empty());
  EXPECT_TRUE(rig.host.messageBoxes().empty());
}

TEST_F(TerminalUserE2eTest, DispatchParametersAreKeptPerChannel) {
  page.Click(kIdConventionalRadio);
  page.Type(kIdChannelEdit, "20");
  page.Type(kIdDispatchNumberEdit, "200");
  page.Type(kIdStaffNumberEdit, "9");
  ASSERT_TRUE(page.Click(kIdWriteDispatchButton));
  ASSERT_TRUE(rig.WaitForStatus("列调参数设置成功")) << rig.status[kStatusOperation];

  // Reading resets the fields to handheld 1/1 first, so the values must come
  // from the radio; channel 20 needs the conventional range again for the check.
  page.Click(kIdConventionalRadio);
  ASSERT_TRUE(page.Click(kIdReadDispatchButton));
  ASSERT_TRUE(rig.WaitForStatus("列调参数读取成功")) << rig.status[kStatusOperation];
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "200");
  EXPECT_EQ(page.GetText(kIdStaffNumberEdit), "9");
  EXPECT_TRUE(page.IsChecked(kIdConventionalRadio));
  // The test expects the write-keys button to be disabled once the conventional dispatch read has
  // finished.
  EXPECT_FALSE(page.IsEnabled(kIdWriteKeysButton));
  // 200 × 256 + 9 = 51209.
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), std::to_string(200 * 256 + 9));

  // Another channel keeps its own values.
  page.Type(kIdChannelEdit, "21");
  // Clears the status so the previous read's success text cannot satisfy the next wait.
  rig.status[kStatusOperation].clear();
  ASSERT_TRUE(page.Click(kIdReadDispatchButton));
  ASSERT_TRUE(rig.WaitForStatus("列调参数读取成功"));
  const sim::RadioState state = rig.radio.StateSnapshot();
  // Channel 21 is index 20 in dispatch.
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), std::to_string(state.user.dispatch[20].dispatchNumber));
  EXPECT_NE(page.GetText(kIdDispatchNumberEdit), "200");
}

// Runs the chain of `button` to its end, which puts `done` into the status bar.
bool RunChain(testing::E2eRig& rig, ui::Window& page, int button, const std::string& done) {
  // Clearing the status first makes sure the wait sees this chain's own text.
  rig.status[kStatusOperation].clear();
  return page.Click(button) && rig.WaitForStatus(done);
}

TEST(TerminalUserReadWriteTest, ReadThenWriteChangesNothing) {
  sim::RadioModel radio{sim::DefaultRadioState()};
  // An identity code that the dispatch parameters of channel 1 do not give.
  radio.MutableState().user.identityCode = 0x123456;
  testing::E2eRig rig(sim::PtyOptions{}, std::move(radio));
  TerminalSettingsDialog dialog(rig.state);
  dialog.Create(nullptr);
  rig.Attach(dialog);
  UserInfoPage& page = dialog.userPage();
  const sim::RadioState before = rig.radio.StateSnapshot();

  ASSERT_TRUE(RunChain(rig, page, kIdReadDispatchButton, "列调参数读取成功"));
  ASSERT_TRUE(RunChain(rig, page, kIdReadKeysButton, "按键设置读取成功"));
  ASSERT_TRUE(RunChain(rig, page, kIdUserReadButton, "身份信息读取成功"));
  // The page shows the radio's stored code 0x123456 as decimal text.
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), std::to_string(0x123456));
  ASSERT_TRUE(RunChain(rig, page, kIdUserWriteButton, "身份信息设置成功")) << rig.status[kStatusOperation];
  ASSERT_TRUE(RunChain(rig, page, kIdWriteDispatchButton, "列调参数设置成功"));
  ASSERT_TRUE(RunChain(rig, page, kIdWriteKeysButton, "按键设置成功"));

  // Writing back everything that was read must leave the whole radio state unchanged.
  const sim::RadioState after = rig.radio.StateSnapshot();
  EXPECT_EQ(after.user.identityCode, before.user.identityCode);
  EXPECT_EQ(after.user.ownerName, before.user.ownerName);
  EXPECT_EQ(after.user.ownerInfo, before.user.ownerInfo);
  EXPECT_EQ(after.user.keys, before.user.keys);
  EXPECT_EQ(after.basic.common, before.basic.common);
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(rig.host.messageBoxes().empty());
}

TEST_F(TerminalUserE2eTest, KeySettingsComeBackIdentical) {
  page.Type(kIdLongPressEdit, "1500");
  page.Type(kIdCombinationEdit, "450");
  page.Type(kIdTestIntervalEdit, "8000");
  // Each click toggles one box; key 20 and test 20 go on together to check that the two arrays are
  // kept apart.
  page.Click(KeyBoxId(0));
  page.Click(TestBoxId(5));
  page.Click(KeyBoxId(20));
  page.Click(TestBoxId(20));
  ASSERT_TRUE(page.Click(kIdWriteKeysButton));
  ASSERT_TRUE(rig.WaitForStatus("按键设置成功")) << rig.status[kStatusOperation];

  ASSERT_TRUE(page.Click(kIdReadKeysButton));
  EXPECT_FALSE(page.IsChecked(KeyBoxId(0)));
  ASSERT_TRUE(rig.WaitForStatus("按键设置读取成功")) << rig.status[kStatusOperation];
  EXPECT_EQ(page.GetText(kIdLongPressEdit), "1500");
  EXPECT_EQ(page.GetText(kIdCombinationEdit), "450");
  EXPECT_EQ(page.GetText(kIdTestIntervalEdit), "8000");
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(page.IsChecked(KeyBoxId(k)), k == 0 || k == 20);
    EXPECT_EQ(page.IsChecked(TestBoxId(k)), k == 5 || k == 20);
  }
}

}  // namespace
}  // namespace trainradio
