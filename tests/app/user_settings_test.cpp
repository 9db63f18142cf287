/*
 * Tests UserSettings, which picks a settings folder from an explicit argument or from environment
 * variables and reads and writes trainradio.ini there for ports, passwords, file locations,
 * records and backups. Most tests build a UserSettings and an IniProfile on the same file in a
 * TempDir. They write keys through the profile and expect the next UserSettings call to see them,
 * so the settings must read the file again rather than keep a stale copy. UseDefaultsOnly is
 * checked to make the shown reads ignore the file, to make SetLastFileFolder refuse and to silence
 * Warnings.
 */
#include "app/user_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "core/ini_profile.h"
#include "support/broken_settings.h"

namespace trainradio {
namespace {

using apptest::EnvGuard;
using apptest::ReadFile;
using apptest::TempDir;

// The documented factory defaults.
constexpr const char* kFactoryProductionTest = "4quart";
// Each factory default is used both as the accepted password of its own kind and as a wrong
// password for the other kind.
constexpr const char* kFactoryMonitor = "plumb7";

// One row of the folder table. The four optional fields are inputs, where nullopt means not given
// or unset. The last three strings are the paths the settings must report.
struct DirectoryCase {
  const char* name;
  std::optional<std::string> explicitDir;
  std::optional<std::string> configDirEnv;
  std::optional<std::string> xdgConfig;
  std::optional<std::string> xdgData;
  std::string directory;
  std::string serialNumberFile;
  std::string recordsFile;
};

// The rows show the order of precedence: an explicit folder beats TRAINRADIO_CONFIG_DIR, which
// beats the XDG variables, which beat HOME. With the XDG variables, the profile follows the config
// home (/xc) but the serial-number file and the records database follow the data home (/xd). With
// an explicit or environment folder all three share one folder, and "/opt/tr/" loses its trailing
// slash.
TEST(UserSettingsTest, DirectoriesFollowExplicitChoiceThenEnvironment) {
  const std::vector<DirectoryCase> cases = {
      {"explicit wins", "/opt/tr/", "/env", "/xc", "/xd", "/opt/tr", "/opt/tr/ProTestSerial.ini",
       "/opt/tr/records.sqlite3"},
      {"TRAINRADIO_CONFIG_DIR", std::nullopt, "/env", "/xc", "/xd", "/env", "/env/ProTestSerial.ini",
       "/env/records.sqlite3"},
      {"XDG homes", std::nullopt, std::nullopt, "/xc", "/xd", "/xc/trainradio",
       "/xd/trainradio/ProTestSerial.ini", "/xd/trainradio/records.sqlite3"},
      {"fallback to HOME", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "/home/tech/.config/trainradio", "/home/tech/.local/share/trainradio/ProTestSerial.ini",
       "/home/tech/.local/share/trainradio/records.sqlite3"},
      {"relative values are ignored", std::nullopt, "rel", "xc", "xd", "/home/tech/.config/trainradio",
       "/home/tech/.local/share/trainradio/ProTestSerial.ini", "/home/tech/.local/share/trainradio/records.sqlite3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard env;
    // HOME is fixed so the two fallback rows have a known answer. In the last row the relative
    // values "rel", "xc" and "xd" are all passed over, giving the same paths as the plain HOME
    // row.
    env.Set("HOME", "/home/tech");
    // Passing nullopt leaves the variable unset, so these rows fall through to the next source.
    env.Set("TRAINRADIO_CONFIG_DIR", c.configDirEnv);
    env.Set("XDG_CONFIG_HOME", c.xdgConfig);
    env.Set("XDG_DATA_HOME", c.xdgData);
    UserSettings settings(c.explicitDir);
    EXPECT_EQ(settings.Directory(), c.directory);
    // The profile path is the chosen folder plus /trainradio.ini, whichever source chose the
    // folder.
    EXPECT_EQ(settings.ProfilePath(), c.directory + "/trainradio.ini");
    EXPECT_EQ(settings.SerialNumberFile(), c.serialNumberFile);
    EXPECT_EQ(settings.RecordStoreConfig().sqlitePath, c.recordsFile);
  }
}

// Only the XDG variables point into the temp folder. EnsureDirectories must create the config
// folder, the data folder and the missing intermediate data/deep, and each must be a directory
// with mode 0700.
TEST(UserSettingsTest, EnsureDirectoriesCreatesPrivateDirectories) {
  TempDir temp;
  EnvGuard env;
  // Clearing this variable stops a value in the runner's environment from taking precedence over
  // the XDG paths.
  env.Set("TRAINRADIO_CONFIG_DIR", std::nullopt);
  env.Set("XDG_CONFIG_HOME", temp.path() + "/config");
  env.Set("XDG_DATA_HOME", temp.path() + "/data/deep");
  UserSettings settings;
  ASSERT_TRUE(settings.EnsureDirectories().ok());
  for (const std::string& dir : {temp.path() + "/config/trainradio", temp.path() + "/data/deep/trainradio",
                                temp.path() + "/data/deep"}) {
    SCOPED_TRACE(dir);
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Masking st_mode with 0777 drops the type bits, so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// The explicit folder lies below a regular file, so it cannot be created. The failure message must
// name the blocking path.
TEST(UserSettingsTest, EnsureDirectoriesReportsAFileInTheWay) {
  TempDir temp;
  apptest::WriteFile(temp.path() + "/blocked", "x");
  UserSettings settings(temp.path() + "/blocked/trainradio");
  const ProfileResult result = settings.EnsureDirectories();
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.message.find("blocked"), std::string::npos);
}

// BrokenSettingsCases supplies folders that each have a known fault. Check must fail with a
// message that holds both the settings folder and that case's reason text.
TEST(UserSettingsCheckTest, UnusableSettingsAreNamedWithTheirReason) {
  for (const auto& c : testing::BrokenSettingsCases()) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    UserSettings settings(c.make(temp.path()));
    const ProfileResult result = settings.Check();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.message.find(settings.Directory()), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(c.reason), std::string::npos) << result.message;
  }
}

// Check must accept all of these: an absent profile, an empty one, CR LF line ends, comments
// beginning with ; or #, a padded section header, the GBK case's raw bytes and a last line with no
// line end. A folder that does not exist passes as well.
TEST(UserSettingsCheckTest, MissingOrWellFormedSettingsAreUsable) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
  };
  const Case cases[] = {
      {"no file yet", std::nullopt},
      {"empty file", ""},
      {"keys, comments, blanks and CR LF",
       "; kept by hand\r\n\r\n[Ports]\r\nCOM1=/dev/ttyS0\r\n# note\r\n  [Main]  \r\nHistory1=96 03\r\n"},
      {"GBK text", "[Main]\nHistory1=\xD6\xD0\xCE\xC4\n"},
      {"last line without line end", "[Ports]\nCOM2=/dev/ttyS1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    // Only cases with content write the file. The nullopt case leaves the folder empty.
    if (c.content) apptest::WriteFile(temp.path() + "/trainradio.ini", *c.content);
    EXPECT_TRUE(UserSettings(temp.path()).Check().ok()) << UserSettings(temp.path()).Check().message;
  }
  EXPECT_TRUE(UserSettings("/nonexistent/trainradio-settings").Check().ok());
}

// Values are first stored through the setters, then UseDefaultsOnly must hide them. COM1 goes back
// to /dev/ttyUSB0, the serial-number file falls back to the folder default, the monitor password
// is the factory one again and no stored hash is reported.
TEST(UserSettingsCheckTest, DefaultsOnlyIgnoresWhatTheFileSays) {
  TempDir temp;
  UserSettings settings(temp.path());
  ASSERT_TRUE(settings.SetPortOverride(1, "/dev/ttyS7").ok());
  ASSERT_TRUE(settings.SetSerialNumberFile("/srv/ProTestSerial.ini").ok());
  ASSERT_TRUE(settings.SetPassword(PasswordKind::kMonitor, "Geheim-42").ok());
  settings.UseDefaultsOnly();
  PortMapping mapping;
  settings.ApplyPortOverrides(mapping);
  EXPECT_EQ(mapping.DevicePath(1), "/dev/ttyUSB0");
  EXPECT_EQ(settings.SerialNumberFile(), temp.path() + "/ProTestSerial.ini");
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor));
  EXPECT_FALSE(settings.HasStoredPassword(PasswordKind::kMonitor));
}

