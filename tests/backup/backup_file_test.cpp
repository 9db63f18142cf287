/*
 * Tests backup files. Save writes the given parameter section plus a backup section that holds the
 * radio frames as hex, a readable Parts list and a SHA-256 Check over the frame texts. Load reads
 * the file back against a BackupKind and refuses anything it cannot trust, and its error names the
 * file and the reason. The checks are driven by a small kind defined here from ImageCodec
 * callbacks and a Problems rule. Other tests cover clean-up after a killed SaveNew, folder modes,
 * generated file names, Prune's retention and the hex helpers.
 */
#include "backup/backup_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "core/file_replace.h"
#include "core/temp_files.h"
#include "support/backup_text.h"

namespace trainradio::backup {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder named by the process id and the test name, with a backups subfolder. The
// folder is cleared before and after the test, so reruns start empty.
class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trainradio-backup-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    ASSERT_TRUE(EnsureDirectory((dir_ / "backups").string()).ok());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / "backups" / name).string(); }
  // Returns the bare file names in the backups folder, ordered by std::set, so tests can compare
  // the exact contents.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "backups")) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// A kind of backup for these tests: common parameters (0x23, which every
// backup holds), manual power (0x7B) and groups (0x17, group in byte 5, 1 to 8).
std::optional<std::uint8_t> AnswerOf(std::uint8_t code) {
  // The three answer codes map to themselves. 0x20, a write request, also maps to 0x23, so a frame
  // with that code still gets a part; the WriteRequestAsAFrame case expects Load to refuse such a
  // frame anyway. Any other code gives nullopt.
  if (code == 0x23 || code == 0x7B || code == 0x17) return code;
  if (code == 0x20) return 0x23;  // a write request of the common parameters
  return std::nullopt;
}
// For example, 0x23 gives 0x20, which AnswerOf maps back to 0x23. The subtraction wraps for
// answers below 3.
std::optional<std::uint8_t> WriteOf(std::uint8_t answer) { return static_cast<std::uint8_t>(answer - 3); }
// Only group frames carry an index. Sample's group frame is named with index 2, and
// KindsOwnRuleBroken sets byte 5 of frame 3 to 9 to leave the range 1 to 8.
int IndexOf(std::uint8_t answer, ByteView frame) { return answer == 0x17 ? frame[5] : 0; }
std::vector<ImageField> NoFields(const ImagePart&, ByteView) { return {}; }
// These names must match Sample's parts exactly, because Load compares the names it derives with
// the Parts list.
std::string NameOf(const ImagePart& part) {
  if (part.code == 0x17) return "信道组" + std::to_string(part.index) + "频率";
  return part.code == 0x23 ? "公共参数" : "人工功率";
}
// The kind's own rule: every group index must lie between 1 and 8, and at least one 0x23 frame
// must be present. Load's error carries these messages through, as in KindsOwnRuleBroken and
// OldFormatPartMissing.
std::vector<std::string> Problems(const std::vector<FramePart>& parts) {
  std::vector<std::string> problems;
  bool common = false;
  for (const FramePart& p : parts) {
    common = common || p.part.code == 0x23;
    if (p.part.code == 0x17 && (p.part.index < 1 || p.part.index > 8)) problems.push_back(FrameKey(p.number) + " 组号无效");
  }
  if (!common) problems.push_back("缺少 公共参数");
  return problems;
}
// Aggregate initialisation is positional, so the callbacks must follow the order of the ImageCodec
// fields.
const ImageCodec kCodec{AnswerOf, WriteOf, IndexOf, NoFields, NameOf};
// Both kinds share one codec and one rule and differ only in id and display name, which lets a
// test load a terminal backup as the wrong kind.
const BackupKind kTerminal{"terminal", "终端参数", &kCodec, Problems};
const BackupKind kProtest{"protest", "生产测试", &kCodec, Problems};

