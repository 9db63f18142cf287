/*
 * Finds and reads the administrator's settings file. CandidateFiles lists /etc/xdg, then each
 * absolute $XDG_CONFIG_DIRS entry once, and Load takes the first path where anything exists. A
 * readable, well-formed file records a value for each lockable key it sets; a file that is present
 * but unusable locks every lockable key to an empty value. Locked answers lookups with names
 * compared without regard to ASCII case, and WriteTarget reuses the winning path or picks the
 * first directory of the environment list.
 */
#include "app/system_settings.h"

#include "core/accounts.h"

#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/user_settings.h"
#include "core/bounded_file.h"
#include "core/ini_profile.h"

namespace trainradio {
namespace {

struct LockableKey {
  const char* section;
  const char* key;
};

constexpr LockableKey kLockableKeys[] = {
    {"Security", "ProductionTestPasswordHash"},
    {"Security", "MonitorPasswordHash"},
    {"Files", "SerialNumberFile"},
    {"Records", "Database"},
    {"Records", "Bench"},
};

// Values never hold a line end, so this default tells a missing key from an empty one.
constexpr const char* kMissing = "\n";
constexpr std::size_t kValueBufferSize = 4096;

// Lengths must be equal, since the four-iterator std::equal compares sizes. Only A–Z are folded,
// so "Records" matches "RECORDS" but non-ASCII bytes compare exactly.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool IsLockable(std::string_view section, std::string_view key) {
  return std::any_of(std::begin(kLockableKeys), std::end(kLockableKeys), [&](const LockableKey& k) {
    return SameName(section, k.section) && SameName(key, k.key);
  });
}

// Keeps a lone '/' so the root stays a path: "/etc/xdg//" becomes "/etc/xdg", and "/" stays "/".
std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Splits on ':' and keeps only entries that start with '/': "/opt/a:rel::/usr/" gives "/opt/a" and
// "/usr". A null list, as for an unset variable, gives none.
std::vector<std::string> AbsoluteDirectories(const char* list) {
  std::vector<std::string> directories;
  if (list == nullptr) return directories;
  std::string_view rest = list;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string entry = TrimSlashes(std::string(rest.substr(0, colon)));
    if (!entry.empty() && entry.front() == '/') directories.push_back(entry);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return directories;
}

std::string OwnerName(uid_t uid) {
  // Falls back to the numeric id when no account or an empty name is found, e.g. "uid 1001".
  if (const auto account = AccountOf(uid); account && !account->name.empty()) return account->name;
  return "uid " + std::to_string(uid);
}

std::string BrokenText(const std::string& path, const std::string& reason) {
  return "系统设置文件 " + path + " 无法使用：" + reason + "。在系统管理员修复它之前，生产测试和监视窗口保持关闭。";
}

}  // namespace

std::vector<std::string> SystemSettings::CandidateFiles(const char* xdgConfigDirs,
                                                        const std::string& fixedDirectory) {
  std::vector<std::string> directories = {TrimSlashes(fixedDirectory)};
  for (std::string& directory : AbsoluteDirectories(xdgConfigDirs)) {
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  }
  std::vector<std::string> files;
  for (const std::string& directory : directories) {
    // Without this, the root directory would produce "//trainradio/...".
    files.push_back((directory == "/" ? std::string() : directory) + "/" + kRelativePath);
  }
  return files;
}

SystemSettings SystemSettings::FromEnvironment() { return Load(CandidateFiles(std::getenv("XDG_CONFIG_DIRS"))); }

std::string SystemSettings::WriteTarget(const char* xdgConfigDirs, const SystemSettings& current) {
  if (current.State() != SystemFileState::kAbsent) return current.Path();
  const std::vector<std::string> directories = AbsoluteDirectories(xdgConfigDirs);
  // Unlike CandidateFiles, /etc/xdg is used here only when the environment lists no absolute
  // directory.
  const std::string directory = directories.empty() ? std::string(kFixedDirectory) : directories.front();
  return (directory == "/" ? std::string() : directory) + "/" + kRelativePath;
}

SystemSettings SystemSettings::Load(const std::vector<std::string>& candidates) {
  SystemSettings settings;
  for (const std::string& path : candidates) {
    struct stat info {};
    // Only a missing path or a non-directory component skips the candidate. Any other stat failure
    // still claims it, and the read below decides what it is.
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
    settings.path_ = path;
    settings.manager_ = OwnerName(info.st_uid);
    const FileReadResult read = ReadBoundedFile(path, kMaxFileSize);
    if (read.error == FileReadError::kAbsent) continue;  // gone since the look
    std::string reason = UserSettings::FileProblem(read, kMaxFileSize);
    // The bytes just checked, not the file read again.
    const IniSnapshot snapshot = IniSnapshot::OfContent(path, reason.empty() ? read.content : std::string());
    // A lock written above its section would be taken by nobody.
    if (reason.empty() && snapshot.KeyBeforeSection() != 0) {
      reason = "第 " + std::to_string(snapshot.KeyBeforeSection()) + " 行的键不在任何 [节] 之下";
    }
    if (!reason.empty()) {
      settings.state_ = SystemFileState::kBroken;
      settings.problem_ = BrokenText(path, reason);
      // A broken file ends the search. Later candidates are not consulted, so a damaged file is
      // not passed over for one further down the list.
      return settings;
    }
    settings.state_ = SystemFileState::kUsable;
    for (const LockableKey& k : kLockableKeys) {
      std::string value = snapshot.ReadString(k.section, k.key, kMissing, kValueBufferSize);
      // Only keys present in the file are locked. A key written with an empty value is still
      // locked, to "".
      if (value != kMissing) settings.locked_.push_back({k.section, k.key, std::move(value)});
    }
    return settings;
  }
  return settings;
}

std::optional<std::string> SystemSettings::Locked(std::string_view section, std::string_view key) const {
  if (state_ == SystemFileState::kBroken) {
    // A broken file answers "" for lockable keys and nullopt for all others.
    return IsLockable(section, key) ? std::optional<std::string>(std::string()) : std::nullopt;
  }
  for (const Value& v : locked_) {
    if (SameName(section, v.section) && SameName(key, v.key)) return v.value;
  }
  return std::nullopt;
}

std::string SystemSettings::LockedBy() const {
  return "由系统管理员（" + manager_ + "）在 " + path_ + " 中设定";
}

}  // namespace trainradio