// Both members point at one trainradio.ini. temp is declared first, so it is built before settings
// and profile, which take its path.
class UserSettingsFileTest : public ::testing::Test {
 protected:
  TempDir temp;
  UserSettings settings{temp.path()};
  IniProfile profile{temp.path() + "/trainradio.ini"};
};

// With nothing stored, each kind accepts only its own factory password, compared exactly. Another
// case, a trailing space, the other kind's default and the empty string are all refused.
TEST_F(UserSettingsFileTest, FactoryDefaultsApplyWhileNothingIsStored) {
  struct Case {
    PasswordKind kind;
    std::string password;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {PasswordKind::kProductionTest, kFactoryProductionTest, true},
      {PasswordKind::kProductionTest, kFactoryMonitor, false},
      {PasswordKind::kProductionTest, "4QUART", false},
      {PasswordKind::kProductionTest, "4quart ", false},
      {PasswordKind::kProductionTest, "", false},
      {PasswordKind::kMonitor, kFactoryMonitor, true},
      {PasswordKind::kMonitor, kFactoryProductionTest, false},
      {PasswordKind::kMonitor, "Plumb7", false},
      {PasswordKind::kMonitor, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(settings.VerifyPassword(c.kind, c.password), c.accepted);
  }
  EXPECT_FALSE(settings.HasStoredPassword(PasswordKind::kMonitor));
  // Checking never writes anything.
  EXPECT_FALSE(std::filesystem::exists(settings.ProfilePath()));
}

// History1 is written first to show that SetPassword keeps unrelated keys when it writes. The file
// must hold an argon2id hash under MonitorPasswordHash and never the plain text.
TEST_F(UserSettingsFileTest, SetPasswordStoresOnlyAHashAndReplacesTheDefault) {
  profile.WriteString("Main", "History1", "7e 00 80 80");
  ASSERT_TRUE(settings.SetPassword(PasswordKind::kMonitor, "Geheim-42").ok());

  const std::string file = ReadFile(settings.ProfilePath());
  EXPECT_EQ(file.find("Geheim-42"), std::string::npos);
  EXPECT_NE(file.find("MonitorPasswordHash=$argon2id$"), std::string::npos);
  EXPECT_EQ(profile.ReadString("Main", "History1", ""), "7e 00 80 80");

  EXPECT_TRUE(settings.HasStoredPassword(PasswordKind::kMonitor));
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kMonitor, "Geheim-42"));
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kMonitor, "geheim-42"));
  // Once a hash is stored, the factory default no longer opens that kind.
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor));
  // The other password keeps its default.
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kProductionTest, kFactoryProductionTest));
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, "Geheim-42"));
}

