/*
 * Tests the user page's save to and load from the terminal INI file through the container
 * fixture's Save and Open. Save appends the user keys after the basic keys. Open puts them back
 * into the page and forms the identity code from the dispatch and staff numbers instead of reading
 * it. Files are kept in GBK on disk, so the helpers convert at the edges and the expectations stay
 * in UTF-8. Each test checks the page fields together with the message boxes the host records, and
 * the order of those boxes is part of what is checked. Round trips read with a second fixture, so
 * the loading page starts from its own defaults.
 */
#include "terminal/user_info_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "exchange/page_files.h"
#include "terminal/user_info_page.h"
#include "terminal/user_info_test_support.h"
#include "terminal/terminal_file.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

class UserInfoFileTest : public ::testing::Test, public testing::ContainerFixture {
 protected:
  // page is a reference member bound to the fixture's user page. Base classes are constructed
  // before members, so ContainerFixture is ready when user() is called here.
  UserInfoFileTest() : page(user()) {}

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  // Writes a file as the user might have it (GBK on disk).
  std::string WriteIni(const std::string& name, const std::string& utf8) const {
    const std::string path = PathOf(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to Open.
    std::ofstream(path, std::ios::binary) << Utf8ToGbk(utf8);
    return path;
  }

  // Decodes the saved GBK bytes so the tests can compare against UTF-8 literals.
  static std::string ReadAll(const std::string& path) { return GbkToUtf8(ReadBytes(path)); }

  // Counts the enabled key boxes plus the read-keys button and the long-press edit: kKeyCount + 2
  // when the key settings are on, 0 when they are off.
  int KeySettingsEnabledCount() const {
    int n = 0;
    for (std::size_t k = 0; k < user_info::kKeyCount; ++k) n += page.IsEnabled(KeyBoxId(k)) ? 1 : 0;
    return n + (page.IsEnabled(kIdReadKeysButton) ? 1 : 0) + (page.IsEnabled(kIdLongPressEdit) ? 1 : 0);
  }

  UserInfoPage& page;
};

// Only the tail is compared, so the basic keys ahead of it may change freely. UserCode=257 is the
// start identity code, 1*256+1 from dispatch 1 and staff 1. Saving sends no frame to the radio.
TEST_F(UserInfoFileTest, SaveRightAfterStartWritesTheSevenKeysAfterTheBasicKeys) {
  const std::string path = PathOf("Train.ini");
  Save(path);
  const std::string text = ReadAll(path);
  const std::string userKeys = "Digital16=1\r\nUserCode=257\r\nUserName=\r\nUserInfo=\r\nJQ=1\r\nDH=1\r\nPH=1\r\nType=0\r\n";
  ASSERT_GE(text.size(), userKeys.size());
  EXPECT_EQ(text.substr(text.size() - userKeys.size()), userKeys);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "文件保存成功!");
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  // The mask keeps only the icon bits, so the button flags do not affect the check.
  EXPECT_EQ(host.messageBoxes()[0].flags & ui::mb::kIconMask, ui::mb::kIconInformation);
  EXPECT_TRUE(link.writes.empty());
}

// Texts go to the file as they stand, even the out-of-range dispatch 300 and the empty staff
// number. On load the identity code is formed again: 300<<8, with the empty staff counted as 0,
// gives 76800.
TEST_F(UserInfoFileTest, SaveAndLoadKeepTextsUnchanged) {
  const std::string path = PathOf("round.ini");
  page.Type(kIdOwnerNameEdit, "张三丰");
  page.Type(kIdOwnerInfoEdit, "北京局 K1 司机");
  page.SetText(kIdDispatchNumberEdit, "300");  // out of range is kept as it is
  page.SetText(kIdStaffNumberEdit, "");
  Save(path);

  // A fresh fixture, so nothing read back can be left over from the writing page.
  testing::ContainerFixture other;
  other.Open(path);
  EXPECT_EQ(other.user().GetText(kIdOwnerNameEdit), "张三丰");
  EXPECT_EQ(other.user().GetText(kIdOwnerInfoEdit), "北京局 K1 司机");
  EXPECT_EQ(other.user().GetText(kIdDispatchNumberEdit), "300");
  EXPECT_EQ(other.user().GetText(kIdStaffNumberEdit), "");
  EXPECT_EQ(other.user().GetText(kIdIdentityCodeEdit), std::to_string(300 << 8));
  EXPECT_EQ(other.BoxTexts(), std::vector<std::string>{"文件打开成功!"});
}

