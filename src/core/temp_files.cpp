/*
 * Makes and reads the names of temporary save files, and removes the ones left behind. NewTempName
 * builds a name from the base, a fixed mark, TempHostTag, the process id and RandomPart, and
 * TempNameWriter parses that layout back into a host and a pid. RemoveAbandonedTempFiles lists a
 * folder and keeps the names IsTempName accepts. It passes each one with its parsed writer to
 * RemoveIfAbandoned, which deletes the file only when no lock is held and either its age or its
 * ended writer allows it.
 */
#include "core/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <random>

#include "core/unique_fd.h"

namespace trainradio {

namespace {

constexpr std::string_view kMark = ".trainradio-tmp";
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kMaxHostLength = 32;
constexpr std::size_t kMaxNameLength = 255;
constexpr std::string_view kRandomDigits = "abcdefghijklmnopqrstuvwxyz0123456789";

// Characters kept in a host tag. A '.' is left out because TempNameWriter splits the name's tail
// on dots.
bool IsTagChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

std::string RandomPart() {
  // There is one engine per thread, seeded once, and the pid is mixed in so that processes seeded
  // alike still differ. Six picks from 36 characters give about 2.2 billion endings.
  thread_local std::mt19937_64 engine{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::uniform_int_distribution<std::size_t> pick(0, kRandomDigits.size() - 1);
  std::string part;
  for (std::size_t i = 0; i < kRandomLength; ++i) part += kRandomDigits[pick(engine)];
  return part;
}

// The name older versions gave every temporary file: ".NAME.trainradio-tmp".
bool IsOwnerlessTempName(std::string_view name) {
  return name.size() > 1 + kMark.size() && name.front() == '.' &&
         name.compare(name.size() - kMark.size(), kMark.size(), kMark) == 0;
}

bool WriterHasEnded(const TempWriter& writer) {
  // A process of another machine cannot be asked.
  if (writer.pid <= 0 || writer.host != TempHostTag()) return false;
  // Signal 0 only checks the process. ESRCH means there is no such process, while EPERM (a process
  // of another user) counts as still running.
  return ::kill(writer.pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string TempHostTag() {
  char host[256] = {};
  // The buffer's last byte stays zero, so the name is terminated even when gethostname cuts it.
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string tag;
  for (const char* c = host; *c != '\0' && tag.size() < kMaxHostLength; ++c) tag += IsTagChar(*c) ? *c : '_';
  // The tag is never empty, so the host field of a name always has a character, which
  // TempNameWriter requires.
  return tag.empty() ? std::string("_") : tag;
}

std::string NewTempName(std::string_view base) {
  // For base "radio.ini", host "pc1" and pid 4242 this gives
  // ".radio.ini.trainradio-tmp.pc1.4242.k3x9q0".
  const std::string tail = std::string(kMark) + "." + TempHostTag() + "." + std::to_string(::getpid()) + "." +
                           RandomPart();
  // The room left for the base is 255 minus the leading dot minus the tail, so the whole name fits
  // in one directory entry.
  const std::size_t room = kMaxNameLength - 1 - tail.size();
  return "." + std::string(base.substr(0, room)) + tail;
}

std::optional<TempWriter> TempNameWriter(std::string_view name) {
  // rfind takes the last mark, so a base that itself holds the mark still parses. The tail after
  // the mark must start with a dot.
  const std::size_t at = name.rfind(kMark);
  const std::size_t after = at + kMark.size();
  if (name.empty() || name.front() != '.' || at == std::string_view::npos || at == 0 || after >= name.size() ||
      name[after] != '.') {
    return std::nullopt;
  }
  const std::string_view rest = name.substr(after + 1);
  const std::size_t hostEnd = rest.find('.');
  if (hostEnd == std::string_view::npos || hostEnd == 0) return std::nullopt;
  const std::size_t pidEnd = rest.find('.', hostEnd + 1);
  // At most 9 pid digits are accepted, so the value built below stays under 10^9 and fits a 32-bit
  // pid.
  if (pidEnd == std::string_view::npos || pidEnd == hostEnd + 1 || pidEnd - hostEnd - 1 > 9) return std::nullopt;
  const std::string_view host = rest.substr(0, hostEnd);
  const std::string_view pid = rest.substr(hostEnd + 1, pidEnd - hostEnd - 1);
  const std::string_view random = rest.substr(pidEnd + 1);
  // The random part must be exactly what RandomPart makes: six characters of its alphabet.
  if (random.size() != kRandomLength || random.find_first_not_of(kRandomDigits) != std::string_view::npos) {
    return std::nullopt;
  }
  for (const char c : host) {
    if (!IsTagChar(c)) return std::nullopt;
  }
  TempWriter writer{std::string(host), 0};
  for (const char c : pid) {
    if (c < '0' || c > '9') return std::nullopt;
    writer.pid = writer.pid * 10 + (c - '0');
  }
  return writer;
}

bool IsTempName(std::string_view name) {
  // Most names of a folder are quickly passed over.
  if (name.size() <= kMark.size() || name.front() != '.') return false;
  return TempNameWriter(name).has_value() || IsOwnerlessTempName(name);
}

bool RemoveIfAbandoned(const std::string& directory, const std::string& name,
                       const std::optional<TempWriter>& writer) {
  const std::string path = directory + "/" + name;
  // O_NOFOLLOW refuses a symlink, and O_NONBLOCK keeps the open of a FIFO under this name from
  // waiting for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  struct stat held {};
  if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return false;
  // A writer holds its lock while it writes; where the file system keeps no
  // locks, the name and the age have to tell.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  // A file counts as stale after kAbandonedAfter (600 s) without a change, whoever the writer was.
  const bool stale = std::time(nullptr) - held.st_mtime >= kAbandonedAfter.count();
  if (!stale && !(writer && WriterHasEnded(*writer))) return false;
  // Only the file looked at: its name may have been renamed to meanwhile.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> RemoveAbandonedTempFiles(const std::string& directory) {
  std::vector<std::string> removed;
  // The folder is closed by closedir on every return. A folder that cannot be opened yields an
  // empty list.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return removed;
  std::vector<std::string> found;
  // Names are gathered first and removed afterwards, since POSIX leaves open whether readdir shows
  // entries that were unlinked after the listing began.
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsTempName(entry->d_name)) found.emplace_back(entry->d_name);
  }
  for (const std::string& name : found) {
    if (RemoveIfAbandoned(directory, name, TempNameWriter(name))) removed.push_back(name);
  }
  return removed;
}

}  // namespace trainradio