// A second SetPassword overwrites the first hash rather than adding a second accepted password.
TEST_F(UserSettingsFileTest, SetPasswordAgainReplacesTheHash) {
  ASSERT_TRUE(settings.SetPassword(PasswordKind::kProductionTest, "first").ok());
  ASSERT_TRUE(settings.SetPassword(PasswordKind::kProductionTest, "second").ok());
  EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, "first"));
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kProductionTest, "second"));
}

// The empty password is refused before anything is written, so the profile is never created and
// the default still applies.
TEST_F(UserSettingsFileTest, EmptyPasswordIsRefusedAndNothingWritten) {
  EXPECT_FALSE(settings.SetPassword(PasswordKind::kMonitor, "").ok());
  EXPECT_FALSE(std::filesystem::exists(settings.ProfilePath()));
  EXPECT_TRUE(settings.VerifyPassword(PasswordKind::kMonitor, kFactoryMonitor));
}

// Each damaged value is written in turn: plain text, an argon2id prefix with a garbage body, and
// an overlong body. Because a hash key is present, the factory default must fail. The stored text
// itself must not verify as though it were the password.
TEST_F(UserSettingsFileTest, DamagedHashAcceptsNothingNotEvenTheDefault) {
  for (const std::string& damaged : {std::string("4quart"), std::string("$argon2id$v=19$garbage"),
                                    "$argon2id$" + std::string(200, 'a')}) {
    SCOPED_TRACE(damaged);
    profile.WriteString("Security", "ProductionTestPasswordHash", damaged);
    EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, kFactoryProductionTest));
    EXPECT_FALSE(settings.VerifyPassword(PasswordKind::kProductionTest, damaged));
  }
}

