/*
 * Finds the per-user settings directory from an explicit argument or the environment, reads the
 * INI profile there, and answers each setting with a default where the file is silent or invalid.
 * Every read goes through Read. In Read, a value locked by the system settings wins, then
 * defaults-only mode blanks the user file, then a parsed snapshot is consulted. Profile keeps that
 * snapshot in a cache shared by copies of the object and reparses it only when the file's stat
 * changes. Check validates the file once and seeds that cache with what it parsed. Setters
 * validate paths, line breaks, locks or port range, then write straight to the file through
 * IniProfile; Profile's per-call stat comparison is what notices the rewritten file.
 */
#include "app/user_settings.h"

#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/accounts.h"
#include "core/bounded_file.h"
#include "core/directories.h"
#include "core/errno_text.h"
#include "records/postgres_session.h"

namespace trainradio {

namespace {

// Section and key names of the profile; Read passes the same names to the system lock check and to
// the user file, so both look up one spelling.
constexpr const char* kSectionPorts = "Ports";
constexpr const char* kSectionFiles = "Files";
constexpr const char* kKeySerialNumberFile = "SerialNumberFile";
constexpr const char* kKeyLastFolder = "LastFolder";
constexpr const char* kKeyTestPlan = "TestPlan";
constexpr const char* kSectionRecords = "Records";
constexpr const char* kKeyDatabase = "Database";
constexpr const char* kKeyBench = "Bench";
constexpr const char* kSectionBackup = "Backup";
constexpr const char* kKeyBackupDirectory = "Directory";
constexpr const char* kKeyBackupKeep = "Keep";
constexpr const char* kKeyBackupBeforeWrite = "BeforeWrite";
constexpr const char* kKeyVerifyAfterWrite = "VerifyAfterWrite";
// Returned by BackupKeep whenever [Backup] Keep is unset or not a plain number of at most nine
// digits.
constexpr std::size_t kDefaultBackupKeep = 500;
// Buffer bound passed as bufferSize for path-like and other free-text values.
constexpr std::size_t kPathBufferSize = 4096;


// Ports are keyed by number: port 3 gives "COM3"; callers keep the port within
// kFirstMappedPort..kLastMappedPort.
std::string PortKey(std::uint32_t port) { return "COM" + std::to_string(port); }

// Only a leading slash counts, and an empty string is never absolute, so unset keys fall through
// to defaults.
bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Gives "" for an unset variable and for an empty or relative one, so callers treat both alike and
// take their next fallback.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  std::string text = value;
  return IsAbsolute(text) ? text : std::string();
}

// Falls back from $HOME to the account's home entry and then to /tmp, so the result is always
// absolute and usable as a base for default directories.
std::string HomeDirectory() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  if (const auto account = AccountOf(::getuid())) home = account->home;
  return IsAbsolute(home) ? home : std::string("/tmp");
}

// Drops trailing slashes but keeps a lone root: "/a/b//" gives "/a/b" and "//" gives "/", so
// appending "/name" adds exactly one separator below the root.
std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}



// Turns a failed bounded read into its reason sentence; kTooLarge states the bound in whole MiB,
// so 16 MiB prints 16. Returns "" when nothing failed or the file is absent, which callers treat
// as no problem.
std::string ReadReason(const FileReadResult& read, std::size_t maxBytes = UserSettings::kMaxProfileSize) {
  switch (read.error) {
    case FileReadError::kDirectory:
      return "这是一个目录";
    case FileReadError::kNotRegular:
      return "不是普通文件";
    case FileReadError::kTooLarge:
      return "文件过大（超过 " + std::to_string(maxBytes / (1024 * 1024)) + " MB）";
    case FileReadError::kSystem:
      return ErrnoText(read.sysError);
    case FileReadError::kNone:
    case FileReadError::kAbsent:
      break;
  }
  return {};
}

constexpr const char* kNulReason = "含有空字节，不是文本文件";

// The reason a file whose first stray line is `number` (0: none) is not a
// settings file, or "".
std::string StrayLineReason(std::size_t number) {
  if (number == 0) return {};
  return "第 " + std::to_string(number) + " 行既不是 [节] 也不是 键=值";
}

// The reason the bytes are not a settings file, or "" when every line is a
// section, a key, a comment or blank.
std::string ContentReason(const std::string& content) {
  // The NUL byte is reported before any line is parsed, in the same order Check uses; the empty
  // path only labels the snapshot.
  if (content.find('\0') != std::string::npos) return kNulReason;
  return StrayLineReason(IniSnapshot::OfContent({}, content).StrayLine());
}

}  // namespace