// Type is stored as 0 for handheld and as 1 for the other three types, so locomotive and
// conventional come back as section chief. The reader first checks the conventional radio, which
// proves that the load replaces that choice and leaves exactly one radio checked.
TEST_F(UserInfoFileTest, TypeKeepsOnlyHandheldOrNot) {
  struct Case {
    int saved;
    const char* typeValue;
    int loaded;
  };
  const Case cases[] = {
      {kIdHandheldRadio, "0", kIdHandheldRadio},
      {kIdLocomotiveRadio, "1", kIdSectionChiefRadio},
      {kIdSectionChiefRadio, "1", kIdSectionChiefRadio},
      {kIdConventionalRadio, "1", kIdSectionChiefRadio},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    const std::string path = PathOf("type" + std::to_string(c.saved) + ".ini");
    testing::ContainerFixture writer;
    writer.user().Click(c.saved);
    writer.Save(path);
    // The default "?" makes a missing Type key fail the comparison instead of reading as empty.
    EXPECT_EQ(IniProfile(path).ReadString(kTerminalSection, "Type", "?"), c.typeValue);

    testing::ContainerFixture reader;
    reader.user().Click(kIdConventionalRadio);
    reader.Open(path);
    EXPECT_TRUE(reader.user().IsChecked(c.loaded));
    int checked = 0;
    for (const int id : {kIdHandheldRadio, kIdLocomotiveRadio, kIdSectionChiefRadio, kIdConventionalRadio}) {
      checked += reader.user().IsChecked(id) ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
  }
}

// UserCode=999 in the file is not used. The code is formed from DH=2 and PH=3: 2*256+3 = 515.
TEST_F(UserInfoFileTest, LoadFormsTheIdentityCodeFromDispatchAndStaffNumber) {
  const std::string path = WriteIni("dh.ini", "[TelSet]\r\nUserCode=999\r\nDH=2\r\nPH=3\r\n");
  Open(path);
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "515");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"文件打开成功!"});
}

// Keys missing from the section reset the user fields instead of keeping the page's values: empty
// texts, code 0, authentication off and handheld. The owner texts typed beforehand make Open ask
// kReplaceEditsQuestion before the success box.
TEST_F(UserInfoFileTest, LoadWithoutUserKeysGivesTheDefaults) {
  page.Type(kIdOwnerNameEdit, "张三");
  page.Type(kIdOwnerInfoEdit, "信息");
  page.Click(kIdConventionalRadio);
  const std::string path = WriteIni("nouser.ini", "[TelSet]\r\nGroup=2\r\n");
  Open(path);
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "");
  EXPECT_EQ(page.GetText(kIdOwnerInfoEdit), "");
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "");
  EXPECT_EQ(page.GetText(kIdStaffNumberEdit), "");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "0");
  EXPECT_FALSE(page.IsChecked(kIdAuthenticationCheck));
  EXPECT_TRUE(page.IsChecked(kIdHandheldRadio));
  EXPECT_FALSE(page.IsChecked(kIdConventionalRadio));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kReplaceEditsQuestion, "文件打开成功!"}));
}

// A missing file changes nothing: the start code 257 and the checked authentication box stay.
// rfind(prefix, 0) == 0 is a starts-with test, since the rest of the text varies.
TEST_F(UserInfoFileTest, MissingFileIsReportedAndLoadsNothing) {
  Open(PathOf("absent.ini"));
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "257");
  EXPECT_TRUE(page.IsChecked(kIdAuthenticationCheck));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("文件打开失败!\n", 0), 0u) << BoxTexts()[0];
}