// Overrides come from [Ports] COMn keys. The lower-case key com3 is still read and reported as
// COM3. Its relative value is skipped, so port 3 keeps its default; unset ports map to
// /dev/ttyUSB(n-1), for example port 2 to /dev/ttyUSB1. Exactly one problem string names the port
// and the refused value.
TEST_F(UserSettingsFileTest, PortOverridesReachTheMapping) {
  profile.WriteString("Ports", "COM1", "/dev/ttyS0");
  profile.WriteString("Ports", "com3", "ttyS2");  // not absolute: refused
  profile.WriteString("Ports", "COM4", "/dev/serial/by-id/usb-radio-if00");
  PortMapping mapping;
  const std::vector<std::string> problems = settings.ApplyPortOverrides(mapping);
  EXPECT_EQ(mapping.DevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(mapping.DevicePath(2), "/dev/ttyUSB1");
  EXPECT_EQ(mapping.DevicePath(3), "/dev/ttyUSB2");
  EXPECT_EQ(mapping.DevicePath(4), "/dev/serial/by-id/usb-radio-if00");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("COM3"), std::string::npos);
  EXPECT_NE(problems[0].find("ttyS2"), std::string::npos);
}

// The file is parsed once and kept; a change by another program (a save that
// renames a new file in, or an editor writing in place) must still be seen.
TEST_F(UserSettingsFileTest, ASettingsFileChangedOnDiskIsReadAgain) {
  profile.WriteString("Ports", "COM1", "/dev/ttyS0");
  ASSERT_TRUE(settings.Check().ok());
  // Each call builds a new mapping, so the result shows only what ApplyPortOverrides reads at that
  // moment.
  auto com1 = [this] {
    PortMapping mapping;
    settings.ApplyPortOverrides(mapping);
    return mapping.DevicePath(1);
  };
  EXPECT_EQ(com1(), "/dev/ttyS0");

  profile.WriteString("Ports", "COM1", "/dev/ttyS1");
  EXPECT_EQ(com1(), "/dev/ttyS1");

  {
    // Truncating and writing in place keeps the same file rather than putting a new one in, unlike
    // the IniProfile write above.
    std::ofstream inPlace(temp.path() + "/trainradio.ini", std::ios::trunc);
    inPlace << "[Ports]\r\nCOM1=/dev/serial/by-id/usb-bench-radio\r\n";
  }
  EXPECT_EQ(com1(), "/dev/serial/by-id/usb-bench-radio");

  // With the file gone, the override disappears and COM1 returns to its default path.
  ASSERT_EQ(::unlink((temp.path() + "/trainradio.ini").c_str()), 0);
  EXPECT_EQ(com1(), PortMapping::DefaultDevicePath(1));
}

// Ports run from 1 to 4, so 0 and 5 are refused, as is a relative path. A refused call stores
// nothing, so PortOverride(1) stays empty, and reading a port out of range gives an empty string.
TEST_F(UserSettingsFileTest, SetPortOverrideChecksPortAndPath) {
  EXPECT_TRUE(settings.SetPortOverride(2, "/tmp/pty-radio").ok());
  EXPECT_EQ(settings.PortOverride(2), "/tmp/pty-radio");
  EXPECT_FALSE(settings.SetPortOverride(0, "/dev/ttyS0").ok());
  EXPECT_FALSE(settings.SetPortOverride(5, "/dev/ttyS0").ok());
  EXPECT_FALSE(settings.SetPortOverride(1, "ttyS0").ok());
  EXPECT_EQ(settings.PortOverride(1), "");
  EXPECT_EQ(settings.PortOverride(5), "");
}

