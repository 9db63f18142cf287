/*
 * Tests SystemSettings, the machine-wide settings file whose keys override UserSettings.
 * CandidateFiles builds the lookup list: the fixed /etc/xdg path first, then each absolute
 * XDG_CONFIG_DIRS entry. Load takes the first candidate that exists and reports it as usable,
 * absent or broken; a broken file locks every key to an empty value.
 * UserSettings.UseSystemSettings installs a loaded file, and from then on locked values win over
 * the user's profile. SetSystemPassword writes the system file after checking directory and file
 * type, ownership and modes. Tests that change umask, file modes, XDG_CONFIG_DIRS (through
 * EnvGuard) or the running identity restore them.
 */
#include "app/system_settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "app_test_support.h"
#include "core/ini_profile.h"
#include "support/system_settings_file.h"
#include "support/unprivileged.h"

namespace trainradio {
namespace {

using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

// Factory default passwords. The tests check that they stop working once a password is locked or
// the file is broken.
constexpr const char* kFactoryProductionTest = "4quart";
constexpr const char* kFactoryMonitor = "plumb7";

// An unset xdgConfigDirs is passed on as nullptr, which is distinct from an empty string.
struct CandidateCase {
  const char* name;
  std::optional<std::string> xdgConfigDirs;
  std::vector<std::string> files;
};

// Lets gtest print a case by its name and environment value in failure output.
void PrintTo(const CandidateCase& c, std::ostream* os) {
  *os << c.name << " XDG_CONFIG_DIRS=" << (c.xdgConfigDirs ? *c.xdgConfigDirs : "(unset)");
}

class CandidateFilesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateFilesTest, FixedDirectoryFirstThenTheEnvironmentsAbsoluteDirectories) {
  const CandidateCase& c = GetParam();
  // Unset and empty both give just the fixed path. Duplicates of the fixed directory, with or
  // without a trailing slash, are dropped. Relative and empty entries are skipped.
  EXPECT_EQ(SystemSettings::CandidateFiles(c.xdgConfigDirs ? c.xdgConfigDirs->c_str() : nullptr), c.files);
}

// The last lambda names each generated test after its case, so a failure reads as
// Lookup/CandidateFilesTest.InOrder and so on.
INSTANTIATE_TEST_SUITE_P(
    Lookup, CandidateFilesTest,
    ::testing::Values(
        CandidateCase{"Unset", std::nullopt, {"/etc/xdg/trainradio/trainradio.ini"}},
        CandidateCase{"Empty", "", {"/etc/xdg/trainradio/trainradio.ini"}},
        CandidateCase{"InOrder",
                      "/opt/factory/xdg:/srv/xdg/",
                      {"/etc/xdg/trainradio/trainradio.ini", "/opt/factory/xdg/trainradio/trainradio.ini",
                       "/srv/xdg/trainradio/trainradio.ini"}},
        CandidateCase{"FixedDirectoryNamedAgainOrLater",
                      "/opt/x:/etc/xdg/:/etc/xdg",
                      {"/etc/xdg/trainradio/trainradio.ini", "/opt/x/trainradio/trainradio.ini"}},
        CandidateCase{"RelativeAndEmptyEntriesIgnored",
                      "xdg::./etc:/opt/x",
                      {"/etc/xdg/trainradio/trainradio.ini", "/opt/x/trainradio/trainradio.ini"}}),
    [](const ::testing::TestParamInfo<CandidateCase>& param) { return std::string(param.param.name); });

// "empty" holds no file, so the second candidate wins over the third. Section and key names match
// regardless of case, a key the file does not set is not locked, and Manager gives the effective
// user's account name, the account that wrote the file here.
TEST(SystemSettingsTest, FirstDirectoryThatHoldsTheFileWins) {
  TempDir temp;
  const std::string empty = temp.path() + "/empty";
  const std::string first = testing::WriteSystemSettings(temp.path() + "/a", "[Records]\nBench=first\n");
  const std::string second = testing::WriteSystemSettings(temp.path() + "/b", "[Records]\nBench=second\n");
  const SystemSettings system = SystemSettings::Load(
      {testing::SystemSettingsPath(empty), testing::SystemSettingsPath(first), testing::SystemSettingsPath(second)});
  EXPECT_EQ(system.State(), SystemFileState::kUsable);
  EXPECT_EQ(system.Path(), testing::SystemSettingsPath(first));
  EXPECT_EQ(system.Locked("Records", "Bench"), "first");
  EXPECT_EQ(system.Locked("records", "BENCH"), "first") << "names match without regard to case";
  EXPECT_EQ(system.Locked("Records", "Database"), std::nullopt) << "a key it does not set stays free";
  EXPECT_EQ(system.Manager(), std::string(::getpwuid(::geteuid())->pw_name));
  EXPECT_TRUE(system.Problem().empty());
}

// Only keys in Security, Files and Records lock; Ports and Main entries are ignored. An empty
// value still locks, here to "".
TEST(SystemSettingsTest, OnlySecurityAndNumberingKeysAreLocked) {
  TempDir temp;
  const std::string dir = testing::WriteSystemSettings(
      temp.path(),
      "[Ports]\nCOM1=/dev/ttyS9\n[Main]\nHistory1=96 03\n[Security]\nMonitorPasswordHash=\n"
      "[Files]\nSerialNumberFile=/srv/numbers.ini\n[Records]\nDatabase=postgresql://bench@db/tr\n");
  const SystemSettings system = SystemSettings::Load({testing::SystemSettingsPath(dir)});
  EXPECT_EQ(system.Locked("Ports", "COM1"), std::nullopt);
  EXPECT_EQ(system.Locked("Main", "History1"), std::nullopt);
  EXPECT_EQ(system.Locked("Security", "MonitorPasswordHash"), "") << "an empty value is set all the same";
  EXPECT_EQ(system.Locked("Security", "ProductionTestPasswordHash"), std::nullopt);
  EXPECT_EQ(system.Locked("Files", "SerialNumberFile"), "/srv/numbers.ini");
  EXPECT_EQ(system.Locked("Records", "Database"), "postgresql://bench@db/tr");
}

// An absent file is not a problem: no message, nothing locked.
TEST(SystemSettingsTest, MissingFileLocksNothing) {
  TempDir temp;
  const SystemSettings missing = SystemSettings::Load({temp.path() + "/none/trainradio/trainradio.ini"});
  EXPECT_EQ(missing.State(), SystemFileState::kAbsent);
  EXPECT_TRUE(missing.Problem().empty());
  EXPECT_EQ(missing.Locked("Security", "MonitorPasswordHash"), std::nullopt);
}

// An administrator who closes the file to its users means to protect it: it
// locks everything to the safe side, as a broken file does, and says why.
TEST(SystemSettingsTest, AFileThisUserMayNotReadLocksEverything) {
  TempDir temp;
  // The folders are opened to everyone, so the read fails on the file's own mode and not on
  // reaching it.
  ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
  const std::string dir = testing::WriteSystemSettings(temp.path(), "[Records]\nBench=locked\n");
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const std::string file = testing::SystemSettingsPath(dir);
  // Root's own file closed to others; for any other account closed to itself.
  ASSERT_EQ(::chmod(file.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  // Runs the checks under an unprivileged identity and returns the lambda's number. Each check
  // returns its own code, so the failing one is known without gtest assertions.
  const int failed = testing::RunUnprivileged([&] {
    const SystemSettings system = SystemSettings::Load({file});
    if (system.State() != SystemFileState::kBroken) return 1;
    if (system.Problem().find(file) == std::string::npos) return 2;
    if (system.Problem().find("权限不足") == std::string::npos) return 3;
    if (system.Problem().find("生产测试和监视窗口保持关闭") == std::string::npos) return 4;
    // A broken file locks even keys it did set, and locks them to "" rather than to the value
    // written.
    if (system.Locked("Records", "Bench") != "" || system.Locked("Security", "MonitorPasswordHash") != "") return 5;
    UserSettings user(temp.path() + "/user");
    user.UseSystemSettings(system);
    if (user.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor)) return 6;
    if (user.VerifyPassword(PasswordKind::kProductionTest, kFactoryProductionTest)) return 7;
    return 0;
  });
  EXPECT_EQ(failed, 0) << "the first check that failed";
}

// make damages the path in its own way; reason is the fragment the problem text must contain.
struct BrokenSystemCase {
  const char* name;
  std::function<void(const std::string& file)> make;
  const char* reason;
};

void PrintTo(const BrokenSystemCase& c, std::ostream* os) { *os << c.name << " (" << c.reason << ")"; }

class BrokenSystemSettingsTest : public ::testing::TestWithParam<BrokenSystemCase> {};

// Whatever the broken file might have held is locked to the safe side: no
// password opens anything, and the user's paths and database are not taken.
TEST_P(BrokenSystemSettingsTest, LocksEverythingToTheSafeSide) {
  const BrokenSystemCase& c = GetParam();
  TempDir temp;
  const std::string dir = temp.path() + "/xdg";
  std::filesystem::create_directories(dir + "/trainradio");
  const std::string file = testing::SystemSettingsPath(dir);
  c.make(file);
  UserSettings settings(temp.path() + "/user");
  settings.UseSystemSettings(SystemSettings::Load({file}));
  IniProfile user(settings.ProfilePath());
  // The profile's folder must exist for WriteString to succeed.
  std::filesystem::create_directories(settings.Directory());
  ASSERT_TRUE(user.WriteString("Files", "SerialNumberFile", "/home/op/private.ini").ok());
  ASSERT_TRUE(user.WriteString("Records", "Database", "postgresql://op@elsewhere/tr").ok());
  ASSERT_TRUE(user.WriteString("Security", "MonitorPasswordHash", testing::HashOf("mine")).ok());

  const SystemSettings& system = settings.System();
  EXPECT_EQ(system.State(), SystemFileState::kBroken);
  EXPECT_NE(system.Problem().find(file), std::string::npos) << system.Problem();
  EXPECT_NE(system.Problem().find(c.reason), std::string::npos) << system.Problem();
  EXPECT_NE(system.Problem().find("生产测试和监视窗口保持关闭"), std::string::npos) << system.Problem();

  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, kFactoryProductionTest));
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor));
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kMonitor, "mine"));
  EXPECT_EQ(settings.SerialNumberFile(), settings.DefaultSerialNumberFile());
  EXPECT_EQ(settings.RecordsDatabase(), "");
  EXPECT_EQ(settings.RecordsBench(), records::HostName());
  EXPECT_FALSE(settings.SetPassword(PasswordKind::kMonitor, "other").ok());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenSystemSettingsTest,
    ::testing::Values(
        BrokenSystemCase{"DirectoryInPlaceOfTheFile",
                         [](const std::string& file) { std::filesystem::create_directories(file); }, "这是一个目录"},
        BrokenSystemCase{"BinaryGarbage",
                         [](const std::string& file) {
                           static const char bytes[] = "[Security]\n\x89PNG\0\0\x1A\n";
                           // sizeof bytes - 1 drops only the terminating null. Building the string
                           // from a length keeps the embedded null bytes, which constructing it
                           // from a plain char pointer would cut off.
                           WriteFile(file, std::string(bytes, sizeof bytes - 1));
                         },
                         "空字节"},
        BrokenSystemCase{"TextThatIsNoIni",
                         [](const std::string& file) { WriteFile(file, "[Security]\nlock everything please\n"); },
                         "第 2 行"},
        BrokenSystemCase{"OverOneMegabyte",
                         [](const std::string& file) {
                           // Good text otherwise: a long comment.
                           WriteFile(file, "[Records]\nBench=x\n;" + std::string(1024 * 1024, '-') + "\n");
                         },
                         "文件过大（超过 1 MB）"},
        BrokenSystemCase{"KeyAboveEverySection",
                         [](const std::string& file) {
                           WriteFile(file, "MonitorPasswordHash=" + testing::HashOf("Sys-Mon") + "\n[Security]\n");
                         },
                         "第 1 行的键不在任何 [节] 之下"},
        BrokenSystemCase{"FifoInTheWay", [](const std::string& file) { ::mkfifo(file.c_str(), 0644); },
                         "不是普通文件"}),
    [](const ::testing::TestParamInfo<BrokenSystemCase>& param) { return std::string(param.param.name); });

