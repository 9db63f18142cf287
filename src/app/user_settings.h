#pragma once
// The per-user settings of the program, kept in one INI profile
// (<directory>/trainradio.ini, GBK) that the monitor's send history shares:
//
//   [Main]      History1..History20       the monitor's send history
//   [Ports]     COM1=/dev/ttyS0 ...       device overrides of COM1..COM4
//   [Files]     SerialNumberFile=/path    the factory numbering file
//               LastFolder=/path          where file dialogs open next
//               TestPlan=/path            the plan "按计划测试" runs
//   [Security]  ProductionTestPasswordHash=$argon2id$...
//               MonitorPasswordHash=$argon2id$...
//   [Records]   Database=postgresql://bench@records.factory/trainradio
//               Bench=line-2-bench-3
//
// Without [Records] Database the factory records live in an SQLite file
// beside the serial-number file. The connection must hold no password (libpq
// reads it from ~/.pgpass); one that does is refused when the store opens.
//
// Passwords are only ever stored as libsodium password hashes; without a
// stored hash the factory default applies, itself kept only as a hash.
// Administrators change them with `trainradio --set-password monitor|production`.
//
// The system-wide file (see SystemSettings) is read first: the keys of
// [Security], [Files] SerialNumberFile and [Records] it sets are locked, and
// every read and write here honours that, also when only defaults are used.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/system_settings.h"
#include "core/bounded_file.h"
#include "core/ini_profile.h"
#include "link/port_mapping.h"
#include "records/record_store.h"

namespace trainradio {

enum class PasswordKind { kProductionTest, kMonitor };

class UserSettings {
 public:
  static constexpr std::uint32_t kFirstMappedPort = 1;
  static constexpr std::uint32_t kLastMappedPort = 4;  // the port dialog offers COM1..COM4
  static constexpr const char* kProfileName = "trainradio.ini";
  static constexpr const char* kSerialNumberFileName = "ProTestSerial.ini";
  static constexpr const char* kRecordsFileName = "records.sqlite3";
  // Largest settings file that is read: far above twenty history lines, four
  // ports, paths and hashes, and room for a file that other tools or hands
  // have filled with 10^5 lines of their own.
  static constexpr std::size_t kMaxProfileSize = 16 * 1024 * 1024;

  // The settings directory: `directory` when given; else $TRAINRADIO_CONFIG_DIR;
  // else $XDG_CONFIG_HOME/trainradio; else ~/.config/trainradio. Environment
  // values that are not absolute paths are ignored, as XDG asks.
  explicit UserSettings(std::optional<std::string> directory = std::nullopt);

  const std::string& Directory() const { return directory_; }
  std::string ProfilePath() const;

  // Whether the settings on disk can be used. A missing directory or file is
  // fine (the defaults apply). A directory path that is not a directory, or a
  // file that is not a regular readable file, is larger than kMaxProfileSize,
  // holds a NUL byte or a line that is neither a section, a key, a comment nor
  // blank, gives a sentence naming it and the reason.
  ProfileResult Check() const;
  // Why `read` cannot serve as a settings file (the read failed, a NUL byte,
  // a line that is neither a section, a key, a comment nor blank); "" when it
  // can or when nothing is there. `maxBytes` is the bound it was read with.
  static std::string FileProblem(const FileReadResult& read, std::size_t maxBytes = kMaxProfileSize);

  // What the settings file holds that is read as nothing, each a sentence
  // naming the file, the line or key, and what is used instead: a key above
  // every section, a [Backup] Directory or [Files] SerialNumberFile that is
  // not an absolute path. None while only defaults are used. (Port devices
  // are named by ApplyPortOverrides.)
  std::vector<std::string> Warnings() const;

  // The administrator's file as it was found when these settings were made.
  const SystemSettings& System() const { return system_; }
  // Replaces it (tests, and programs that already read it).
  void UseSystemSettings(SystemSettings system) { system_ = std::move(system); }
  // From now on every read gives the default (ports, numbering file,
  // passwords, records store), whatever the file says.
  void UseDefaultsOnly() { defaultsOnly_ = true; }
  bool DefaultsOnly() const { return defaultsOnly_; }

  // Creates the settings directory (and the default data directory when the
  // serial-number file is not set) with mode 0700 where missing.
  ProfileResult EnsureDirectories() const;

