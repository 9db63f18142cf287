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
#include <set>

#include "core/file_replace.h"
#include "core/temp_files.h"

namespace trainradio::backup {
namespace {

namespace fs = std::filesystem;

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
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "backups")) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

Backup Sample() {
  Backup b;
  b.header = {"terminal", "2026-12-15 19:36:00", "0810001", "/dev/ttyUSB0", "V1.2"};
  b.frames = {ShortFrame::Build(0x23, Bytes{0x00, 0x01, 0x3C}), ShortFrame::Build(0x7B, Bytes{0x00, 0x00, 0x80})};
  return b;
}

TEST_F(BackupFileTest, SavedBackupKeepsTheParameterFileAndLoadsBack) {
  const std::string path = Path("terminal-a.ini");
  ASSERT_TRUE(Save(path, {{}, "TelSet", {{"ChannelGroup", "1"}, {"UserName", "张三"}}}, Sample()).ok());
  // What an older tool reads is there as it always was.
  EXPECT_EQ(IniProfile(path).ReadString("TelSet", "UserName", ""), "张三");
  std::string error;
  const std::optional<Backup> loaded = Load(path, "terminal", error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->frames, Sample().frames);
  EXPECT_EQ(loaded->header.machineCode, "0810001");
  EXPECT_FALSE(fs::exists(path + ".partial"));
}

TEST_F(BackupFileTest, LoadRefusesWhatIsNotAWholeBackupOfItsKind) {
  ASSERT_TRUE(Save(Path("good.ini"), {{}, "TelSet", {{"ChannelGroup", "1"}}}, Sample()).ok());
  const struct {
    const char* name;
    const char* kind;
    std::string key, value;  // changed in the good file; "" changes nothing
    const char* reason;
  } cases[] = {
      {"other kind", "protest", "", "", "不是生产测试备份"},
      {"damaged frame", "terminal", "Frame002", "96050000", "Frame002 已损坏"},
      {"odd hex", "terminal", "Frame001", "960", "Frame001 已损坏"},
      {"no frames", "terminal", "FrameCount", "0", "没有电台数据"},
      {"missing frame", "terminal", "FrameCount", "3", "Frame003 已损坏"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(Path("good.ini"), Path("case.ini"), fs::copy_options::overwrite_existing);
    if (!c.key.empty()) {
      ASSERT_TRUE(IniProfile(Path("case.ini")).WriteString(kSection, c.key, c.value).ok());
    }
    std::string error;
    EXPECT_FALSE(Load(Path("case.ini"), c.kind, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(Load(Path("missing.ini"), "terminal", error));
  EXPECT_NE(error.find("missing.ini"), std::string::npos) << error;
}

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

  const std::string oldPartial = "terminal-20260101-000000-0810001.ini.partial";
  const std::string freshPartial = "protest-20260101-000001-0810001.ini.partial";
  const std::string notOurs = "notes.ini.partial";
  for (const std::string& name : {oldPartial, freshPartial, notOurs}) std::ofstream(Path(name)) << "[TelSet]\r\n";
  for (const std::string& name : {oldPartial, notOurs}) {
    fs::last_write_time(Path(name), fs::file_time_type::clock::now() - kAbandonedAfter - std::chrono::minutes(1));
  }

  const Saved saved = SaveNew(place, Sample(), 810001, fileSection);
  ASSERT_TRUE(saved.result.ok()) << saved.result.message;
  const std::string name = fs::path(saved.path).filename().string();
  EXPECT_EQ(Entries(), (std::set<std::string>{name, freshPartial, notOurs}));
  std::string error;
  EXPECT_TRUE(Load(saved.path, "terminal", error)) << error;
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

TEST(BackupHexTest, RoundTripsAndRefusesBadText) {
  const Bytes bytes{0x00, 0x7E, 0xFF, 0x96};
  EXPECT_EQ(HexText(bytes), "007EFF96");
  EXPECT_EQ(FromHexText("007eff96"), bytes);
  for (const char* bad : {"0", "0G", "7E 00", "-1"}) EXPECT_FALSE(FromHexText(bad)) << bad;
}

}  // namespace
}  // namespace trainradio::backup