// Lock writes the system file into temp and installs it in settings. Members are built in
// declaration order, so temp exists before settings and user use its path. user opens the same
// profile file settings reads, so tests can set or delete the user's keys directly.
class LockedSettingsTest : public ::testing::Test {
 protected:
  void Lock(const std::string& content) {
    systemDir = testing::WriteSystemSettings(temp.path(), content);
    settings.UseSystemSettings(SystemSettings::Load({testing::SystemSettingsPath(systemDir)}));
  }

  TempDir temp;
  std::string systemDir;
  UserSettings settings{temp.path() + "/user"};
  IniProfile user{temp.path() + "/user/trainradio.ini"};
};

// The user's own password hash is stored before the lock. After locking, only the locked password
// verifies, and deleting the user's key changes nothing. The monitor password, not set by the
// file, keeps its factory default and can still be changed.
TEST_F(LockedSettingsTest, LockedHashWinsOverTheUsersHashAndOverADeletedKey) {
  std::filesystem::create_directories(settings.Directory());
  ASSERT_TRUE(settings.SetPassword(PasswordKind::kProductionTest, "operator-own").ok());
  Lock("[Security]\nProductionTestPasswordHash=" + testing::HashOf("Sys-Pass1") + "\n");

  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kProductionTest, "Sys-Pass1"));
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, "operator-own"));
  ASSERT_TRUE(user.DeleteKey("Security", "ProductionTestPasswordHash").ok());
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kProductionTest, "Sys-Pass1"));
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, kFactoryProductionTest))
      << "deleting the user's key must not bring the factory default back";
  // The password the file does not set stays the user's to choose.
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor));
  EXPECT_TRUE(settings.SetPassword(PasswordKind::kMonitor, "Mon-Pass2").ok());
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kMonitor, "Mon-Pass2"));
}