// A terminal backup with one frame of each part. parts lists the names NameOf gives those frames,
// in frame order.
Backup Sample() {
  Backup b;
  b.header = {"terminal", "2026-12-15 19:36:00", "0810001", "/dev/ttyUSB0", "V1.2"};
  b.frames = {ShortFrame::Build(0x23, Bytes{0x00, 0x01, 0x3C}), ShortFrame::Build(0x7B, Bytes{0x00, 0x00, 0x80}),
              ShortFrame::Build(0x17, Bytes{0x00, 0x02, 0x01})};
  b.parts = {"公共参数", "人工功率", "信道组2频率"};
  return b;
}

// Save must keep the given parameter section, join the part names into one Parts value and store a
// Check equal to CheckValue over the three frame texts. Load must return the same frames, parts
// and header with checked set, and no .partial file may remain.
TEST_F(BackupFileTest, SavedBackupKeepsTheParameterFileAndLoadsBackChecked) {
  const std::string path = Path("terminal-a.ini");
  ASSERT_TRUE(Save(path, {{}, "TelSet", {{"ChannelGroup", "1"}, {"UserName", "张三"}}}, Sample()).ok());
  // What an older tool reads is there as it always was.
  EXPECT_EQ(IniProfile(path).ReadString("TelSet", "UserName", ""), "张三");
  // The parts in a list a person reads, the check value over the frame texts.
  EXPECT_EQ(IniProfile(path).ReadString(kSection, "Parts", ""), "公共参数、人工功率、信道组2频率");
  const testing::BackupText text = testing::BackupText::Read(path);
  EXPECT_EQ(text.Value("Check"), CheckValue({text.Value("Frame001"), text.Value("Frame002"), text.Value("Frame003")}));
  std::string error;
  const std::optional<Backup> loaded = Load(path, kTerminal, error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->frames, Sample().frames);
  EXPECT_EQ(loaded->parts, Sample().parts);
  EXPECT_TRUE(loaded->checked);
  EXPECT_EQ(loaded->header.machineCode, "0810001");
  EXPECT_FALSE(fs::exists(path + ".partial"));
}

// Each text is hashed with a line feed after it, so {"ab","c"} hashes "ab\nc\n" while {"abc"}
// hashes "abc\n".
TEST(BackupCheckTest, TheCheckValueIsTheSha256OfTheFrameTextsEachEndedByALineFeed) {
  // printf 'abc\n' | sha256sum
  EXPECT_EQ(CheckValue({"abc"}), "edeaaff3f1774ad2888673770c6d64097e391bc362d7d6fb34982ddf0efd18cb");
  // Where one frame ends counts: "ab" then "c" is another backup.
  EXPECT_NE(CheckValue({"ab", "c"}), CheckValue({"abc"}));
}

// One way to spoil a good backup. damage edits the text in memory before it is written out as
// case.ini.
struct DamageCase {
  const char* name;
  std::function<void(testing::BackupText&)> damage;
  const char* reason;  // "" for a backup that still loads
};
// gtest uses this overload to print a parameter by its name rather than by its raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class BackupDamageTest : public BackupFileTest, public ::testing::WithParamInterface<DamageCase> {};