// The cache is created here and, being a shared_ptr, is shared by copies. An explicit directory or
// $TRAINRADIO_CONFIG_DIR marks the settings isolated, which later puts default data files inside
// them; otherwise XDG_CONFIG_HOME=/x/ gives /x/trainradio.
UserSettings::UserSettings(std::optional<std::string> directory) : cache_(std::make_shared<ProfileCache>()) {
  // An empty argument counts as none and falls through to the environment.
  if (directory && !directory->empty()) {
    directory_ = TrimSlashes(*directory);
    isolated_ = true;
    return;
  }
  if (std::string dir = AbsoluteEnv("TRAINRADIO_CONFIG_DIR"); !dir.empty()) {
    directory_ = TrimSlashes(dir);
    isolated_ = true;
    return;
  }
  std::string base = AbsoluteEnv("XDG_CONFIG_HOME");
  if (base.empty()) base = HomeDirectory() + "/.config";
  directory_ = TrimSlashes(base) + "/trainradio";
}

std::string UserSettings::ProfilePath() const { return directory_ + "/" + kProfileName; }

// The file's identity and change time; a save by any program renames a new
// file in or changes these.
struct UserSettings::ProfileCache {
  // Guards the other fields; Check and Profile both take it, also from copies that share this
  // cache.
  std::mutex mutex;
  // True only while the cached parse belongs to a file that existed, so a missing file makes
  // Profile reparse on each call.
  bool valid = false;
  // The stat taken for the cached parse, compared field by field in Profile.
  struct stat seen {};
  // Handed out as a shared_ptr, so a caller keeps a consistent snapshot after a later reparse
  // replaces this one.
  std::shared_ptr<const IniSnapshot> snapshot;
};

// A missing directory or file returns success without touching the cache. The file is stat'ed
// before it is read. If it is replaced between the two, the cache holds the older identity, and
// the next Profile call reparses instead of keeping content under the wrong stat.
ProfileResult UserSettings::Check() const {
  struct stat info {};
  if (::stat(directory_.c_str(), &info) != 0) {
    const int error = errno;
    // ENOENT means no settings yet; any other stat error, such as EACCES, reports the directory as
    // unusable.
    if (error == ENOENT) return {};
    return {ProfileError::kNotAFile, "设置目录 " + directory_ + " 无法使用：" + ErrnoText(error)};
  }
  if (!S_ISDIR(info.st_mode)) {
    return {ProfileError::kNotAFile, "设置目录 " + directory_ + " 无法使用：不是目录"};
  }
  struct stat seen {};
  const bool exists = ::stat(ProfilePath().c_str(), &seen) == 0;
  FileBuffer bytes;
  FileReadResult read = ReadBoundedFile(ProfilePath(), kMaxProfileSize, bytes);
  if (read.error == FileReadError::kAbsent) return {};
  // The file is checked by the pass that indexes it, so that it is gone
  // through once; the reads that follow use that index.
  std::shared_ptr<const IniSnapshot> snapshot;
  std::string reason = ReadReason(read);
  // The raw bytes are scanned for NUL before parsing, so a file holding one is never parsed here.
  if (read.ok() && std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    reason = kNulReason;
  } else if (read.ok()) {
    snapshot = std::make_shared<const IniSnapshot>(IniSnapshot::OfContent(ProfilePath(), std::move(bytes)));
    reason = StrayLineReason(snapshot->StrayLine());
  }
  // Only a usable file seeds the cache; valid follows whether the earlier stat succeeded, so a
  // file that vanished in between is parsed again later.
  if (reason.empty()) {
    std::lock_guard lock(cache_->mutex);
    cache_->snapshot = std::move(snapshot);
    cache_->valid = exists;
    cache_->seen = seen;
    return {};
  }
  // Directory or non-regular file gives kNotAFile, EACCES or EPERM gives kNoPermission; too large,
  // other system errors, a NUL byte or a stray line all give kIoError.
  ProfileError error = ProfileError::kIoError;
  if (read.error == FileReadError::kDirectory || read.error == FileReadError::kNotRegular) {
    error = ProfileError::kNotAFile;
  } else if (read.error == FileReadError::kSystem && (read.sysError == EACCES || read.sysError == EPERM)) {
    error = ProfileError::kNoPermission;
  }
  return {error, "设置文件 " + ProfilePath() + " 无法使用：" + reason};
}