// An empty locked hash matches no password, yet counts as a stored password.
TEST_F(LockedSettingsTest, LockedEmptyHashOpensNothing) {
  Lock("[Security]\nMonitorPasswordHash=\n");
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor));
  EXPECT_TRUE(settings.HasStoredPassword(PasswordKind::kMonitor));
}

// The three setters run while the vector is built, in listed order. Each is refused with
// kNoPermission, and its message names both the manager and the system file path.
TEST_F(LockedSettingsTest, LockedValuesCannotBeChangedAndTheRefusalNamesWhoManagesThem) {
  Lock("[Security]\nMonitorPasswordHash=" + testing::HashOf("Sys-Mon") +
       "\n[Files]\nSerialNumberFile=/srv/factory/ProTestSerial.ini\n[Records]\nDatabase=\n");
  const std::string manager = ::getpwuid(::geteuid())->pw_name;
  const std::vector<std::pair<const char*, ProfileResult>> refusals = {
      {"password", settings.SetPassword(PasswordKind::kMonitor, "x")},
      {"serial-number file", settings.SetSerialNumberFile("/home/op/mine.ini")},
      {"records database", settings.SetRecordsDatabase("postgresql://op@elsewhere/tr")},
  };
  for (const auto& [what, result] : refusals) {
    SCOPED_TRACE(what);
    EXPECT_EQ(result.error, ProfileError::kNoPermission);
    EXPECT_NE(result.message.find(manager), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(testing::SystemSettingsPath(systemDir)), std::string::npos) << result.message;
  }
  EXPECT_FALSE(std::filesystem::exists(settings.ProfilePath())) << "nothing was written";
}