// The default is ProTestSerial.ini in the settings folder. The setter refuses a relative name, and
// a relative name written into the file by hand is ignored when read, so both routes keep the
// default.
TEST_F(UserSettingsFileTest, SerialNumberFileSettingMustBeAbsolute) {
  EXPECT_EQ(settings.SerialNumberFile(), temp.path() + "/ProTestSerial.ini");
  EXPECT_FALSE(settings.SetSerialNumberFile("numbers.ini").ok());
  profile.WriteString("Files", "SerialNumberFile", "numbers.ini");
  EXPECT_EQ(settings.SerialNumberFile(), temp.path() + "/ProTestSerial.ini");
  ASSERT_TRUE(settings.SetSerialNumberFile("/srv/factory/ProTestSerial.ini").ok());
  EXPECT_EQ(settings.SerialNumberFile(), "/srv/factory/ProTestSerial.ini");
}

// An absolute path with non-ASCII characters and a space is stored and read back, also by a new
// UserSettings. The empty, relative and multi-line values (LF or CR) are refused and leave the
// stored value unchanged.
TEST_F(UserSettingsFileTest, LastFolderIsKeptOnlyAsAnAbsolutePathOnOneLine) {
  EXPECT_EQ(settings.LastFileFolder(), "");
  ASSERT_TRUE(settings.SetLastFileFolder("/home/tech/文档/线路 2").ok());
  EXPECT_EQ(UserSettings(temp.path()).LastFileFolder(), "/home/tech/文档/线路 2");
  EXPECT_EQ(profile.ReadString("Files", "LastFolder", "", 4096), "/home/tech/文档/线路 2");
  for (const char* refused : {"", "radios", "/srv/a\nb", "/srv/a\rb"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(settings.SetLastFileFolder(refused).ok());
  }
  EXPECT_EQ(settings.LastFileFolder(), "/home/tech/文档/线路 2");
  // A relative path put in by hand is passed over.
  profile.WriteString("Files", "LastFolder", "radios");
  EXPECT_EQ(settings.LastFileFolder(), "");

  // In defaults-only mode the setter refuses, and the hand-written value in the file stays as it
  // was.
  settings.UseDefaultsOnly();
  EXPECT_FALSE(settings.SetLastFileFolder("/srv").ok());
  EXPECT_EQ(profile.ReadString("Files", "LastFolder", "", 4096), "radios");
}

}  // namespace
}  // namespace trainradio

namespace trainradio {
namespace {

// With no database named, records go to records.sqlite3 in the data folder. The bench and the
// operator default to what records::HostName and records::LoginName return. A database URL and a
// [Records] Bench key replace these. A URL with a user:password part is refused before it reaches
// the file, and an empty string clears the database again.
TEST_F(UserSettingsFileTest, RecordsGoToTheEmbeddedFileUnlessADatabaseIsNamed) {
  records::StoreConfig config = settings.RecordStoreConfig();
  EXPECT_TRUE(config.database.empty());
  EXPECT_EQ(config.sqlitePath, temp.path() + "/records.sqlite3");
  EXPECT_EQ(config.bench, records::HostName());
  EXPECT_EQ(config.operatorName, records::LoginName());

  ASSERT_TRUE(settings.SetRecordsDatabase("postgresql://bench@records.factory/trainradio").ok());
  profile.WriteString("Records", "Bench", "line-2-bench-3");
  config = settings.RecordStoreConfig();
  EXPECT_EQ(config.database, "postgresql://bench@records.factory/trainradio");
  EXPECT_EQ(config.bench, "line-2-bench-3");

  // A password is never written into the settings file.
  const ProfileResult refused = settings.SetRecordsDatabase("postgresql://bench:pw@records.factory/trainradio");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(apptest::ReadFile(temp.path() + "/trainradio.ini").find(":pw@"), std::string::npos);
  ASSERT_TRUE(settings.SetRecordsDatabase("").ok());
  EXPECT_TRUE(settings.RecordsDatabase().empty());
}

}  // namespace
}  // namespace trainradio

