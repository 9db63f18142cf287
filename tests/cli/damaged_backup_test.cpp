// Restores of damaged backups against the simulated radio: a backup whose
// frames do not match its check value, its part list or its kind is refused
// before the radio is even opened; an old backup without a check value is
// restored only when its frames are consistent with its kind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "cli/cli_fixture.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "support/backup_text.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using testing::BackupText;

// Frame codes that FrameWithCode looks up: the channel-frequency and channel-function frames of a
// terminal backup, and the set answer of a production-test backup, as the cases below use them.
constexpr std::uint8_t kFrequencies = 0x17, kFunctions = 0x1F;
constexpr std::uint8_t kSetAnswer = 0x94;
// Byte positions within a frame for SetFrameByte. The cases show that changing them alters the
// channel group number and the set's point code.
constexpr std::size_t kOffsetGroup = 5, kOffsetBandPoint = 15;

// A radio unlike the simulator's default, whose backup a write keeps.
sim::RadioModel TerminalRadio() {
  // Differs from the default radio in one channel, the manual power and the long-press time. The
  // restore test checks these three afterwards.
  sim::RadioModel model;
  auto& s = model.MutableState();
  s.basic.channels[4] = {0x011994, 0x011AAA, 0x80};
  s.basic.manualPower = 0x10;
  s.user.keys.longPressMs = 1234;
  return model;
}

// Holds the same production values as the command-line test's ChangedRadio: tuning bytes
// 10*set+v+1 (set 1 value 0 is 11) and the first band value.
sim::RadioModel CalibratedRadio() {
  sim::RadioModel model;
  auto& s = model.MutableState();
  for (std::size_t set = 0; set < 6; ++set) {  // A1 to C2; the radio's scratch set stays
    for (std::size_t v = 0; v < s.production.tuning[set].size(); ++v) {
      s.production.tuning[set][v] = static_cast<std::uint8_t>(10 * set + v + 1);
    }
  }
  s.production.band[0] = 0x011994;
  return model;
}

enum class Kind { kTerminal, kProtest };

struct DamageCase {
  const char* name;
  Kind kind;
  // Applied to a parsed copy of the kept backup before it is written to case.ini.
  std::function<void(BackupText&)> damage;
  const char* reason;  // "" for a backup that is restored
};
// Lets gtest print a failing case by its name and kind instead of as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name << (c.kind == Kind::kTerminal ? " (terminal)" : " (protest)");
}

// One backup of each kind, taken once by the command line's own writes; each
// case restores a damaged copy to a radio of the simulator's defaults.
class DamagedBackupTest : public testing::CliFixture, public ::testing::WithParamInterface<DamageCase> {
 protected:
  // Runs once for the suite in a per-process folder, so both writes put their backups under its
  // "backups". The variable is cleared afterwards, and each test's fixture sets its own.
  static void SetUpTestSuite() {
    suiteDir_ = fs::temp_directory_path() / ("trainradio-damaged-" + std::to_string(::getpid()));
    fs::remove_all(suiteDir_);
    fs::create_directories(suiteDir_);
    ::setenv("TRAINRADIO_CONFIG_DIR", suiteDir_.c_str(), 1);
    std::ofstream(suiteDir_ / "pw") << "4quart\n";
    terminalBackup_ =
        TakeBackup({"terminal", "read", "--out"}, {"--yes", "terminal", "write", "--in"}, TerminalRadio());
    protestBackup_ = TakeBackup({"--password-file", (suiteDir_ / "pw").string(), "protest", "read-all", "--out"},
                                {"--password-file", (suiteDir_ / "pw").string(), "protest", "write-all", "--in"},
                                CalibratedRadio());
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
  }
  static void TearDownTestSuite() { fs::remove_all(suiteDir_); }