// The user file sets every value differently, yet the locked serial file, empty database and bench
// win. UseDefaultsOnly is called in the second pass and stays in effect; only the unlocked port
// then loses the user's value.
TEST_F(LockedSettingsTest, SystemPathsAndRecordsWinOverTheUsersEvenOnDefaultsOnly) {
  std::filesystem::create_directories(settings.Directory());
  ASSERT_TRUE(user.WriteString("Files", "SerialNumberFile", "/home/op/private.ini").ok());
  ASSERT_TRUE(user.WriteString("Records", "Database", "postgresql://op@elsewhere/tr").ok());
  ASSERT_TRUE(user.WriteString("Records", "Bench", "my-bench").ok());
  ASSERT_TRUE(user.WriteString("Ports", "COM1", "/dev/ttyS3").ok());
  Lock("[Files]\nSerialNumberFile=/srv/factory/ProTestSerial.ini\n[Records]\nDatabase=\nBench=line-2-bench-3\n");

  for (const bool defaultsOnly : {false, true}) {
    SCOPED_TRACE(defaultsOnly ? "defaults only" : "user file in use");
    if (defaultsOnly) settings.UseDefaultsOnly();
    EXPECT_EQ(settings.SerialNumberFile(), "/srv/factory/ProTestSerial.ini");
    const records::StoreConfig config = settings.RecordStoreConfig();
    EXPECT_EQ(config.database, "") << "a locked empty database is the embedded file";
    EXPECT_EQ(config.bench, "line-2-bench-3");
    EXPECT_EQ(settings.PortOverride(1), defaultsOnly ? "" : "/dev/ttyS3") << "ports are not locked";
  }
}