namespace trainradio {
namespace {

// The defaults are a backups folder inside the settings folder, 500 backups kept, and both
// backup-before-write and verify-after-write switched on. Each switch can be set to false and back
// to true through the file.
TEST_F(UserSettingsFileTest, BackupSettingsHaveSafeDefaultsAndKeepWhatIsSet) {
  EXPECT_EQ(settings.BackupDirectory(), temp.path() + "/backups");
  EXPECT_EQ(settings.BackupKeep(), 500u);
  EXPECT_TRUE(settings.BackupBeforeWrite());
  EXPECT_TRUE(settings.VerifyAfterWrite());

  ASSERT_TRUE(settings.SetBackupBeforeWrite(false).ok());
  ASSERT_TRUE(settings.SetVerifyAfterWrite(false).ok());
  EXPECT_FALSE(settings.BackupBeforeWrite());
  EXPECT_FALSE(settings.VerifyAfterWrite());
  ASSERT_TRUE(settings.SetVerifyAfterWrite(true).ok());
  EXPECT_TRUE(settings.VerifyAfterWrite());

  const struct {
    const char* keep;
    std::size_t expected;
  } keeps[] = {{"20", 20}, {"0", 0}, {"-3", 500}, {"many", 500}, {"99999999999", 500}};
  for (const auto& c : keeps) {
    profile.WriteString("Backup", "Keep", c.keep);
    EXPECT_EQ(settings.BackupKeep(), c.expected) << c.keep;
  }
  // A relative folder would depend on where the program was started.
  profile.WriteString("Backup", "Directory", "backups");
  EXPECT_EQ(settings.BackupDirectory(), temp.path() + "/backups");
  // A trailing slash is dropped, so /srv/backups/ reads back as /srv/backups.
  profile.WriteString("Backup", "Directory", "/srv/backups/");
  EXPECT_EQ(settings.BackupDirectory(), "/srv/backups");
}


// A line the settings read as nothing is named, with what is used instead.
TEST_F(UserSettingsFileTest, LinesReadAsNothingAreNamed) {
  const std::string file = temp.path() + "/trainradio.ini";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> named;  // one part of each warning, in order
  };
  const Case cases[] = {
      {"nothing amiss", "; c\r\n[Backup]\r\nDirectory=/srv/backups\r\n[Files]\r\nSerialNumberFile=/srv/n.ini\r\n",
       {}},
      {"key above every section", "Directory=/srv/backups\r\n[Backup]\r\nKeep=3\r\n", {"第 1 行的键不在任何 [节] 之下"}},
      {"relative backup folder", "[Backup]\r\nDirectory=backups\r\n",
       {"[Backup] Directory=backups 不是绝对路径，仍使用 " + temp.path() + "/backups"}},
      {"relative numbering file", "[Files]\r\nSerialNumberFile=n.ini\r\n",
       {"[Files] SerialNumberFile=n.ini 不是绝对路径，仍使用 " + temp.path() + "/ProTestSerial.ini"}},
      {"all of them", "Keep=3\r\n[Files]\r\nSerialNumberFile=n.ini\r\n[Backup]\r\nDirectory=b\r\n",
       {"第 1 行", "Directory=b", "SerialNumberFile=n.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case truncates the file, so the warnings come only from that case's content.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    const std::vector<std::string> warnings = settings.Warnings();
    // Asserting on the count keeps the index loop below within both vectors.
    ASSERT_EQ(warnings.size(), c.named.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(file), std::string::npos) << warnings[i];
      EXPECT_NE(warnings[i].find(c.named[i]), std::string::npos) << warnings[i];
    }
  }
  // Defaults-only mode reads nothing from the file, so there is nothing to warn about.
  settings.UseDefaultsOnly();
  EXPECT_TRUE(settings.Warnings().empty());
}
}  // namespace
}  // namespace trainradio
