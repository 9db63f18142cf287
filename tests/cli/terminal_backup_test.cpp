// A terminal write against the simulated radio: the backup before it, the
// file's values over what the radio holds, the verify after it, the diff and
// the restore.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "core/ini_profile.h"
#include "exchange/program_state.h"
#include "sim/pty_endpoint.h"
#include "support/backup_text.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "terminal/terminal_backup.h"
#include "terminal/terminal_image.h"
#include "ui/headless_host.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;

// Before each test, a default simulated radio is read into file.ini, which the tests then write,
// diff or restore against other radios. The base SetUp runs first because the read uses the
// fixture's Cli and Path.
class TerminalBackupTest : public testing::CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    source_ = std::make_unique<sim::PtyRadio>();
    ASSERT_TRUE(source_->Start()) << source_->ErrorText();
    ASSERT_EQ(Cli(*source_, {"terminal", "read", "--out", Path("file.ini")}).status, 0);
  }

  std::unique_ptr<sim::PtyRadio> source_;
};

// A radio set up differently from the one the file was read from, in values
// the file holds and in values it does not.
sim::RadioModel OtherRadio() {
  // Differs from the default radio in channel 5 (index 4), manual power, a bit of common[4], the
  // key settings, the first dispatch entry and the machine code.
  sim::RadioModel model;
  auto& s = model.MutableState();
  s.basic.channels[4] = {0x011994, 0x011AAA, 0x80};
  s.basic.manualPower = 0x10;
  s.basic.common[4] |= 0x20;  // single frequency
  s.user.keys.longPressMs = 1234;
  s.user.keys.keys[3] = 0xC0;
  s.user.dispatch[0] = {7, 9, 2};
  // 812345 appears zero-padded to seven digits, as 0812345, in the backup's name and content.
  s.production.machineCode = 812345;
  return model;
}