// Reparses when nothing valid is cached, when the file is missing, or when device, inode, size,
// mtime or ctime (to the nanosecond) differ; a new file renamed in changes the inode, and an
// in-place rewrite changes the times.
std::shared_ptr<const IniSnapshot> UserSettings::Profile() const {
  struct stat now {};
  const bool exists = ::stat(ProfilePath().c_str(), &now) == 0;
  std::lock_guard lock(cache_->mutex);
  const struct stat& seen = cache_->seen;
  const bool same = cache_->valid && exists && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino &&
                    now.st_size == seen.st_size && now.st_mtim.tv_sec == seen.st_mtim.tv_sec &&
                    now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec && now.st_ctim.tv_sec == seen.st_ctim.tv_sec &&
                    now.st_ctim.tv_nsec == seen.st_ctim.tv_nsec;
  if (!same) {
    // make_shared here means the returned pointer is non-null even for a missing file, so Read and
    // others dereference it directly.
    cache_->snapshot = std::make_shared<const IniSnapshot>(IniProfile(ProfilePath()).Snapshot());
    // A missing file is looked at again on every read: it may appear any time.
    cache_->valid = exists;
    cache_->seen = now;
  }
  return cache_->snapshot;
}

// Absent input is no problem; a successful read is judged by its content, and a failed one by its
// read error with the bound it was read under.
std::string UserSettings::FileProblem(const FileReadResult& read, std::size_t maxBytes) {
  if (read.error == FileReadError::kAbsent) return {};
  return read.ok() ? ContentReason(read.content) : ReadReason(read, maxBytes);
}

// Setters of lockable keys call this before writing anything; a broken system file is cited by its
// own problem text instead of by who manages it.
ProfileResult UserSettings::LockedRefusal(const char* section, const char* key, const std::string& what) const {
  if (!system_.Locked(section, key)) return {};
  if (system_.Broken()) return {ProfileError::kNoPermission, system_.Problem() + what + "不能在此修改。"};
  return {ProfileError::kNoPermission, what + system_.LockedBy() + "，不能在此修改。"};
}

// A system lock is checked before defaultsOnly_, so locked values still apply after
// UseDefaultsOnly.
std::string UserSettings::Read(const char* section, const std::string& key, std::size_t bufferSize) const {
  if (std::optional<std::string> locked = system_.Locked(section, key)) return *locked;
  if (defaultsOnly_) return {};
  return Profile()->ReadString(section, key, "", bufferSize);
}

// The default data directory is also needed whenever no records database is set, because
// DefaultRecordsFile puts the SQLite file beside DefaultSerialNumberFile even when a custom
// serial-number file is configured.
ProfileResult UserSettings::EnsureDirectories() const {
  ProfileResult result = MakeDirectories(directory_);
  if (!result.ok()) return result;
  const std::string configured = Read(kSectionFiles, kKeySerialNumberFile, kPathBufferSize);
  if (!IsAbsolute(configured) || RecordsDatabase().empty()) {
    const std::string file = DefaultSerialNumberFile();
    // The default path always holds a slash, so this cuts at the last one:
    // /h/.local/share/trainradio/ProTestSerial.ini gives /h/.local/share/trainradio.
    result = MakeDirectories(file.substr(0, file.find_last_of('/')));
  }
  return result;
}

std::string UserSettings::DefaultSerialNumberFile() const {
  // Isolated settings keep their data files in the settings directory itself.
  if (isolated_) return directory_ + "/" + kSerialNumberFileName;
  std::string base = AbsoluteEnv("XDG_DATA_HOME");
  if (base.empty()) base = HomeDirectory() + "/.local/share";
  return TrimSlashes(base) + "/trainradio/" + kSerialNumberFileName;
}

std::string UserSettings::BackupDirectory() const {
  const std::string configured = Read(kSectionBackup, kKeyBackupDirectory, kPathBufferSize);
  // A relative or empty value falls back to the default; Warnings reports the relative case.
  return IsAbsolute(configured) ? TrimSlashes(configured) : DefaultBackupDirectory();
}

std::string UserSettings::DefaultBackupDirectory() const {
  const std::string file = DefaultSerialNumberFile();
  // The +1 keeps the slash: .../trainradio/ProTestSerial.ini becomes .../trainradio/backups.
  return file.substr(0, file.find_last_of('/') + 1) + "backups";
}