  // Reads a default radio into a file, writes the file to `target`'s radio and
  // keeps the one backup that write took.
  static std::string TakeBackup(std::vector<std::string> read, std::vector<std::string> write, sim::RadioModel target) {
    // The source is a default radio. Its values are written over `target`, and that write saves
    // target's earlier state as the backup kept here.
    sim::PtyRadio source;
    sim::PtyRadio radio(std::move(target));
    // Any failure returns an empty path, which each test then reports as no backup taken.
    if (!source.Start() || !radio.Start()) return {};
    const std::string file = (suiteDir_ / "values.ini").string();
    read.insert(read.begin(), {"--port", source.SlavePath()});
    read.push_back(file);
    write.insert(write.begin(), {"--port", radio.SlavePath()});
    write.push_back(file);
    if (testing::RunCliCaptured(read).status != 0 || testing::RunCliCaptured(write).status != 0) return {};
    // Moves the first backup found out of "backups" and returns at once, so the second call finds
    // only the backup its own write made.
    for (const auto& entry : fs::directory_iterator(suiteDir_ / "backups")) {
      const fs::path kept = suiteDir_ / entry.path().filename();
      fs::rename(entry.path(), kept);
      return kept.string();
    }
    return {};
  }

  // Static because the two backups are taken once and shared read-only by every case.
  static fs::path suiteDir_;
  static std::string terminalBackup_;
  static std::string protestBackup_;
};

fs::path DamagedBackupTest::suiteDir_;
std::string DamagedBackupTest::terminalBackup_;
std::string DamagedBackupTest::protestBackup_;