TEST_F(TerminalBackupTest, WriteKeepsWhatTheFileDoesNotHoldAndBacksUpFirst) {
  sim::PtyRadio target(OtherRadio());
  ASSERT_TRUE(target.Start());
  const sim::RadioState before = target.StateSnapshot();
  const Run run = Cli(target, {"--yes", "terminal", "write", "--in", Path("file.ini")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("校验通过"), std::string::npos) << run.out;

  const sim::RadioState after = target.StateSnapshot();
  // Channel 5 comes from the file, while the manual power, the single-frequency bit and the keys
  // keep the target's own values.
  EXPECT_EQ(after.basic.channels[4], source_->StateSnapshot().basic.channels[4]);
  EXPECT_EQ(after.basic.manualPower, 0x10);
  EXPECT_EQ(after.basic.common[4] & 0x20, 0x20);
  EXPECT_EQ(after.user.keys, before.user.keys);

  // There is exactly one backup, named terminal-…-0812345.ini after the radio's code, and its path
  // is printed on stdout.
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  const std::string name = backups[0].filename().string();
  EXPECT_EQ(name.rfind("terminal-", 0), 0u) << name;
  EXPECT_NE(name.find("-0812345.ini"), std::string::npos) << name;
  EXPECT_NE(run.out.find(backups[0].string()), std::string::npos) << run.out;
  // An older tool opens the backup as a parameter file of the radio as it was.
  const IniProfile file(backups[0].string());
  // The backup holds the target's channel 5 as it was before the write, under the same TelSet key
  // the parameter file uses.
  EXPECT_EQ(file.ReadString("TelSet", "SendFrequency05", ""), "4505250");
  EXPECT_EQ(file.ReadString("TrainradioBackup", "MachineCode", ""), "0812345");
}

TEST_F(TerminalBackupTest, TheBackupRestoresTheRadioByteForByte) {
  sim::PtyRadio target(OtherRadio());
  ASSERT_TRUE(target.Start());
  const sim::RadioState before = target.StateSnapshot();
  ASSERT_EQ(Cli(target, {"--yes", "terminal", "write", "--in", Path("file.ini")}).status, 0);
  // The write must have changed something; otherwise the restore would prove nothing.
  ASSERT_NE(target.StateSnapshot(), before);
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);

  // Without --yes, the restore is declined with status 1.
  const Run declined = Cli(target, {"terminal", "restore", backups[0].string()});
  EXPECT_EQ(declined.status, 1);
  const Run run = Cli(target, {"--yes", "terminal", "restore", backups[0].string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("校验通过"), std::string::npos) << run.out;
  // The whole state must again equal the snapshot taken before the write.
  EXPECT_EQ(target.StateSnapshot(), before);
  // The restore was a write too: it kept what it replaced.
  EXPECT_EQ(Backups().size(), 2u);
}

TEST_F(TerminalBackupTest, VerifyNamesAValueTheRadioKeptOtherwise) {
  for (const bool verify : {true, false}) {
    SCOPED_TRACE(verify ? "verify" : "--no-verify");
    sim::PtyOptions options;
    // alterNextWrites makes the radio store one write differently from what was sent.
    options.faults.alterNextWrites = 1;
    sim::PtyRadio target(OtherRadio(), options);
    ASSERT_TRUE(target.Start());
    std::vector<std::string> args{"--yes", "terminal", "write", "--in", Path("file.ini")};
    // --no-verify is put before all other arguments. Without the verify the altered write goes
    // unnoticed, and the run exits 0.
    if (!verify) args.insert(args.begin(), "--no-verify");
    const Run run = Cli(target, args);
    if (!verify) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    // The default radio's first programmed channel is channel 1.
    const std::string sent = IniProfile(Path("file.ini")).ReadString("TelSet", "SendFrequency01", "");
    // The message names channel 1's send frequency with the file's value and what was read back,
    // and it names no other channel.
    EXPECT_NE(run.err.find("信道1 发射频率: 写入 " + sent + ", 读回 "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("信道2 "), std::string::npos) << run.err;
  }
}

TEST_F(TerminalBackupTest, DiffIsEqualAfterAWriteAndNamesWhatChangedSince) {
  sim::PtyRadio target(OtherRadio());
  ASSERT_TRUE(target.Start());
  // A write forms the identity code from "DH" and "PH", whatever "UserCode" says.
  ASSERT_TRUE(IniProfile(Path("file.ini")).WriteString("TelSet", "UserCode", "258").ok());
  // Before the write, the target's channel 5 differs from the file, so diff exits 1.
  const Run different = Cli(target, {"terminal", "diff", "--in", Path("file.ini")});
  EXPECT_EQ(different.status, 1);
  EXPECT_NE(different.err.find("信道5 发射频率: 文件 "), std::string::npos) << different.err;
  ASSERT_EQ(Cli(target, {"--yes", "terminal", "write", "--in", Path("file.ini")}).status, 0);
  // After the write, diff finds the radio equal to the file, the changed UserCode included.
  const Run equal = Cli(target, {"terminal", "diff", "--in", Path("file.ini")});
  EXPECT_EQ(equal.status, 0) << equal.err;
  EXPECT_NE(equal.out.find("电台与文件一致"), std::string::npos) << equal.out;

  // Changing index 1 directly in the model makes the next diff name channel 2 and show the radio's
  // value.
  target.WithModel([](sim::RadioModel& m) {
    m.MutableState().basic.channels[1].receive = 0x011AAA;
    return 0;
  });
  const Run changed = Cli(target, {"terminal", "diff", "--in", Path("file.ini")});
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.err.find("信道2 接收频率: 文件 "), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("电台 4522625"), std::string::npos) << changed.err;
}

// A backup of the basic page's write holds that page's parts only; the rest
// of its parameter file shows an empty page, not the radio.
TEST_F(TerminalBackupTest, DiffAgainstABackupComparesOnlyThePartsItHolds) {
  sim::PtyRadio target(OtherRadio());
  ASSERT_TRUE(target.Start());
  TerminalImage image;
  target.WithModel([&image](sim::RadioModel& m) {
    // The model answers five requests, and the image holds only what those answers carry.
    const std::pair<std::uint8_t, Bytes> reads[] = {
        {0x99, {0x00, 0x01}}, {0x22, {}}, {0x16, {0x00, 0x01}}, {0x1E, {0x00, 0x01}}, {0x7A, {0x00, 0x00}}};
    for (const auto& [code, payload] : reads) {
      for (const Bytes& answer : m.Handle(ShortFrame::Build(code, payload))) image.Take(answer);
    }
    return 0;
  });
  // A headless host, a fake link and a test session give SaveTerminalBackup the program state it
  // needs, with backups going into the kept folder.
  ui::HeadlessHost host;
  testing::FakeLink link;
  testing::TestSession session(host, link);
  ProgramState state(host, session);
  state.backupDirectory = Path("kept");
  const backup::Saved saved = SaveTerminalBackup(state, image);
  ASSERT_TRUE(saved.result.ok()) << saved.result.message;

  // Diffing against the fresh backup finds the radio unchanged.
  const Run same = Cli(target, {"terminal", "diff", "--in", saved.path});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("电台与文件一致"), std::string::npos) << same.out;

  target.WithModel([](sim::RadioModel& m) {
    m.MutableState().basic.channels[1].receive = 0x011AAA;
    m.MutableState().user.ownerName.fill(0);
    m.MutableState().user.ownerName[0] = 'X';
    return 0;
  });
  const Run changed = Cli(target, {"terminal", "diff", "--in", saved.path});
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.err.find("信道2 接收频率: 文件 "), std::string::npos) << changed.err;
  // The owner name is outside what the backup holds, so its change is not reported, while channel
  // 2's change is.
  EXPECT_EQ(changed.err.find("机主"), std::string::npos) << changed.err;

  testing::BackupText damaged = testing::BackupText::Read(saved.path);
  // Frame001 gets a second entry carrying Frame002's value. Diff refuses the repeated frame with
  // status 2.
  damaged.Repeat("Frame001", damaged.Value("Frame002"));
  damaged.Write(Path("damaged.ini"));
  const Run refused = Cli(target, {"terminal", "diff", "--in", Path("damaged.ini")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("又写了一次 Frame001"), std::string::npos) << refused.err;
}