// Each case first sets the box to the opposite of the expected state, so the outcome must come
// from the load. Leading digits count, so "007x" checks the box, while "-1", "+1", "00" and plain
// text leave it unchecked. The same file name is rewritten for every case.
TEST_F(UserInfoFileTest, AuthenticationKeyIsCheckedForAnyNonZeroNumber) {
  struct Case {
    const char* value;
    bool checked;
  };
  const Case cases[] = {{"2", true},    {"1", true},   {"0", false}, {"abc", false},
                        {"", false},    {"-1", false}, {"+1", false}, {"007x", true},
                        {"00", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    page.SetCheck(kIdAuthenticationCheck, !c.checked);
    Open(WriteIni("jq.ini", std::string("[TelSet]\r\nJQ=") + c.value + "\r\n"));
    EXPECT_EQ(page.IsChecked(kIdAuthenticationCheck), c.checked);
  }
}

// "0", an empty value, non-numeric text and "-1" give handheld. "2", "3" and "10x" give section
// chief, and exactly one radio stays checked.
TEST_F(UserInfoFileTest, TypeNumberZeroIsHandheldAnyOtherSectionChief) {
  struct Case {
    const char* value;
    int radio;
  };
  const Case cases[] = {{"0", kIdHandheldRadio},      {"", kIdHandheldRadio},
                        {"abc", kIdHandheldRadio},    {"-1", kIdHandheldRadio},
                        {"2", kIdSectionChiefRadio},  {"3", kIdSectionChiefRadio},
                        {"10x", kIdSectionChiefRadio}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    page.Click(kIdConventionalRadio);
    Open(WriteIni("type.ini", std::string("[TelSet]\r\nType=") + c.value + "\r\n"));
    EXPECT_TRUE(page.IsChecked(c.radio));
    int checked = 0;
    for (const int id : {kIdHandheldRadio, kIdLocomotiveRadio, kIdSectionChiefRadio, kIdConventionalRadio}) {
      checked += page.IsChecked(id) ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
  }
}

// Loading moves the radio check without touching the key settings. After locomotive turned them
// off, Type=0 checks handheld but they stay off until handheld is clicked. Type=1 then leaves them
// on under section chief.
TEST_F(UserInfoFileTest, LoadingATypeLeavesTheKeySettingsAsTheyWere) {
  page.Click(kIdLocomotiveRadio);
  ASSERT_EQ(KeySettingsEnabledCount(), 0);
  Open(WriteIni("t0.ini", "[TelSet]\r\nType=0\r\n"));
  EXPECT_TRUE(page.IsChecked(kIdHandheldRadio));
  EXPECT_EQ(KeySettingsEnabledCount(), 0);
  page.Click(kIdHandheldRadio);
  EXPECT_EQ(KeySettingsEnabledCount(), static_cast<int>(user_info::kKeyCount) + 2);

  Open(WriteIni("t1.ini", "[TelSet]\r\nType=1\r\n"));
  EXPECT_TRUE(page.IsChecked(kIdSectionChiefRadio));
  EXPECT_EQ(KeySettingsEnabledCount(), static_cast<int>(user_info::kKeyCount) + 2);
}

// Loading bypasses the 19-byte typing limit: ten Chinese characters are 20 GBK bytes. The write
// button's check then refuses the write with a box naming the length.
TEST_F(UserInfoFileTest, LoadedTextsSkipTheTypingLimitsAndMeetTheChecksLater) {
  const std::string longName = "一二三四五六七八九十";  // 20 bytes
  Open(WriteIni("long.ini", "[TelSet]\r\nUserName=" + longName + "\r\nDH=1\r\nPH=1\r\n"));
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), longName);
  page.Click(kIdUserWriteButton);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_NE(BoxTexts().back().find("机主姓名：共 20 字节，应不超过 19 字节"), std::string::npos) << BoxTexts().back();
}

// A path inside a folder that does not exist makes the save fail. The result is one box that
// starts with the failure heading and names the path, with a non-information icon, and no file is
// left behind.
TEST_F(UserInfoFileTest, SaveFailureNamesTheFileInsteadOfSuccess) {
  const std::string path = PathOf("no_such_folder/Train.ini");
  Save(path);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const auto& box = host.messageBoxes()[0];
  EXPECT_EQ(box.text.rfind("文件保存失败!\n", 0), 0u) << box.text;
  EXPECT_NE(box.text.find(path), std::string::npos) << box.text;
  EXPECT_EQ(box.caption, "提示");
  EXPECT_NE(box.flags & ui::mb::kIconMask, ui::mb::kIconInformation);
  EXPECT_FALSE(fs::exists(path));
}

// A directory under the file's name fails to open as a file, so the typed name and code 257
// survive. The second box is the failure report with the path.
TEST_F(UserInfoFileTest, UnreadableFileIsReportedAndKeepsThePageValues) {
  page.Type(kIdOwnerNameEdit, "张三");
  const std::string path = PathOf("a_folder.ini");
  fs::create_directory(path);
  Open(path);
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "张三");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "257");
  ASSERT_EQ(host.messageBoxes().size(), 2u);  // the typed name is asked about first
  EXPECT_EQ(host.messageBoxes()[1].text.rfind("文件打开失败!\n", 0), 0u) << host.messageBoxes()[1].text;
  EXPECT_NE(host.messageBoxes()[1].text.find(path), std::string::npos);
}

}  // namespace
}  // namespace trainradio