// Every case starts from a new good save. If reason is empty, the file must still load, with
// checked false and Sample's parts. Otherwise Load must fail with an error that starts with the
// path and a colon and contains the reason.
TEST_P(BackupDamageTest, LoadRefusesFramesItCannotTrustAndNamesTheFileAndWhy) {
  ASSERT_TRUE(Save(Path("good.ini"), {{}, "TelSet", {{"ChannelGroup", "1"}}}, Sample()).ok());
  testing::BackupText text = testing::BackupText::Read(Path("good.ini"));
  GetParam().damage(text);
  text.Write(Path("case.ini"));
  std::string error;
  const std::optional<Backup> loaded = Load(Path("case.ini"), kTerminal, error);
  if (*GetParam().reason == '\0') {
    ASSERT_TRUE(loaded) << error;
    EXPECT_FALSE(loaded->checked);
    EXPECT_EQ(loaded->parts, Sample().parts);
    return;
  }
  EXPECT_FALSE(loaded);
  // rfind starting at position 0 can only match at the start, so this tests a prefix.
  EXPECT_EQ(error.rfind(Path("case.ini") + ":", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

using Text = testing::BackupText;
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupDamageTest,
    ::testing::Values(
        DamageCase{"DamagedFrame", [](Text& b) { b.Set("Frame002", "96050000"); }, "Frame002 已损坏"},
        DamageCase{"OddHex", [](Text& b) { b.Set("Frame001", "960"); }, "Frame001 已损坏"},
        DamageCase{"NoFrames", [](Text& b) { b.Set("FrameCount", "0"); }, "没有电台数据"},
        DamageCase{"CountBeyondTheFrames", [](Text& b) { b.Set("FrameCount", "4"); }, "Frame004 缺失"},
        DamageCase{"FrameBeyondTheCount", [](Text& b) { b.Set("FrameCount", "2"); },
                   "Frame003 不在 FrameCount=2 所说的 Frame001 至 Frame002 之中"},
        DamageCase{"FrameRemovedCountAdjusted", [](Text& b) { b.DropFrame(2); }, "Check 校验值与备份的帧不符"},
        DamageCase{"FrameChangedCheckMadeGood", [](Text& b) { b.SetFrameByte(2, 6, 0x00); },
                   "Check 校验值与备份的帧不符"},
        DamageCase{"DuplicatedLine", [](Text& b) { b.Repeat("Frame002", b.Value("Frame001")); },
                   "又写了一次 Frame002"},
        DamageCase{"DuplicatedCheckLine", [](Text& b) { b.Repeat("Check", b.Value("Check")); }, "又写了一次 check"},
        DamageCase{"BadCheck", [](Text& b) { b.Set("Check", std::string(64, '0')); }, "Check 校验值与备份的帧不符"},
        DamageCase{"MissingParts", [](Text& b) { b.Remove("Parts"); }, "缺少 Parts 键"},
        DamageCase{"MissingCheck", [](Text& b) { b.Remove("Check"); }, "缺少 Check 键"},
        DamageCase{"PartsOfAnotherBackup",
                   [](Text& b) {
                     // Dropping frame 2 and recomputing Check gives a file whose hash is right, so
                     // only the comparison with Parts can catch it.
                     b.DropFrame(2);
                     b.RecomputeCheck();
                   },
                   "Parts 所列的部分"},
        DamageCase{"FrameCopiedOverAnother",
                   [](Text& b) {
                     // Frame 2 becomes a copy of frame 1 under a valid Check, so two frames give
                     // the 0x23 part.
                     b.SetFrame(2, b.Frame(1));
                     b.RecomputeCheck();
                   },
                   "Frame002 与 Frame001 是同一部分（公共参数）"},
        DamageCase{"WriteRequestAsAFrame", [](Text& b) { b.SetFrameByte(1, 3, 0x20); }, "Frame001 不是终端参数备份的应答"},
        DamageCase{"KindsOwnRuleBroken", [](Text& b) { b.SetFrameByte(3, 5, 0x09); }, "Frame003 组号无效"},
        DamageCase{"OldFormatConsistent", [](Text& b) { b.MakeOld(); }, ""},
        DamageCase{"OldFormatPartMissing",
                   [](Text& b) {
                     // Losing frame 1, the only 0x23 frame, is caught by the kind's Problems rule.
                     b.MakeOld();
                     b.DropFrame(1);
                   },
                   "缺少 公共参数"}),
    [](const auto& p) { return std::string(p.param.name); });

// A file saved as terminal fails as the other kind even though its frames decode. For a missing
// file, the error names that file.
TEST_F(BackupFileTest, LoadRefusesAnotherKindOrAFileItCannotRead) {
  ASSERT_TRUE(Save(Path("good.ini"), {{}, "TelSet", {{"ChannelGroup", "1"}}}, Sample()).ok());
  std::string error;
  EXPECT_FALSE(Load(Path("good.ini"), kProtest, error));
  EXPECT_NE(error.find("不是生产测试备份"), std::string::npos) << error;
  EXPECT_FALSE(Load(Path("missing.ini"), kTerminal, error));
  EXPECT_NE(error.find("missing.ini"), std::string::npos) << error;
}

// A 64-byte RLIMIT_FSIZE makes the write fail partway. Ignoring SIGXFSZ turns that into a write
// error instead of ending the process. Both are restored before the checks, so a failed
// expectation cannot leave them set for later tests. The folder must end up empty, without even a
// temporary file.
TEST_F(BackupFileTest, AFailedSaveLeavesNoFile) {
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProfileResult result = Save(Path("big.ini"), {{}, "TelSet", {{"ChannelGroup", "1"}}}, Sample());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(fs::is_empty(dir_ / "backups"));
}

// A save killed once its file is complete leaves a temporary file, and an
// older version's save a "*.ini.partial"; the next save removes both once
// nobody writes them any more, and only those.
TEST_F(BackupFileTest, WhatAKilledSaveLeftIsGoneAfterTheNextSave) {
  const std::string folder = (dir_ / "backups").string();
  const Place place{folder, 0};
  const auto fileSection = [] { return FileSection{{}, "TelSet", {{"ChannelGroup", "1"}}}; };
  // The child installs a seam that sends SIGKILL from inside SaveNew. The parent then sees a death
  // by signal and exactly one leftover file, a .trainradio-tmp. temporary.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileReplaceSeams seams;
    seams.named = [] {
      raise(SIGKILL);
      return 0;
    };
    SetFileReplaceSeamsForTest(seams);
    SaveNew(place, Sample(), 810001, fileSection);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(Entries().size(), 1u) << "the killed save's file";
  EXPECT_NE(Entries().begin()->find(".trainradio-tmp."), std::string::npos) << *Entries().begin();

  // Three leftovers: an old .partial with a backup's name pattern, a recent one with the same
  // pattern, and an old one with an unrelated name.
  const std::string oldPartial = "terminal-20260101-000000-0810001.ini.partial";
  const std::string freshPartial = "protest-20260101-000001-0810001.ini.partial";
  const std::string notOurs = "notes.ini.partial";
  for (const std::string& name : {oldPartial, freshPartial, notOurs}) std::ofstream(Path(name)) << "[TelSet]\r\n";
  // Only these two are dated earlier than kAbandonedAfter plus a minute. The recent .partial keeps
  // the current time, so it still counts as being written.
  for (const std::string& name : {oldPartial, notOurs}) {
    fs::last_write_time(Path(name), fs::file_time_type::clock::now() - kAbandonedAfter - std::chrono::minutes(1));
  }

  const Saved saved = SaveNew(place, Sample(), 810001, fileSection);
  ASSERT_TRUE(saved.result.ok()) << saved.result.message;
  const std::string name = fs::path(saved.path).filename().string();
  // Only the new backup, the recent .partial and the unrelated .partial remain, so both the
  // temporary file and the old matching .partial were removed.
  EXPECT_EQ(Entries(), (std::set<std::string>{name, freshPartial, notOurs}));
  std::string error;
  EXPECT_TRUE(Load(saved.path, kTerminal, error)) << error;
}

struct FolderCase {
  const char* name;
  const char* folder;   // under the test's folder; made by the save unless `existing`
  int existing;         // the mode of a folder already there, 0 for none
  int expected;         // the folder's mode afterwards
  const char* created;  // a parent the save makes too, "" for none
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name << " (" << c.folder << ", existing " << std::oct << c.existing << ")";
}

class BackupFolderTest : public BackupFileTest, public ::testing::WithParamInterface<FolderCase> {};

// Only a folder the program makes is closed to others; one an administrator
// shared keeps its mode through every save.
TEST_P(BackupFolderTest, OnlyAFolderTheSaveMakesIsClosedToOthers) {
  const FolderCase& c = GetParam();
  const std::string folder = (dir_ / c.folder).string();
  if (c.existing != 0) {
    fs::create_directories(folder);
    // chmod after creation sets the exact mode, which create_directories alone would leave subject
    // to the umask.
    ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(c.existing)), 0);
  }
  const auto fileSection = [] { return FileSection{{}, "TelSet", {{"ChannelGroup", "1"}}}; };
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(SaveNew({folder, 0}, Sample(), 810001, fileSection).result.ok());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.expected));
  if (*c.created != '\0') {
    ASSERT_EQ(::stat((dir_ / c.created).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BackupFolderTest,
    ::testing::Values(FolderCase{"SharedFolderKeepsItsMode", "shared", 02775, 02775, ""},
                      FolderCase{"OpenFolderKeepsItsMode", "open", 0755, 0755, ""},
                      FolderCase{"NewFolderIsClosed", "new", 0, 0700, ""},
                      FolderCase{"NewFolderAndParentAreClosed", "made/backups", 0, 0700, "made"}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

// With time 0 and the machine code "../../etc/pass wd", each '/', '.' and ' ' becomes '_', giving
// the 22-character tail "-______etc_pass_wd.ini". An empty part becomes a single '_', and digits
// are kept as they are.
TEST(BackupNameTest, NamesHoldNothingThatFormsAPath) {
  const std::time_t when = 0;
  const std::string name = FileName("terminal", when, "../../etc/pass wd");
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_EQ(name.find(' '), std::string::npos) << name;
  EXPECT_EQ(name.rfind("terminal-", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 22), "-______etc_pass_wd.ini") << name;
  EXPECT_EQ(SafeNamePart(""), "_");
  EXPECT_EQ(SafeNamePart("0810001"), "0810001");
}

// The backups are the four files with a kind-date-time-code name, including the -2 variant, and
// backup content. Prune keeps the newest keep of them across both kinds by file time and returns
// the names it removed. Keep 0 removes nothing. Keep 3 removes the oldest, terminal-...-1. Keep 1
// leaves only terminal-...-7-2. The [ProTest] file, the short name and notes.ini are never
// touched.
TEST_F(BackupFileTest, PruneKeepsTheNewestOfBothKindsAndOnlyRemovesBackups) {
  const std::string backup = "[TrainradioBackup]\r\nKind=terminal\r\n";
  // Written in this order; the last two in one second, the later one renamed.
  const std::pair<const char*, std::string> files[] = {
      {"terminal-20260101-000000-1.ini", backup},
      {"protest-20260101-000001-0001.ini", "[ProTest]\r\n"},  // a parameter file of the same pattern
      {"protest-0001.ini", backup},                            // not a backup's name
      {"notes.ini", backup},
      {"protest-20260102-000000-1.ini", backup},
      {"terminal-20260103-000000-7.ini", backup},
      {"terminal-20260103-000000-7-2.ini", backup},
  };
  const auto start = fs::file_time_type::clock::now();
  for (std::size_t i = 0; i < std::size(files); ++i) {
    std::ofstream(Path(files[i].first)) << files[i].second;
    // Distinct times however coarse the file system's clock.
    fs::last_write_time(Path(files[i].first), start + std::chrono::seconds(i));
  }
  EXPECT_TRUE(Prune((dir_ / "backups").string(), 0).empty());
  EXPECT_EQ(Prune((dir_ / "backups").string(), 3), std::vector<std::string>{"terminal-20260101-000000-1.ini"});
  EXPECT_EQ(Prune((dir_ / "backups").string(), 1),
            (std::vector<std::string>{"protest-20260102-000000-1.ini", "terminal-20260103-000000-7.ini"}));
  for (const char* kept : {"terminal-20260103-000000-7-2.ini", "protest-20260101-000001-0001.ini",
                           "protest-0001.ini", "notes.ini"}) {
    EXPECT_TRUE(fs::exists(Path(kept))) << kept;
  }
}

// HexText writes upper case and FromHexText accepts lower case. Odd length, a non-hex digit,
// spaces and a sign are all refused with an empty result.
TEST(BackupHexTest, RoundTripsAndRefusesBadText) {
  const Bytes bytes{0x00, 0x7E, 0xFF, 0x96};
  EXPECT_EQ(HexText(bytes), "007EFF96");
  EXPECT_EQ(FromHexText("007eff96"), bytes);
  for (const char* bad : {"0", "0G", "7E 00", "-1"}) EXPECT_FALSE(FromHexText(bad)) << bad;
}

}  // namespace
}  // namespace trainradio::backup