// With no system file in use, the write goes to the first XDG_CONFIG_DIRS directory. umask 077 is
// set around the call to show that the file still gets 0644 and its folder 0755; it is restored
// right after.
TEST_F(LockedSettingsTest, SystemWriteCreatesAReadableRootStyleFileTheNextReadLocks) {
  const std::string xdg = temp.path() + "/xdg";
  std::filesystem::create_directories(xdg);
  apptest::EnvGuard env;
  env.Set("XDG_CONFIG_DIRS", xdg + ":/nonexistent");
  // Loading from an absent path leaves nothing in use, so SystemWriteProblem has nothing to
  // report.
  settings.UseSystemSettings(SystemSettings::Load({temp.path() + "/absent/trainradio/trainradio.ini"}));
  EXPECT_TRUE(settings.SystemWriteProblem().empty()) << settings.SystemWriteProblem();

  const mode_t old = ::umask(077);
  const ProfileResult stored = settings.SetSystemPassword(PasswordKind::kProductionTest, "Sys-Pass1");
  ::umask(old);
  ASSERT_TRUE(stored.ok()) << stored.message;

  const std::string file = testing::SystemSettingsPath(xdg);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  ASSERT_EQ(::stat((xdg + "/trainradio").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.find("Sys-Pass1"), std::string::npos) << "never the clear text";
  // The file holds an argon2id hash of the password, never the password itself.
  EXPECT_NE(text.find("ProductionTestPasswordHash=$argon2id$"), std::string::npos) << text;

  UserSettings next(temp.path() + "/user");
  next.UseSystemSettings(
      SystemSettings::Load(SystemSettings::CandidateFiles(::getenv("XDG_CONFIG_DIRS"), temp.path() + "/fixed")));
  EXPECT_EQ(next.System().Path(), file);
  EXPECT_TRUE(next.VerifyPassword(PasswordKind::kProductionTest, "Sys-Pass1"));
  EXPECT_TRUE(next.PasswordLocked(PasswordKind::kProductionTest));
  EXPECT_FALSE(next.PasswordLocked(PasswordKind::kMonitor));
}

// A comment line and a Files key are already there, and the mode is tightened to 0600. The
// password write must keep both lines, keep the comment at the very start (rfind at 0) and set the
// mode back to 0644.
TEST_F(LockedSettingsTest, SystemWriteKeepsTheOtherKeysAndMendsTheMode) {
  Lock("; managed by IT\n[Files]\nSerialNumberFile=/srv/factory/ProTestSerial.ini\n");
  const std::string file = testing::SystemSettingsPath(systemDir);
  ::chmod(file.c_str(), 0600);
  apptest::EnvGuard env;
  env.Set("XDG_CONFIG_DIRS", "/nonexistent");  // the file in use wins over the environment's first directory
  ASSERT_TRUE(settings.SetSystemPassword(PasswordKind::kMonitor, "Sys-Mon").ok());
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  const SystemSettings reread = SystemSettings::Load({file});
  EXPECT_EQ(reread.Locked("Files", "SerialNumberFile"), "/srv/factory/ProTestSerial.ini");
  EXPECT_EQ(ReadFile(file).rfind("; managed by IT\n", 0), 0u);
  ASSERT_TRUE(reread.Locked("Security", "MonitorPasswordHash").has_value());
}

// Each case rebuilds xdg and elsewhere, clears settings with a default SystemSettings and points
// XDG_CONFIG_DIRS at xdg. It then damages the setup and expects SystemWriteProblem to contain the
// case's fragment, and SetSystemPassword to fail without writing anything. xdg is made writable
// again at the end of each pass, so the next remove_all can clear it.
TEST_F(LockedSettingsTest, SystemWriteIsRefusedWhereItCannotWriteOrTheFileIsBroken) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* part;  // of the message
  };
  const std::string xdg = temp.path() + "/xdg";
  const std::string elsewhere = temp.path() + "/elsewhere";
  // Creates the trainradio folder and sets its mode.
  auto madeDirectory = [&](mode_t mode) {
    std::filesystem::create_directories(xdg + "/trainradio");
    ::chmod((xdg + "/trainradio").c_str(), mode);
  };
  std::vector<Case> cases = {
      {"system file broken", [&] { Lock("[Security]\nnot a key\n"); }, "无法使用"},
      {"trainradio is a file", [&] { WriteFile(xdg + "/trainradio", "x"); }, "不是目录"},
      {"file is a symbolic link",
       [&] {
         madeDirectory(0755);
         std::filesystem::create_symlink(elsewhere + "/target.ini", xdg + "/trainradio/trainradio.ini");
       },
       "符号链接"},
      {"directory is a symbolic link",
       [&] { std::filesystem::create_directory_symlink(elsewhere, xdg + "/trainradio"); }, "符号链接"},
      {"directory writable by others", [&] { madeDirectory(0777); }, "其他用户"},
  };
  // Root writes everywhere, so only others can be refused for permissions.
  if (::geteuid() != 0) {
    // 0555 on xdg stops a non-root user from creating the trainradio folder.
    cases.push_back({"directory not writable", [&] { ::chmod(xdg.c_str(), 0555); }, "root"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(xdg);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directories(xdg);
    std::filesystem::create_directories(elsewhere);
    WriteFile(elsewhere + "/target.ini", "[Keep]\nk=v\n");
    settings.UseSystemSettings(SystemSettings());
    apptest::EnvGuard env;
    env.Set("XDG_CONFIG_DIRS", xdg);
    c.make();
    const std::string problem = settings.SystemWriteProblem();
    EXPECT_NE(problem.find(c.part), std::string::npos) << problem;
    const ProfileResult result = settings.SetSystemPassword(PasswordKind::kMonitor, "Sys-Mon");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(ReadFile(xdg + "/trainradio/trainradio.ini").find("MonitorPasswordHash"), std::string::npos);
    // The symbolic link's target and the linked folder must be left exactly as they were.
    EXPECT_EQ(ReadFile(elsewhere + "/target.ini"), "[Keep]\nk=v\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/trainradio.ini"));
    ::chmod(xdg.c_str(), 0755);
  }
}

}  // namespace
}  // namespace trainradio
