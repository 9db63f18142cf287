// The pages' writes with a backup taken before them, against the simulated radio.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "core/ini_profile.h"
#include "monitor/monitor_dialog.h"
#include "support/e2e_rig.h"
#include "terminal/basic_info_layout.h"
#include "terminal/basic_info_page.h"
#include "terminal/terminal_backup.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

// Runs the terminal pages' writes with backup-before-write turned on, against a simulated radio
// that has a non-default manual power, bit 0x20 of common byte 4 set and machine code 812345. Each
// test gets its own temporary directory, and backups go into its "backups" subdirectory. A traffic
// hook records the code byte of every request the radio receives, so a test can check which
// requests the backup adds ahead of a write. The tests also check the backup file's name, the
// status text, the saved frames and their INI values, what happens when the backup cannot be
// written, and how the monitor log shows the backup.
sim::RadioModel RadioWithExtras() {
  sim::RadioModel model;
  auto& s = model.MutableState();
  s.basic.manualPower = 0x40;
  s.basic.common[4] |= 0x20;  // single frequency
  s.production.machineCode = 812345;
  return model;
}

class TerminalBackupEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "terminal_backup_e2e.XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why it gets templ.data(); TearDown removes
    // the whole directory, backups included.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    rig_.state.backupBeforeWrite = true;
    // The backups subdirectory does not exist yet, so the backup step has to create it.
    rig_.state.backupDirectory = (dir_ / "backups").string();
    rig_.radio.SetTrafficLog([this](const sim::TrafficEvent& e) {
      std::lock_guard lock(requestsMutex_);
      // The hook runs on the radio's thread, so every use of requests_ takes requestsMutex_; only
      // request frames are kept, one code byte each.
      if (e.kind == sim::TrafficEvent::Kind::kRequest) requests_.push_back(e.bytes[frame::kOffsetCode]);
    });
    dialog_.Create(nullptr);
    dialog_.Show(true);
    rig_.Attach(dialog_);
  }
  void TearDown() override {
    // Clears the hook before the fixture's members are destroyed, because the callback captures
    // this.
    rig_.radio.SetTrafficLog({});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  BasicInfoPage& page() { return dialog_.basicPage(); }

  void ReadPage() {
    page().Click(kIdReadButton);
    // The read must finish and re-enable the write button before a test can edit and write.
    ASSERT_TRUE(rig_.WaitForStatus("数据读取成功"));
    ASSERT_TRUE(rig_.WaitFor([&] { return page().IsEnabled(kIdWriteButton); }));
  }
  // True once status part 2 begins with `text`.
  bool WaitForStatusStart(const std::string& text) {
    return rig_.WaitFor([&] { return rig_.status[kStatusOperation].rfind(text, 0) == 0; });
  }
  // Writes the page; the requests it sent.
  std::vector<std::uint8_t> WritePage(const std::string& endStatus = "数据设置成功") {
    {
      std::lock_guard lock(requestsMutex_);
      requests_.clear();
    }
    // Blanks the status so that text left over from the read cannot satisfy the wait.
    rig_.state.SetStatusText(kStatusOperation, "");
    // Queues the OK answer for the write's confirmation box.
    rig_.host.AnswerMessageBox(ui::kIdOk);
    page().Click(kIdWriteButton);
    EXPECT_TRUE(WaitForStatusStart(endStatus));
    // Waits for the chain to unlock the page before returning, so that every request it sent has
    // been logged.
    rig_.WaitFor([&] { return page().IsEnabled(kIdWriteButton); });
    std::lock_guard lock(requestsMutex_);
    return requests_;
  }
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error_code, a missing directory yields no entries instead of throwing, so Backups()
    // returns empty when no backup was ever taken.
    for (const auto& entry : fs::directory_iterator(dir_ / "backups", ec)) files.push_back(entry.path());
    // Sorted so indexes are stable and so ranges::set_difference can be used on two listings.
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir_;
  // Members are built in declaration order, and dialog_ reads rig_.state, so rig_ must stay
  // declared before dialog_.
  testing::E2eRig rig_{sim::PtyOptions{}, RadioWithExtras()};
  TerminalSettingsDialog dialog_{rig_.state};
  std::mutex requestsMutex_;
  std::vector<std::uint8_t> requests_;
};

TEST_F(TerminalBackupEndToEnd, TheRadioIsReadAndKeptBeforeTheFirstWrite) {
  ReadPage();
  const std::string radioFrequency = page().GetText(kChannelRowIds[2].send);
  const sim::RadioState before = rig_.radio.StateSnapshot();
  page().Type(kChannelRowIds[2].send, "4505250");
  page().SetPos(kIdManualPower, 10);
  page().SetCheck(kIdSingleFrequency, false);

  const std::vector<std::uint8_t> sent = WritePage();
  ASSERT_GE(sent.size(), 6u);
  // The write begins with five extra requests, one for each of the five frames the backup later
  // loads.
  EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 5),
            (std::vector<std::uint8_t>{0x99, 0x22, 0x16, 0x1E, 0x7A}));
  ASSERT_NE(rig_.radio.StateSnapshot(), before);

  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  // The name ends in the machine code padded to seven digits: 812345 becomes "0812345".
  EXPECT_NE(backups[0].filename().string().find("-0812345.ini"), std::string::npos) << backups[0];
  // The write's result names the backup.
  EXPECT_EQ(rig_.status[kStatusOperation], "数据设置成功，已备份: " + backups[0].filename().string());
  // The parameter file part holds what the radio held, not the edits.
  EXPECT_EQ(IniProfile(backups[0].string()).ReadString(kTerminalSection, "SendFrequency03", ""), radioFrequency);
  std::string error;
  const std::optional<backup::Backup> saved = backup::Load(backups[0].string(), TerminalBackupKind(), error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(saved->frames.size(), 5u);
  EXPECT_EQ(saved->header.machineCode, "0812345");

  // Opened into the pages and written, the backup puts the radio back as it was.
  ASSERT_TRUE(dialog_.OpenBackup(backups[0].string()));
  // It says what it held: the basic page's parts of the group and the version.
  EXPECT_NE(rig_.host.messageBoxes().back().text.find("其中有：信道组1频率、信道组1功能、公共参数、人工功率、版本"),
            std::string::npos)
      << rig_.host.messageBoxes().back().text;
  EXPECT_EQ(page().GetText(kChannelRowIds[2].send), radioFrequency);
  EXPECT_TRUE(page().IsChecked(kIdSingleFrequency));
  EXPECT_NE(page().GetPos(kIdManualPower), 10);
  WritePage();
  // Writing the restored pages returns the basic state to what it was, and that write takes a
  // second backup.
  EXPECT_EQ(rig_.radio.StateSnapshot().basic, before.basic);
  EXPECT_EQ(Backups().size(), 2u);
}