std::vector<std::string> UserSettings::Warnings() const {
  std::vector<std::string> warnings;
  if (defaultsOnly_) return warnings;
  const std::shared_ptr<const IniSnapshot> profile = Profile();
  // KeyBeforeSection gives 0 when every key sits under a section.
  if (const std::size_t line = profile->KeyBeforeSection(); line != 0) {
    warnings.push_back("设置文件 " + ProfilePath() + " 第 " + std::to_string(line) +
                       " 行的键不在任何 [节] 之下，已忽略");
  }
  const struct {
    const char* section;
    const char* key;
    std::string instead;
  } paths[] = {
      {kSectionBackup, kKeyBackupDirectory, DefaultBackupDirectory()},
      {kSectionFiles, kKeySerialNumberFile, DefaultSerialNumberFile()},
  };
  for (const auto& path : paths) {
    // A locked key is answered by the system file, so a relative user value there is neither used
    // nor reported.
    if (system_.Locked(path.section, path.key)) continue;
    const std::string value = profile->ReadString(path.section, path.key, "", kPathBufferSize);
    // Empty means unset and is not worth a warning.
    if (value.empty() || IsAbsolute(value)) continue;
    warnings.push_back(ProfilePath() + " 中 [" + path.section + "] " + path.key + "=" + value +
                       " 不是绝对路径，仍使用 " + path.instead);
  }
  return warnings;
}

std::size_t UserSettings::BackupKeep() const {
  const std::string text = Read(kSectionBackup, kKeyBackupKeep, kPathBufferSize);
  // Only plain digits up to nine characters pass, so stoul cannot overflow: "0" gives 0, while
  // "-1", " 5" or "1234567890" give 500.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) {
    return kDefaultBackupKeep;
  }
  return static_cast<std::size_t>(std::stoul(text));
}

// Anything but exactly "0" turns these on, including empty, "false" or "no".
bool UserSettings::BackupBeforeWrite() const { return Read(kSectionBackup, kKeyBackupBeforeWrite, 16) != "0"; }
bool UserSettings::VerifyAfterWrite() const { return Read(kSectionBackup, kKeyVerifyAfterWrite, 16) != "0"; }

ProfileResult UserSettings::SetBackupBeforeWrite(bool on) {
  return IniProfile(ProfilePath()).WriteString(kSectionBackup, kKeyBackupBeforeWrite, on ? "1" : "0");
}

ProfileResult UserSettings::SetVerifyAfterWrite(bool on) {
  return IniProfile(ProfilePath()).WriteString(kSectionBackup, kKeyVerifyAfterWrite, on ? "1" : "0");
}

std::string UserSettings::DefaultRecordsFile() const {
  const std::string file = DefaultSerialNumberFile();
  return file.substr(0, file.find_last_of('/') + 1) + kRecordsFileName;
}

std::string UserSettings::RecordsDatabase() const {
  return Read(kSectionRecords, kKeyDatabase, kPathBufferSize);
}

ProfileResult UserSettings::SetRecordsDatabase(const std::string& connection) {
  if (ProfileResult locked = LockedRefusal(kSectionRecords, kKeyDatabase, "记录数据库"); !locked.ok()) {
    return locked;
  }
  // Checked after the lock, so a locked key is refused as locked before its content is looked at.
  if (records::PostgresSession::HoldsPassword(connection)) {
    return {ProfileError::kBadName, "记录数据库连接串中不得写密码，请改用 ~/.pgpass（或 PGPASSFILE）或证书登录"};
  }
  // An empty connection deletes the key instead of storing an empty value, which sends records
  // back to the embedded file.
  if (connection.empty()) return IniProfile(ProfilePath()).DeleteKey(kSectionRecords, kKeyDatabase);
  return IniProfile(ProfilePath()).WriteString(kSectionRecords, kKeyDatabase, connection);
}

std::string UserSettings::RecordsBench() const {
  const std::string bench = Read(kSectionRecords, kKeyBench, kPathBufferSize);
  // An unset or empty bench falls back to the host name.
  return bench.empty() ? records::HostName() : bench;
}

records::StoreConfig UserSettings::RecordStoreConfig() const {
  records::StoreConfig config;
  config.database = RecordsDatabase();
  // sqlitePath is filled even when database is set; choosing between them is left to the records
  // store.
  config.sqlitePath = DefaultRecordsFile();
  config.bench = RecordsBench();
  config.operatorName = records::LoginName();
  return config;
}