TEST_F(TerminalBackupTest, NothingIsWrittenWithoutTheBackup) {
  // The backup folder cannot be made: a file stands where it would be.
  std::ofstream(Path("blocked")) << "x";
  // A plain file named blocked stands where the backup folder's parent would be, so the folder
  // cannot be created.
  std::ofstream(Path("trainradio.ini")) << "[Backup]\nDirectory=" << Path("blocked") << "/backups\n";
  sim::PtyRadio target(OtherRadio());
  ASSERT_TRUE(target.Start());
  const sim::RadioState before = target.StateSnapshot();
  const Run run = Cli(target, {"--yes", "terminal", "write", "--in", Path("file.ini")});
  // The write stops with status 2, and the radio's state is left as it was.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("备份失败"), std::string::npos) << run.err;
  EXPECT_EQ(target.StateSnapshot(), before);
}

TEST_F(TerminalBackupTest, RestoreRefusesWhatIsNotABackup) {
  sim::PtyRadio target;
  ASSERT_TRUE(target.Start());
  // The file is marked as a terminal backup, but its one frame cannot be read.
  std::ofstream(Path("broken.ini")) << "[TrainradioBackup]\nKind=terminal\nFrameCount=1\nFrame001=96XX\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {"parameter file", {"terminal", "restore", Path("file.ini")}, "不是终端参数备份"},
      {"damaged frame", {"terminal", "restore", Path("broken.ini")}, "Frame001 已损坏"},
      {"no file named", {"terminal", "restore"}, "needs a BACKUP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Run run = Cli(target, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // No case gets far enough to back anything up.
  EXPECT_TRUE(Backups().empty());
}

}  // namespace
}  // namespace trainradio::cli
