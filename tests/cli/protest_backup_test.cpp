// The production-test write against the simulated radio: the backup before
// it, the verify after it, the diff and the restore.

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
#include "sim/pty_endpoint.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;

// Before each test, read-all from a default simulated radio writes p.ini. Every test then writes
// that file to, or compares it with, a second radio whose values differ.
class ProtestBackupTest : public testing::CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_TRUE(source_.Start()) << source_.ErrorText();
    ASSERT_EQ(Cli(source_, {"protest", "read-all", "--out", Path("p.ini")}).status, 0);
  }
  // Hides the base helper so every call in these tests passes true as its third argument.
  Run Cli(const sim::PtyRadio& radio, std::vector<std::string> args) {
    return CliFixture::Cli(radio, std::move(args), true);
  }

  sim::PtyRadio source_;
};

// tuning[set][v] becomes 10 * set + v + 1, so set 2 value 3 holds 24. These values differ from
// those read into p.ini, which is what lets a write change them.
sim::RadioModel CalibratedRadio() {
  sim::RadioModel model;
  auto& s = model.MutableState();
  for (std::size_t set = 0; set < 6; ++set) {
    for (std::size_t v = 0; v < s.production.tuning[set].size(); ++v) {
      s.production.tuning[set][v] = static_cast<std::uint8_t>(10 * set + v + 1);
    }
  }
  s.production.band[0] = 0x011994;
  // Seven digits in the backup name, so 812345 appears there as 0812345.
  s.production.machineCode = 812345;
  return model;
}

// write-all must back the radio up first, then write and verify. The single backup is named
// protest-…-0812345.ini, uses the parameter file's own keys, and restoring it brings back the band
// and tuning the radio had before.
TEST_F(ProtestBackupTest, WriteAllIsBackedUpVerifiedAndUndoneByTheRestore) {
  sim::PtyRadio target(CalibratedRadio());
  ASSERT_TRUE(target.Start());
  const sim::ProductionInfo before = target.StateSnapshot().production;
  const Run write = Cli(target, {"protest", "write-all", "--in", Path("p.ini")});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_NE(write.out.find("校验通过"), std::string::npos) << write.out;
  // Proves the write changed something, so the later restore has real work to undo.
  ASSERT_NE(target.StateSnapshot().production.tuning, before.tuning);

  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  const std::string name = backups[0].filename().string();
  EXPECT_EQ(name.rfind("protest-", 0), 0u) << name;
  EXPECT_NE(name.find("-0812345.ini"), std::string::npos) << name;
  // An older tool opens it as the radio's parameter file.
  EXPECT_EQ(IniProfile(backups[0].string()).ReadString("ProTest", "功率控制A1", ""),
            std::to_string(before.tuning[sim::TuningSetIndex(0x11, 0x11)][0]));

  // --yes goes before the subcommand.
  const Run restore = Cli(target, {"--yes", "protest", "restore", backups[0].string()});
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_NE(restore.out.find("校验通过"), std::string::npos) << restore.out;
  const sim::ProductionInfo after = target.StateSnapshot().production;
  EXPECT_EQ(after.band, before.band);
  EXPECT_EQ(after.tuning, before.tuning);
}

// Before any write, the calibrated radio differs from p.ini and diff exits 1. After a write
// without verify, diff exits 0. Changing one byte on the radio afterwards makes diff exit 1 again
// and name the key with the file's value and the radio's value.
TEST_F(ProtestBackupTest, DiffIsEqualAfterAWriteAndNamesWhatChangedSince) {
  sim::PtyRadio target(CalibratedRadio());
  ASSERT_TRUE(target.Start());
  EXPECT_EQ(Cli(target, {"protest", "diff", "--in", Path("p.ini")}).status, 1);
  ASSERT_EQ(Cli(target, {"protest", "write-all", "--no-verify", "--in", Path("p.ini")}).status, 0);
  const Run equal = Cli(target, {"protest", "diff", "--in", Path("p.ini")});
  EXPECT_EQ(equal.status, 0) << equal.err;

  const std::string sent = IniProfile(Path("p.ini")).ReadString("ProTest", "灵敏度B2", "");
  target.WithModel([](sim::RadioModel& m) {
    auto& set = m.MutableState().production.tuning[sim::TuningSetIndex(0x22, 0x22)];
    // Adding 1 to a uint8_t value of 255 gives 0 after the cast, which still differs from the
    // file.
    set[1] = static_cast<std::uint8_t>(set[1] + 1);  // byte 7: sensitivity
    return 0;
  });
  const Run changed = Cli(target, {"protest", "diff", "--in", Path("p.ini")});
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.err.find("灵敏度B2: 文件 " + sent + ", 电台 "), std::string::npos) << changed.err;
}

}  // namespace
}  // namespace trainradio::cli