  // The factory numbering file: [Files] SerialNumberFile when it is an absolute
  // path, else DefaultSerialNumberFile().
  std::string SerialNumberFile() const;
  // $XDG_DATA_HOME/trainradio/ProTestSerial.ini (fallback ~/.local/share/...);
  // inside the settings directory when that was chosen explicitly or by
  // $TRAINRADIO_CONFIG_DIR, so that a test or simulator run touches no real data.
  std::string DefaultSerialNumberFile() const;
  ProfileResult SetSerialNumberFile(const std::string& path);

  // [Files] LastFolder: the folder of the file last chosen in a file dialog,
  // when it is an absolute path; else "".
  std::string LastFileFolder() const;
  // Stores it; refused for a path that is not absolute or holds a line break,
  // and while only defaults are used. Writes nothing when it is unchanged.
  ProfileResult SetLastFileFolder(const std::string& folder);
  // [Files] TestPlan: the test plan chosen last; "" when none or not absolute.
  std::string TestPlanPath() const;
  ProfileResult SetTestPlanPath(const std::string& path);

  // The embedded records database: in the folder of DefaultSerialNumberFile().
  std::string DefaultRecordsFile() const;
  // [Records] Database: a PostgreSQL connection string or URI; "" for the embedded file.
  std::string RecordsDatabase() const;
  ProfileResult SetRecordsDatabase(const std::string& connection);
  // [Records] Bench, else this machine's host name.
  std::string RecordsBench() const;
  // Where records go and who writes them (the login name of the user).
  records::StoreConfig RecordStoreConfig() const;

  // Backups taken before a write: [Backup] Directory when it is an absolute
  // path, else DefaultBackupDirectory().
  std::string BackupDirectory() const;
  // "backups" beside DefaultSerialNumberFile().
  std::string DefaultBackupDirectory() const;
  // [Backup] Keep: how many backups stay, the oldest going first; 0 keeps all.
  // 500 when unset or not a number.
  std::size_t BackupKeep() const;
  // [Backup] BeforeWrite and VerifyAfterWrite: on unless set to 0.
  bool BackupBeforeWrite() const;
  bool VerifyAfterWrite() const;
  ProfileResult SetBackupBeforeWrite(bool on);
  ProfileResult SetVerifyAfterWrite(bool on);

  // The device configured for COM`port` ("" when none or out of 1..4).
  std::string PortOverride(std::uint32_t port) const;
  ProfileResult SetPortOverride(std::uint32_t port, const std::string& path);
  // Applies every configured override; returns a sentence for each one refused
  // (not an absolute path), leaving that port at its default.
  std::vector<std::string> ApplyPortOverrides(PortMapping& mapping) const;

  // True when `password` matches the stored hash of `kind` (or the factory
  // default when none is stored). Case-sensitive, constant-time; false for an
  // empty password and for a damaged stored hash.
  bool VerifyPassword(PasswordKind kind, std::string_view password) const;
  // Stores the hash of `password`; an empty password is refused, and so is a
  // password the system file locks (kNoPermission, saying who manages it).
  ProfileResult SetPassword(PasswordKind kind, std::string_view password);
  // Whether the system file decides this password (also when it is broken).
  bool PasswordLocked(PasswordKind kind) const;
  // Stores the hash of `password` in the system file (SystemSettings::
  // WriteTarget), replaced atomically with mode 0644 and the writer as owner;
  // the directory trainradio is made with mode 0755 when missing. A broken
  // system file, or a directory this user cannot write, is refused.
  ProfileResult SetSystemPassword(PasswordKind kind, std::string_view password) const;
  // Why `--system` cannot write the system file here ("" when it can try).
  std::string SystemWriteProblem() const;
  // True when a hash of `kind` is stored (the factory default is not in use).
  bool HasStoredPassword(PasswordKind kind) const;

 private:
  // The stored value, or "" when none is stored or only defaults are used.
  std::string Read(const char* section, const std::string& key, std::size_t bufferSize) const;
  // The file parsed once; parsed again only when it changed on disk.
  std::shared_ptr<const IniSnapshot> Profile() const;

  // kNoPermission, naming who manages `what`, when the system file locks it.
  ProfileResult LockedRefusal(const char* section, const char* key, const std::string& what) const;

  struct ProfileCache;
  std::string directory_;
  std::shared_ptr<ProfileCache> cache_;
  SystemSettings system_ = SystemSettings::FromEnvironment();
  bool isolated_ = false;
  bool defaultsOnly_ = false;
};

}  // namespace trainradio
