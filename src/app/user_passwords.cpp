// The passwords of the guarded windows: stored only as hashes, in the user's
// settings or, for every user of the machine, in the system-wide file.

#include "app/user_settings.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/directories.h"
#include "core/errno_text.h"

namespace trainradio {

namespace {

constexpr const char* kSectionSecurity = "Security";

// Factory defaults, kept only as hashes so that no clear text ships in the
// program or lands in a settings file.
constexpr const char* kDefaultProductionTestHash =
    "$argon2id$v=19$m=65536,t=2,p=1$6tx6jdmy+EP7kzuNZvlqIQ$+1pvx5aNljlopyyUmk3DSfC8khPRoc/5/xs/XKZnwHQ";
constexpr const char* kDefaultMonitorHash =
    "$argon2id$v=19$m=65536,t=2,p=1$IM2AFFJjz+7wjN2asXSo3Q$0NyWko9AXlYV9c5VFDgLvk8DbI5pK2adfZGR5pT1Q+w";

const char* HashKey(PasswordKind kind) {
  return kind == PasswordKind::kMonitor ? "MonitorPasswordHash" : "ProductionTestPasswordHash";
}

const char* PasswordName(PasswordKind kind) {
  return kind == PasswordKind::kMonitor ? "监视窗口的密码" : "生产测试的密码";
}

bool SodiumReady() { return ::sodium_init() >= 0; }

// The libsodium password hash of `password` into `hash`.
ProfileResult HashPassword(std::string_view password, char (&hash)[crypto_pwhash_STRBYTES]) {
  if (password.empty()) return {ProfileError::kBadName, "密码不能为空"};
  if (!SodiumReady()) return {ProfileError::kIoError, "无法初始化密码散列库"};
  if (::crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return {ProfileError::kIoError, "无法计算密码散列（内存不足）"};
  }
  return {};
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Why the system file's directory or the file itself may not be written by
// this user: run as root with someone else's environment, a link or a
// directory another user controls could turn the write onto any file.
// "" when nothing of it exists yet or both are safe.
std::string UnsafeSystemPath(const std::string& target) {
  const std::string directory = ParentOf(target);
  struct stat info {};
  if (::lstat(directory.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) return "系统设置目录 " + directory + " 是符号链接";
    if (!S_ISDIR(info.st_mode)) return "系统设置目录 " + directory + " 不是目录";
    if ((info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & 022) != 0) {
      return "系统设置目录 " + directory + " 可被其他用户修改（应属于 root，权限 0755）";
    }
  }
  if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return "系统设置文件 " + target + (S_ISLNK(info.st_mode) ? " 是符号链接" : " 不是普通文件");
  }
  return {};
}

}  // namespace

bool UserSettings::VerifyPassword(PasswordKind kind, std::string_view password) const {
  if (password.empty() || !SodiumReady()) return false;
  std::string hash = Read(kSectionSecurity, HashKey(kind), 256);
  // A locked empty hash is a mistake of the system file, not the default;
  // a broken system file locks every hash this way.
  if (hash.empty() && PasswordLocked(kind)) return false;
  if (hash.empty()) {
    hash = kind == PasswordKind::kMonitor ? kDefaultMonitorHash : kDefaultProductionTestHash;
  }
  // The verifier reads at most this many bytes; a longer value is damaged.
  if (hash.size() >= crypto_pwhash_STRBYTES) return false;
  char buffer[crypto_pwhash_STRBYTES] = {};
  std::memcpy(buffer, hash.data(), hash.size());
  return ::crypto_pwhash_str_verify(buffer, password.data(), password.size()) == 0;
}

ProfileResult UserSettings::SetPassword(PasswordKind kind, std::string_view password) {
  if (password.empty()) return {ProfileError::kBadName, "密码不能为空"};
  if (ProfileResult locked = LockedRefusal(kSectionSecurity, HashKey(kind), PasswordName(kind)); !locked.ok()) {
    return locked;
  }
  char hash[crypto_pwhash_STRBYTES] = {};
  if (ProfileResult hashed = HashPassword(password, hash); !hashed.ok()) return hashed;
  if (ProfileResult made = MakeDirectories(directory_); !made.ok()) return made;
  return IniProfile(ProfilePath()).WriteString(kSectionSecurity, HashKey(kind), hash);
}

bool UserSettings::HasStoredPassword(PasswordKind kind) const {
  return PasswordLocked(kind) || !Read(kSectionSecurity, HashKey(kind), 256).empty();
}

bool UserSettings::PasswordLocked(PasswordKind kind) const {
  return system_.Locked(kSectionSecurity, HashKey(kind)).has_value();
}

std::string UserSettings::SystemWriteProblem() const {
  if (system_.Broken()) return system_.Problem();
  const std::string target = SystemSettings::WriteTarget(std::getenv("XDG_CONFIG_DIRS"), system_);
  const std::string directory = ParentOf(target);
  if (std::string unsafe = UnsafeSystemPath(target); !unsafe.empty()) return unsafe;
  struct stat info {};
  const bool exists = ::stat(directory.c_str(), &info) == 0;
  // The directory is made below its parent when missing.
  const std::string writable = exists ? directory : ParentOf(directory);
  if (::faccessat(AT_FDCWD, writable.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    return "无法写入系统设置目录 " + writable + "：" + ErrnoText(error) +
           "。--system 需要以 root 身份运行（例如 sudo trainradio --set-password production --system）";
  }
  return {};
}

ProfileResult UserSettings::SetSystemPassword(PasswordKind kind, std::string_view password) const {
  if (password.empty()) return {ProfileError::kBadName, "密码不能为空"};
  if (const std::string problem = SystemWriteProblem(); !problem.empty()) {
    return {ProfileError::kNoPermission, problem};
  }
  char hash[crypto_pwhash_STRBYTES] = {};
  if (ProfileResult hashed = HashPassword(password, hash); !hashed.ok()) return hashed;
  const std::string target = SystemSettings::WriteTarget(std::getenv("XDG_CONFIG_DIRS"), system_);
  const std::string directory = ParentOf(target);
  // Everyone runs the program and must read the file; only its owner changes it.
  if (::mkdir(directory.c_str(), 0755) == 0) {
    ::chmod(directory.c_str(), 0755);
  } else if (errno != EEXIST) {
    const int error = errno;
    return {error == EACCES || error == EPERM ? ProfileError::kNoPermission : ProfileError::kIoError,
            "无法创建目录 " + directory + "：" + ErrnoText(error)};
  }
  // Again, now that the directory is there: someone may have made it first.
  if (std::string unsafe = UnsafeSystemPath(target); !unsafe.empty()) {
    return {ProfileError::kNoPermission, unsafe};
  }
  IniProfile profile(target);
  profile.SetExactWriteMode(0644);
  return profile.WriteString(kSectionSecurity, HashKey(kind), hash);
}

}  // namespace trainradio