TEST_P(DamagedBackupTest, IsRefusedBeforeAnythingIsSentOrRestoredWhenItCanBeTrusted) {
  const DamageCase& c = GetParam();
  const bool terminal = c.kind == Kind::kTerminal;
  // Each case reads the kept original afresh, so one case's damage never reaches another.
  const std::string& original = terminal ? terminalBackup_ : protestBackup_;
  ASSERT_FALSE(original.empty()) << "the suite's write took no backup";
  BackupText text = BackupText::Read(original);
  c.damage(text);
  text.Write(Path("case.ini"));

  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start());
  const sim::RadioState before = radio.StateSnapshot();
  // Production-test restores pass the password file; terminal restores do not.
  const Run run = Cli(radio, {"--yes", terminal ? "terminal" : "protest", "restore", Path("case.ini")}, !terminal);
  // A non-empty reason means the restore must be refused with the file named and the reason given.
  if (*c.reason != '\0') {
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find(Path("case.ini") + ":"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent to the radio"), std::string::npos) << run.err;
    EXPECT_EQ(radio.StateSnapshot(), before);
    // Backups() looks in this test's own settings folder, not in the suite's folder.
    EXPECT_TRUE(Backups().empty());  // not even read
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the old-format cases have an empty reason, and they carry no check value, so the
  // unchecked warning must be printed.
  EXPECT_NE(run.err.find(backup::kUncheckedText), std::string::npos) << run.err;
  const sim::RadioState after = radio.StateSnapshot();
  // The restored values come from TerminalRadio or CalibratedRadio, which a default radio would
  // not hold by chance.
  if (terminal) {
    EXPECT_NE(run.out.find("已恢复: 信道组1频率、信道组1功能、公共参数、身份信息、列调信道1、按键设置、人工功率"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(after.basic.channels[4], TerminalRadio().State().basic.channels[4]);
    EXPECT_EQ(after.basic.manualPower, 0x10);
    EXPECT_EQ(after.user.keys.longPressMs, 1234);
  } else {
    EXPECT_NE(run.out.find("已恢复: 参数组A1、参数组B1、参数组C1、参数组A2、参数组B2、参数组C2、频段"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(after.production.tuning, CalibratedRadio().State().production.tuning);
    EXPECT_EQ(after.production.band, CalibratedRadio().State().production.band);
  }
}

// Frame 1 of a terminal backup holds channel group 1's frequencies, frame 2
// its functions; frames 1 and 2 of a production-test backup hold sets A1 and B1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBackupTest,
    ::testing::Values(
        DamageCase{"FrameRemoved", Kind::kTerminal,
                   [](BackupText& b) { b.DropFrame(b.FrameWithCode(kFrequencies)); }, "Check 校验值与备份的帧不符"},
        DamageCase{"DuplicatedLine", Kind::kTerminal, [](BackupText& b) { b.Repeat("Frame002", b.Value("Frame001")); },
                   "又写了一次 Frame002"},
        DamageCase{"BadCheck", Kind::kTerminal, [](BackupText& b) { b.Set("Check", std::string(64, 'a')); },
                   "Check 校验值与备份的帧不符"},
        DamageCase{"MissingParts", Kind::kTerminal, [](BackupText& b) { b.Remove("Parts"); }, "缺少 Parts 键"},
        DamageCase{"GroupMovedCheckRecomputed", Kind::kTerminal,
                   [](BackupText& b) {
                     // Moves the frequency frame to group 2 and recomputes Check. The check then
                     // passes, and the refusal comes from a group 2 frequency frame having no
                     // matching function frame.
                     b.SetFrameByte(b.FrameWithCode(kFrequencies), kOffsetGroup, 2);
                     b.RecomputeCheck();
                   },
                   "有 信道组2频率 而缺少 信道组2功能"},
        DamageCase{"OldFormatGood", Kind::kTerminal, [](BackupText& b) { b.MakeOld(); }, ""},
        DamageCase{"OldFormatFrameRemoved", Kind::kTerminal,
                   [](BackupText& b) {
                     // The old format has no check value, so the missing frequency frame is found
                     // only through the frames' consistency.
                     b.MakeOld();
                     b.DropFrame(b.FrameWithCode(kFrequencies));
                   },
                   "有 信道组1功能 而缺少 信道组1频率"},
        DamageCase{"OldFormatBadGroup", Kind::kTerminal,
                   [](BackupText& b) {
                     // Both frames of the group get the same number, so they still pair up and
                     // only the invalid group number can cause the refusal.
                     b.MakeOld();
                     b.SetFrameByte(b.FrameWithCode(kFrequencies), kOffsetGroup, 9);
                     b.SetFrameByte(b.FrameWithCode(kFunctions), kOffsetGroup, 9);
                   },
                   "的信道组号 9 无效"},
        DamageCase{"DuplicatedLine", Kind::kProtest, [](BackupText& b) { b.Repeat("Frame002", b.Value("Frame001")); },
                   "又写了一次 Frame002"},
        DamageCase{"SetDropped", Kind::kProtest, [](BackupText& b) { b.DropFrame(2); }, "Check 校验值与备份的帧不符"},
        DamageCase{"SetCopiedOverAnother", Kind::kProtest, [](BackupText& b) { b.SetFrame(2, b.Frame(1)); },
                   "Check 校验值与备份的帧不符"},
        DamageCase{"BadPointCodeCheckRecomputed", Kind::kProtest,
                   [](BackupText& b) {
                     // Check is recomputed after the point code changes, so the refusal comes from
                     // the set lookup, which names the frame.
                     b.SetFrameByte(b.FrameWithCode(kSetAnswer), kOffsetBandPoint, 0x44);
                     b.RecomputeCheck();
                   },
                   "Frame001 是参数组(功率代码11 频点代码44)：没有这样的参数组"},
        DamageCase{"BadCheck", Kind::kProtest, [](BackupText& b) { b.Set("Check", std::string(64, 'a')); },
                   "Check 校验值与备份的帧不符"},
        DamageCase{"MissingParts", Kind::kProtest, [](BackupText& b) { b.Remove("Parts"); }, "缺少 Parts 键"},
        DamageCase{"OldFormatGood", Kind::kProtest, [](BackupText& b) { b.MakeOld(); }, ""},
        DamageCase{"OldFormatSetDropped", Kind::kProtest,
                   [](BackupText& b) {
                     // With no check value, dropping frame 2 (set B1, per the note above) leaves
                     // the kind's list of sets incomplete.
                     b.MakeOld();
                     b.DropFrame(2);
                   },
                   "缺少 参数组B1"},
        DamageCase{"OldFormatSetCopiedOverAnother", Kind::kProtest,
                   [](BackupText& b) {
                     // Frame 2 becomes a copy of frame 1, so two frames claim the same set.
                     b.MakeOld();
                     b.SetFrame(2, b.Frame(1));
                   },
                   "Frame002 与 Frame001 是同一部分（参数组A1）"},
        DamageCase{"OldFormatBadPointCode", Kind::kProtest,
                   [](BackupText& b) {
                     b.MakeOld();
                     // Point code zero in frame 1 matches no set.
                     b.SetFrameByte(1, kOffsetBandPoint, 0x00);
                   },
                   "没有这样的参数组"}),
    [](const auto& p) {
      // Test names join the kind and the case name, because several case names occur for both
      // kinds and gtest needs unique names.
      return std::string(p.param.kind == Kind::kTerminal ? "Terminal" : "Protest") + p.param.name;
    });

}  // namespace
}  // namespace trainradio::cli