std::string UserSettings::SerialNumberFile() const {
  const std::string configured = Read(kSectionFiles, kKeySerialNumberFile, kPathBufferSize);
  return IsAbsolute(configured) ? configured : DefaultSerialNumberFile();
}

std::string UserSettings::LastFileFolder() const {
  const std::string folder = Read(kSectionFiles, kKeyLastFolder, kPathBufferSize);
  return IsAbsolute(folder) ? folder : std::string();
}

ProfileResult UserSettings::SetLastFileFolder(const std::string& folder) {
  // A file that could not be read is not written either: it may be someone's.
  if (defaultsOnly_) return {ProfileError::kBadName, "设置文件不可用，未记住文件夹"};
  // A CR or LF would split the stored INI line, so such folders are refused along with relative
  // ones.
  if (!IsAbsolute(folder) || folder.find_first_of("\r\n") != std::string::npos) {
    return {ProfileError::kBadName, "文件夹必须是不含换行的绝对路径：" + folder};
  }
  // LastFileFolder returns "" for a relative stored value, so only an unchanged absolute folder
  // skips the rewrite.
  if (folder == LastFileFolder()) return {};
  return IniProfile(ProfilePath()).WriteString(kSectionFiles, kKeyLastFolder, folder);
}

std::string UserSettings::TestPlanPath() const {
  const std::string path = Read(kSectionFiles, kKeyTestPlan, kPathBufferSize);
  return IsAbsolute(path) ? path : std::string();
}

ProfileResult UserSettings::SetTestPlanPath(const std::string& path) {
  if (defaultsOnly_) return {ProfileError::kBadName, "设置文件不可用，未记住测试计划"};
  if (!IsAbsolute(path) || path.find_first_of("\r\n") != std::string::npos) {
    return {ProfileError::kBadName, "测试计划必须是不含换行的绝对路径：" + path};
  }
  if (path == TestPlanPath()) return {};
  return IniProfile(ProfilePath()).WriteString(kSectionFiles, kKeyTestPlan, path);
}

ProfileResult UserSettings::SetSerialNumberFile(const std::string& path) {
  // The path check comes before the lock check, so a relative path is reported as such even for a
  // locked key.
  if (!IsAbsolute(path)) return {ProfileError::kBadName, "编号文件必须是绝对路径：" + path};
  if (ProfileResult locked = LockedRefusal(kSectionFiles, kKeySerialNumberFile, "编号文件"); !locked.ok()) {
    return locked;
  }
  return IniProfile(ProfilePath()).WriteString(kSectionFiles, kKeySerialNumberFile, path);
}

std::string UserSettings::PortOverride(std::uint32_t port) const {
  // Ports outside the range, such as 0 or 5, return "" without reading the file.
  if (port < kFirstMappedPort || port > kLastMappedPort) return {};
  return Read(kSectionPorts, PortKey(port), kPathBufferSize);
}

ProfileResult UserSettings::SetPortOverride(std::uint32_t port, const std::string& path) {
  if (port < kFirstMappedPort || port > kLastMappedPort) {
    return {ProfileError::kBadName, "端口号 " + std::to_string(port) + " 无效，应为 1 到 4"};
  }
  if (!IsAbsolute(path)) return {ProfileError::kBadName, "串口设备必须是绝对路径：" + path};
  return IniProfile(ProfilePath()).WriteString(kSectionPorts, PortKey(port), path);
}

std::vector<std::string> UserSettings::ApplyPortOverrides(PortMapping& mapping) const {
  std::vector<std::string> problems;
  if (defaultsOnly_) return problems;
  std::vector<std::string> keys;
  for (std::uint32_t port = kFirstMappedPort; port <= kLastMappedPort; ++port) keys.push_back(PortKey(port));
  // All four in one go: [Ports] may hold many lines of other tools.
  const std::vector<std::string> paths = Profile()->ReadStrings(kSectionPorts, keys, "", kPathBufferSize);
  for (std::uint32_t port = kFirstMappedPort; port <= kLastMappedPort; ++port) {
    // ReadStrings answers in key order, so port 1 sits at index 0.
    const std::string& path = paths[port - kFirstMappedPort];
    if (path.empty()) continue;
    // A refused override leaves the port at its default device, which the sentence names.
    if (!mapping.SetOverride(port, path)) {
      problems.push_back(ProfilePath() + " 中 [Ports] " + PortKey(port) + "=" + path +
                         " 不是绝对路径，仍使用 " + PortMapping::DefaultDevicePath(port));
    }
  }
  return problems;
}


}  // namespace trainradio
