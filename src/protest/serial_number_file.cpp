/*
 * Keeps factory numbering in one INI section. Load reads one snapshot without locking and fills
 * defaults for absent or empty values. RecordUse and SaveRange each take an ExclusiveFileLock on
 * path + ".lock" and write their keys with a single WriteStrings while it is held; the lock is
 * released when the function returns and the lock object is destroyed. A lock not taken within
 * lockWait_ becomes a kIoError result that names the lock file.
 */
#include "protest/serial_number_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace trainradio::protest {

namespace {

constexpr std::size_t kValueBuffer = 254;
constexpr const char* kLockSuffix = ".lock";
constexpr std::chrono::milliseconds kLockRetry{10};

// Pads to at least four digits: 41 gives "0041", and 12345 keeps all five.
std::string Format04(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%04lld", value);
  return text;
}

std::string LockFailure(const std::string& lockPath, const std::string& reason) {
  return "无法锁定文件 " + lockPath + ": " + reason;
}

// Exclusive lock on "<path>.lock", held while the object lives. The lock file
// is never removed: removing it would let a waiter lock a file nobody else sees.
// A holder keeps it only for a few file writes, so a lock that stays taken
// for the whole wait means a program hangs; that is reported, not waited out.
class ExclusiveFileLock {
 public:
  ExclusiveFileLock(const std::string& path, std::chrono::milliseconds wait) {
    const std::string lockPath = path + kLockSuffix;
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    // A failure to create the folder is ignored here; the open below then fails and reports the
    // reason.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // Read-only is enough for a lock, and lets another account lock the file
    // the first one created.
    fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = LockFailure(lockPath, std::error_code(errno, std::generic_category()).message());
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Non-blocking attempts repeat every kLockRetry until the deadline, about 300 tries with the
    // default 3000 ms wait; EINTR retries at once without a sleep.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EINTR) continue;
      if (err == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLockRetry);
        continue;
      }
      // A lock still busy at the deadline gets its own message, and any other error gives the
      // system's text. The descriptor is closed so that locked() reports false.
      error_ = LockFailure(lockPath, err == EWOULDBLOCK ? "另一个程序一直占用该文件"
                                                       : std::error_code(err, std::generic_category()).message());
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~ExclusiveFileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace

SerialNumberFile::SerialNumberFile(std::string path, std::chrono::milliseconds lockWait)
    : profile_(std::move(path)), lockWait_(lockWait) {}

SerialNumbering SerialNumberFile::Load(ProfileResult* result) const {
  SerialNumbering n;
  ProfileResult first;
  const IniSnapshot snapshot = profile_.Snapshot();
  n.typeIndex = snapshot.ReadInt(kSerialSection, kKeyType, 0, &first);
  // Only the Type read's status is reported, and a missing file counts as success, so callers get
  // the defaults with an ok result.
  if (result) *result = first.error == ProfileError::kNotFound ? ProfileResult{} : first;
  const int last = snapshot.ReadInt(kSerialSection, kKeyLastSequence, 0);
  // Widening before adding one keeps INT_MAX from overflowing: a stored 41 gives "0042", and
  // INT_MAX gives "2147483648".
  n.nextSequence = Format04(static_cast<long long>(last) + 1);
  n.batch = snapshot.ReadString(kSerialSection, kKeyBatch, "0", kValueBuffer);
  n.rangeStart = snapshot.ReadString(kSerialSection, kKeyRangeStart, "0000", kValueBuffer);
  n.rangeEnd = snapshot.ReadString(kSerialSection, kKeyRangeEnd, "1000", kValueBuffer);
  // An empty value is replaced by the same default the read uses.
  if (n.batch.empty()) n.batch = "0";
  if (n.rangeStart.empty()) n.rangeStart = "0000";
  if (n.rangeEnd.empty()) n.rangeEnd = "1000";
  return n;
}

ProfileResult SerialNumberFile::RecordUse(int typeIndex, const std::string& sequence, const std::string& batch) {
  // The lock is held until return, so all three keys are written inside it.
  ExclusiveFileLock lock(profile_.path(), lockWait_);
  if (!lock.locked()) return {ProfileError::kIoError, lock.error()};
  return profile_.WriteStrings(kSerialSection, {{kKeyType, std::to_string(typeIndex)},
                                                {kKeyLastSequence, sequence},
                                                {kKeyBatch, batch}});
}

ProfileResult SerialNumberFile::SaveRange(const std::string& rangeStart, const std::string& rangeEnd,
                                          const std::string& sequence, const std::string& batch,
                                          int typeIndex) {
  // Same lock rule as RecordUse, with all five keys in one WriteStrings call.
  ExclusiveFileLock lock(profile_.path(), lockWait_);
  if (!lock.locked()) {
    ProfileResult r;
    r.error = ProfileError::kIoError;
    r.message = lock.error();
    return r;
  }
  return profile_.WriteStrings(kSerialSection, {{kKeyRangeStart, rangeStart},
                                                {kKeyRangeEnd, rangeEnd},
                                                {kKeyLastSequence, sequence},
                                                {kKeyBatch, batch},
                                                {kKeyType, std::to_string(typeIndex)}});
}

}  // namespace trainradio::protest