TEST_F(TerminalBackupEndToEnd, NothingIsWrittenWhenTheBackupCannotBeKept) {
  // A regular file named "blocked" means the backup directory below it can never be created.
  std::ofstream(dir_ / "blocked") << "x";
  rig_.state.backupDirectory = (dir_ / "blocked" / "backups").string();
  ReadPage();
  const sim::RadioState before = rig_.radio.StateSnapshot();
  page().Type(kChannelRowIds[2].send, "4505250");
  const std::size_t boxes = rig_.host.messageBoxes().size();
  const std::vector<std::uint8_t> sent = WritePage("操作失败");
  // Every request is one of the backup's reads, so no write frame was sent.
  for (const std::uint8_t code : sent) EXPECT_TRUE(code == 0x99 || code == 0x22 || code == 0x16 || code == 0x1E || code == 0x7A) << int(code);
  EXPECT_EQ(rig_.radio.StateSnapshot(), before);
  // At least two new boxes appear: the confirmation, then the backup failure.
  ASSERT_GT(rig_.host.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(rig_.host.messageBoxes().back().text.rfind(kBackupFailedText, 0), 0u) << rig_.host.messageBoxes().back().text;
}

TEST_F(TerminalBackupEndToEnd, WithoutTheSettingNothingMoreIsSent) {
  rig_.state.backupBeforeWrite = false;
  ReadPage();
  const std::vector<std::uint8_t> sent = WritePage();
  ASSERT_FALSE(sent.empty());
  // Without the setting, the write's first request is 0x22, with nothing sent ahead of it.
  EXPECT_EQ(sent.front(), 0x22);
  EXPECT_TRUE(Backups().empty());
}

TEST_F(TerminalBackupEndToEnd, UserPageWritesBackUpWhatTheyChange) {
  struct Case {
    const char* name;
    int button;
    const char* endStatus;
    std::vector<std::uint8_t> reads;
  };
  const Case cases[] = {
      {"identity", kIdUserWriteButton, "身份信息设置成功", {0x99, 0x22, 0x52}},
      {"dispatch", kIdWriteDispatchButton, "列调参数设置成功", {0x99, 0x72}},
      {"keys", kIdWriteKeysButton, "按键设置成功", {0x99, 0x76}},
  };
  UserInfoPage& user = dialog_.userPage();
  // Reads each of the three parts first, so that each write button sends the values the radio
  // already holds.
  for (const auto& [button, status] : {std::pair{kIdUserReadButton, "身份信息读取成功"},
                                       std::pair{kIdReadDispatchButton, "列调参数读取成功"},
                                       std::pair{kIdReadKeysButton, "按键设置读取成功"}}) {
    user.Click(button);
    ASSERT_TRUE(rig_.WaitForStatus(status));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(requestsMutex_);
      requests_.clear();
    }
    const std::vector<fs::path> before = Backups();
    user.Click(c.button);
    ASSERT_TRUE(WaitForStatusStart(c.endStatus));
    std::vector<fs::path> added;
    // Both listings are sorted, so the difference is exactly the files this write added.
    std::ranges::set_difference(Backups(), before, std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(rig_.status[kStatusOperation],
              std::string(c.endStatus) + "，已备份: " + added[0].filename().string());
    std::lock_guard lock(requestsMutex_);
    // More requests than reads means the write itself followed the backup's reads.
    ASSERT_GT(requests_.size(), c.reads.size());
    EXPECT_EQ(std::vector<std::uint8_t>(requests_.begin(), requests_.begin() + c.reads.size()), c.reads);
  }
}

TEST_F(TerminalBackupEndToEnd, TheMonitorShowsTheBackupsPathAsItIsOnDisk) {
  MonitorDialog monitor(rig_.state);
  monitor.Create(nullptr);
  ReadPage();
  WritePage();
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  // The monitor line holds the full backup path as Backups() lists it on disk.
  const std::string line = "\r\n备份: " + backups[0].string();
  EXPECT_NE(rig_.state.MonitorLogText.find(line), std::string::npos) << rig_.state.MonitorLogText;
  // Frames are still shown upper-cased.
  EXPECT_NE(rig_.state.MonitorLogText.find("96 05 80 99 00 01 8B"), std::string::npos);
}

}  // namespace
}  // namespace trainradio
