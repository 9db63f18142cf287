// The production-test page's writes with the backup before them and the
// read-back after them, against the simulated radio.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "core/ini_profile.h"
#include "exchange/page_files.h"
#include "protest/protest_backup.h"
#include "protest/protest_commands.h"
#include "protest/protest_page.h"
#include "support/e2e_rig.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;
using protest::ProTestPage;

// Gives each of the six tuning sets distinct bytes, 0x20 + 16*set + index, and leaves index 2 at
// its default; for example, set 1 index 3 gets 0x20 + 16 + 3 = 0x33. Machine code 812345 shows
// zero-padded as 0812345 in the backup name.
sim::RadioModel Calibrated() {
  sim::RadioState s = sim::DefaultRadioState();
  for (std::size_t set = 0; set < 6; ++set) {
    for (std::size_t v = 0; v < s.production.tuning[set].size(); ++v) {
      if (v != 2) s.production.tuning[set][v] = static_cast<std::uint8_t>(0x20 + 16 * set + v);
    }
  }
  s.production.machineCode = 812345;
  return sim::RadioModel(s);
}

class ProtestBackupE2e : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, and the page keeps its backups in that folder's
  // backups subfolder; the traffic log records the command code of every request the radio
  // receives, guarded by requestsMutex, which Sent and ToMiddlePoint also take.
  explicit ProtestBackupE2e(sim::PtyOptions options = {}) : rig(options, Calibrated()) {
    std::string templ = (fs::temp_directory_path() / "protest_backup_e2e.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; if it fails, the test is marked failed but
    // construction goes on.
    if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    dir = templ;
    rig.state.backupDirectory = (dir / "backups").string();
    rig.radio.SetTrafficLog([this](const sim::TrafficEvent& e) {
      std::lock_guard lock(requestsMutex);
      if (e.kind == sim::TrafficEvent::Kind::kRequest) requests.push_back(e.bytes[frame::kOffsetCode]);
    });
    page.Create(nullptr);
    page.Show(true);
    rig.Attach(page);
  }
  // The traffic log is cleared first, so the callback that captures this is not called on a
  // fixture being destroyed; the folder is then removed, with errors ignored.
  ~ProtestBackupE2e() override {
    rig.radio.SetTrafficLog({});
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Clicks, then waits until the page is no longer busy, so the whole chain the button starts has
  // ended before the test looks.
  void Press(int button) {
    ASSERT_TRUE(page.Click(button));
    ASSERT_TRUE(rig.WaitFor([&] { return !page.busy(); }));
  }
  // Reads the band and moves the radio to the middle point, as a technician
  // does before tuning there.
  void ToMiddlePoint() {
    Press(protest::kIdReadBandButton);
    Press(protest::kIdMidSwitchButton);
    // Requests are cleared afterwards, so Sent() shows only what the action under test sends.
    std::lock_guard lock(requestsMutex);
    requests.clear();
  }
  std::vector<std::uint8_t> Sent() {
    std::lock_guard lock(requestsMutex);
    return requests;
  }
  // Returns the backup files in sorted order; a missing folder yields none, because the error goes
  // into ec instead of being thrown.
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "backups", ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir;
  testing::E2eRig rig;
  // page is built from rig.state, so it must be declared after rig; members are built in
  // declaration order.
  ProTestPage page{rig.state};
  std::mutex requestsMutex;
  std::vector<std::uint8_t> requests;
};

// With backup on, a set write first reads everything it keeps, saves it, and only then writes.
TEST_F(ProtestBackupE2e, ASetWriteKeepsTheWholeCalibrationFirstAndLeavesTheRadioAtThePagesPoint) {
  rig.state.backupBeforeWrite = true;
  ToMiddlePoint();
  const sim::RadioState before = rig.radio.StateSnapshot();
  page.SetText(protest::kParameterControls[0].edit, "77");
  Press(protest::kIdWriteBasicButton);

  const std::vector<std::uint8_t> sent = Sent();
  ASSERT_FALSE(sent.empty());
  // The write is the last request, so every backup read came before it.
  EXPECT_EQ(sent.back(), protest::code::kWriteBasic);
  // Machine, band, six switches and reads, then the switch back.
  EXPECT_EQ(sent.size(), 2u + 12u + 1u + 1u);
  const sim::RadioState after = rig.radio.StateSnapshot();
  EXPECT_EQ(after.production.bandSelector, before.production.bandSelector);
  EXPECT_EQ(after.production.operatingTransmit, before.production.operatingTransmit);
  // The band selector and the operating frequencies return to what they were, while the tuning
  // differs because the new value went in.
  EXPECT_NE(after.production.tuning, before.production.tuning);

  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  // The name carries the page prefix and the zero-padded machine code with the .ini suffix.
  EXPECT_NE(backups[0].filename().string().find("protest-"), std::string::npos);
  EXPECT_NE(backups[0].filename().string().find("-0812345.ini"), std::string::npos) << backups[0];
  std::string error;
  const std::optional<backup::Backup> saved = backup::Load(backups[0].string(), protest::ProtestBackupKind(), error);
  ASSERT_TRUE(saved) << error;
  // Eight frames: six sets, machine type and version, and band, as the open message below lists
  // them.
  EXPECT_EQ(saved->frames.size(), 8u);

  // Opened into the page and written whole, the backup puts the calibration back.
  ASSERT_TRUE(page.OpenBackup(backups[0].string()));
  EXPECT_EQ(rig.status[kStatusOperation], kBackupOpenedText);
  const std::string opened = rig.host.messageBoxes().back().text;
  EXPECT_NE(opened.find("参数组A1、参数组B1、参数组C1、参数组A2、参数组B2、参数组C2、机型和版本、频段"), std::string::npos)
      << opened;
  // Backup is turned off, so the full write that restores the calibration runs without a backup of
  // its own first.
  rig.state.backupBeforeWrite = false;
  ASSERT_TRUE(page.Click(protest::kIdWriteAllButton));
  ASSERT_TRUE(rig.WaitForMessageBox("全部数据改写成功!"));
  // After the full write the tuning equals the snapshot taken before the change.
  EXPECT_EQ(rig.radio.StateSnapshot().production.tuning, before.production.tuning);
}

// A spin step with backup and verify both on sends one write alone: no backup reads, no read-back
// and no file.
TEST_F(ProtestBackupE2e, AFineStepOfASpinGoesOutAlone) {
  rig.state.backupBeforeWrite = true;
  rig.state.verifyAfterWrite = true;
  ToMiddlePoint();
  ASSERT_TRUE(page.PressSpin(protest::kParameterControls[0].spin, 1));
  ASSERT_TRUE(rig.WaitFor([&] { return !page.busy(); }));
  EXPECT_EQ(Sent(), (std::vector<std::uint8_t>{protest::code::kWriteBasic}));
  EXPECT_TRUE(Backups().empty());
}

// A plain file named blocked stands where a folder must be created, so the backup cannot be saved.
TEST_F(ProtestBackupE2e, NothingIsWrittenWhenTheBackupCannotBeKept) {
  rig.state.backupBeforeWrite = true;
  std::ofstream(dir / "blocked") << "x";
  rig.state.backupDirectory = (dir / "blocked" / "backups").string();
  ToMiddlePoint();
  const sim::RadioState before = rig.radio.StateSnapshot();
  page.SetText(protest::kParameterControls[0].edit, "77");
  const std::size_t boxes = rig.host.messageBoxes().size();
  Press(protest::kIdWriteBandButton);
  const std::vector<std::uint8_t> sent = Sent();
  // No band write went out and the band is unchanged; rfind at position 0 checks that the newest
  // box starts with the backup-failed text.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), protest::code::kWriteBand), 0);
  EXPECT_EQ(rig.radio.StateSnapshot().production.band, before.production.band);
  ASSERT_GT(rig.host.messageBoxes().size(), boxes);
  EXPECT_EQ(rig.host.messageBoxes().back().text.rfind(kBackupFailedText, 0), 0u)
      << rig.host.messageBoxes().back().text;
}

// The same fixture, but the radio alters the next write it receives, so the read-back differs from
// what was sent.
class ProtestVerifyE2e : public ProtestBackupE2e {
 protected:
  static sim::PtyOptions Altering() {
    sim::PtyOptions options;
    options.faults.alterNextWrites = 1;
    return options;
  }
  ProtestVerifyE2e() : ProtestBackupE2e(Altering()) {}
};

TEST_F(ProtestVerifyE2e, AValueTheRadioKeptOtherwiseIsNamedAndTheRadioGoesBackToThePagesPoint) {
  rig.state.verifyAfterWrite = true;
  ToMiddlePoint();
  const sim::RadioState before = rig.radio.StateSnapshot();
  page.SetText(protest::kParameterControls[0].edit, "77");
  const std::size_t boxes = rig.host.messageBoxes().size();
  Press(protest::kIdWriteBasicButton);
  const std::vector<std::uint8_t> sent = Sent();
  // The write, then the band, the switch to the set's point, the set, and the switch back.
  EXPECT_EQ(sent, (std::vector<std::uint8_t>{protest::code::kWriteBasic, protest::code::kReadBand,
                                             protest::code::kSwitchBand, protest::code::kReadBasic,
                                             protest::code::kSwitchBand}));
  // Exactly one new box: the verify report, naming the value 77 that was written and the value
  // read back.
  ASSERT_EQ(rig.host.messageBoxes().size(), boxes + 1);
  EXPECT_EQ(rig.host.messageBoxes().back().caption, protest::kProtestVerifyCaption);
  EXPECT_NE(rig.host.messageBoxes().back().text.find(": 写入 77, 读回 "), std::string::npos)
      << rig.host.messageBoxes().back().text;
  // The final switch returns the radio to the page's point.
  EXPECT_EQ(rig.radio.StateSnapshot().production.bandSelector, before.production.bandSelector);
}

}  // namespace
}  // namespace trainradio
