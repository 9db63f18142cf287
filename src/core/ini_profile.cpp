#include "core/ini_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "core/gbk.h"

// The file is parsed as GBK characters without being converted: every scan
// steps over two-byte characters (so a trail byte equal to '[' or ']' is never
// taken for one), only names and values are converted, and a write splices the
// new bytes into the old ones, so lines that are not GBK stay byte for byte.

namespace trainradio {

namespace {

// Far above any parameter file; keeps a wrong path from filling the memory.
constexpr std::size_t kMaxFileSize = 64u * 1024u * 1024u;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kReadVerb = "无法读取文件";
constexpr std::string_view kWriteVerb = "无法写入文件";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters fold; a two-byte character must match exactly, so its trail
// byte (which may look like a letter) is never folded.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size()) {
    const std::size_t n = GbkCharLength(a.substr(i));
    if (n == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

// Position of the first (or last) single-byte `c` in `s`, stepping over
// two-byte characters whose trail byte may equal it.
std::optional<std::size_t> FindChar(std::string_view s, char c, bool last) {
  std::optional<std::size_t> found;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = GbkCharLength(s.substr(i));
    if (n == 1 && s[i] == c) {
      found = i;
      if (!last) break;
    }
    i += n;
  }
  return found;
}

enum class LineKind { kOther, kSection, kKey };

struct Line {
  std::size_t begin = 0;    // first byte of the line
  std::size_t end = 0;      // behind its content, before CR LF
  std::size_t next = 0;     // first byte of the next line
  LineKind kind = LineKind::kOther;
  std::string_view name;    // section or key name, trimmed
  std::size_t valueBegin = 0;  // behind the '=' of a key line
  bool blank = true;
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    Line line;
    line.begin = pos;
    const std::size_t lf = content.find('\n', pos);
    line.next = lf == std::string_view::npos ? content.size() : lf + 1;
    line.end = lf == std::string_view::npos ? content.size() : lf;
    if (line.end > line.begin && content[line.end - 1] == '\r') --line.end;
    pos = line.next;

    std::string_view text = content.substr(line.begin, line.end - line.begin);
    std::size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    const std::string_view body = text.substr(lead);
    line.blank = Trim(body).empty();
    if (line.blank || body.front() == ';') {
      lines.push_back(line);
      continue;
    }
    if (body.front() == '[') {
      if (auto close = FindChar(body, ']', true); close && *close > 0) {
        line.kind = LineKind::kSection;
        line.name = Trim(body.substr(1, *close - 1));
        lines.push_back(line);
        continue;
      }
    }
    if (auto eq = FindChar(body, '=', false)) {
      line.kind = LineKind::kKey;
      line.name = Trim(body.substr(0, *eq));
      line.valueBegin = line.begin + lead + *eq + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

struct Location {
  std::optional<std::size_t> section;  // line index of the section header
  std::optional<std::size_t> key;      // line index of the key
  std::size_t lastInSection = 0;       // last non-blank line of the section
};

Location Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Location loc;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::kSection && NamesEqual(lines[i].name, section)) {
      loc.section = i;
      break;
    }
  }
  if (!loc.section) return loc;
  loc.lastInSection = *loc.section;
  for (std::size_t i = *loc.section + 1; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::kSection) break;
    if (!lines[i].blank) loc.lastInSection = i;
    if (!loc.key && lines[i].kind == LineKind::kKey && NamesEqual(lines[i].name, key)) loc.key = i;
  }
  return loc;
}

std::string ErrnoText(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "权限不足";
    case EROFS:
      return "文件系统只读";
    case ENOENT:
      return "文件或目录不存在";
    case ENOTDIR:
      return "路径中有一部分不是目录";
    case EISDIR:
      return "这是一个目录";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case ENAMETOOLONG:
      return "路径太长";
    default: {
      char buffer[128];
      return strerror_r(err, buffer, sizeof(buffer));
    }
  }
}

ProfileError ErrnoError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ProfileError::kNoPermission;
    case ENOENT:
      return ProfileError::kNotFound;
    case ENOTDIR:
    case EISDIR:
      return ProfileError::kNotAFile;
    default:
      return ProfileError::kIoError;
  }
}

ProfileResult Failure(ProfileError error, std::string_view verb, const std::string& path,
                      std::string_view reason) {
  ProfileResult r;
  r.error = error;
  r.message = std::string(verb) + " " + path + ": " + std::string(reason);
  return r;
}


ProfileResult WriteFailure(const std::string& path, int err) {
  return Failure(ErrnoError(err), kWriteVerb, path, ErrnoText(err));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Whole file into `content`. kNotFound when it does not exist. `verb` opens the
// message: the caller's view of what failed.
ProfileResult LoadFile(const std::string& path, std::string& content, struct stat* info,
                       std::string_view verb) {
  auto failure = [&](int err) { return Failure(ErrnoError(err), verb, path, ErrnoText(err)); };
  content.clear();
  // Non-blocking so that a FIFO in the way cannot hang the caller.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ENOENT) return Failure(ProfileError::kNotFound, verb, path, "文件不存在");
    return failure(err);
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return failure(errno);
  if (!S_ISREG(st.st_mode)) {
    return Failure(ProfileError::kNotAFile, verb, path,
                   S_ISDIR(st.st_mode) ? "这是一个目录" : "不是普通文件");
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
    return Failure(ProfileError::kIoError, verb, path, "文件过大");
  }
  if (info) *info = st;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof(buffer));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      content.clear();
      return failure(err);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxFileSize) {
      content.clear();
      return Failure(ProfileError::kIoError, verb, path, "文件过大");
    }
  }
  return {};
}

mode_t DefaultFileMode() {
  // umask() cannot be read without setting it, which would race other threads.
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return static_cast<mode_t>(0666 & ~mask);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `content` to a temporary file beside `path` and renames it over
// `path`, so that readers and crashes see either the old or the new file.
ProfileResult ReplaceFile(const std::string& path, std::string_view content,
                          const struct stat* existing) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                     "." + base + ".XXXXXX";
  FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return WriteFailure(path, errno);

  auto fail = [&](int err) {
    unlink(temp.c_str());
    return WriteFailure(path, err);
  };
  const mode_t mode = existing ? (existing->st_mode & 07777) : DefaultFileMode();
  if (fchmod(fd.get(), mode) != 0) return fail(errno);
  if (existing && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
    if (fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
      // Only a privileged user may give the file away; the new owner stays.
    }
  }
  if (!WriteAll(fd.get(), content)) return fail(errno);
  if (fsync(fd.get()) != 0) return fail(errno);
  if (close(fd.Release()) != 0) return fail(errno);
  if (rename(temp.c_str(), path.c_str()) != 0) return fail(errno);

  FileDescriptor dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) fsync(dirFd.get());
  return {};
}

struct Names {
  std::string section;
  std::string key;
};

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Section and key as GBK bytes, or nullopt when they cannot name a line of the
// file unambiguously.
std::optional<Names> EncodeNames(std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key)) {
    return std::nullopt;
  }
  auto gbkSection = Utf8ToGbkExact(section);
  auto gbkKey = Utf8ToGbkExact(key);
  if (!gbkSection || !gbkKey) return std::nullopt;
  if (FindChar(*gbkKey, '=', false) || gbkKey->front() == ';' || gbkKey->front() == '[') {
    return std::nullopt;
  }
  return Names{std::move(*gbkSection), std::move(*gbkKey)};
}

ProfileResult BadName(const std::string& path) {
  return Failure(ProfileError::kBadName, kWriteVerb, path, "节名或键名无效");
}

// The value bytes of a key line as a read returns them, before the buffer cut.
std::string_view StoredValue(std::string_view content, const Line& line) {
  std::string_view value =
      Trim(content.substr(line.valueBegin, line.end - line.valueBegin));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// A stored value as a buffer of `bufferSize` characters holds it, as UTF-8.
std::string BufferedValue(std::string_view value, std::size_t bufferSize) {
  const std::size_t room = bufferSize == 0 ? 0 : bufferSize - 1;
  std::size_t kept = 0;
  while (kept < value.size()) {
    const std::size_t n = GbkCharLength(value.substr(kept));
    if (kept + n > room) break;
    kept += n;
  }
  return GbkToUtf8(value.substr(0, kept));
}

std::string_view LineEnd(std::string_view content) {
  const std::size_t lf = content.find('\n');
  if (lf != std::string_view::npos && (lf == 0 || content[lf - 1] != '\r')) return "\n";
  return kCrLf;
}

// What completes the file's last line before a line is added behind it.
std::string_view LineEndToAdd(std::string_view content, std::string_view eol) {
  if (content.empty() || content.back() == '\n') return {};
  return content.back() == '\r' ? "\n" : eol;
}

// Where a write resolves to: the file a symbolic link points at, so that the
// link itself survives the rename.
std::string WriteTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      std::string target(resolved);
      std::free(resolved);
      return target;
    }
  }
  return path;
}

// Applies one change to the file's bytes in memory (a new value, or removal
// when `value` is nullopt).
void ApplyChange(std::string& content, const Names& names, std::optional<std::string_view> value) {
  const std::vector<Line> lines = SplitLines(content);
  const Location loc = Find(lines, names.section, names.key);
  const std::string eol(LineEnd(content));

  if (!value) {
    if (!loc.key) return;
    const Line& line = lines[*loc.key];
    content = content.substr(0, line.begin) + content.substr(line.next);
    return;
  }
  std::string gbkValue = Utf8ToGbk(*value);
  std::erase_if(gbkValue, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
  if (loc.key) {
    const Line& line = lines[*loc.key];
    content = content.substr(0, line.valueBegin) + gbkValue + content.substr(line.end);
  } else if (loc.section) {
    const Line& last = lines[loc.lastInSection];
    std::string insert;
    if (last.next == content.size()) insert += LineEndToAdd(content, eol);
    insert += names.key + "=" + gbkValue + eol;
    content = content.substr(0, last.next) + insert + content.substr(last.next);
  } else {
    std::string tail(LineEndToAdd(content, eol));
    tail += "[" + names.section + "]" + eol;
    tail += names.key + "=" + gbkValue + eol;
    content += tail;
  }
}

struct Change {
  std::string_view key;
  std::optional<std::string_view> value;
};

// Applies the changes of one section in order and replaces the file once, so
// that either all of them reach the disk or none does.
ProfileResult Modify(const std::string& path, std::string_view section,
                     const std::vector<Change>& changes) {
  std::vector<Names> names;
  names.reserve(changes.size());
  for (const Change& change : changes) {
    auto encoded = EncodeNames(section, change.key);
    if (!encoded) return BadName(path);
    names.push_back(std::move(*encoded));
  }

  const std::string target = WriteTarget(path);
  std::string content;
  struct stat info {};
  ProfileResult loaded = LoadFile(target, content, &info, kWriteVerb);
  const bool exists = loaded.ok();
  if (!exists && loaded.error != ProfileError::kNotFound) return loaded;
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return WriteFailure(path, errno);
  }

  const std::string original = content;
  for (std::size_t i = 0; i < changes.size(); ++i) ApplyChange(content, names[i], changes[i].value);
  // Removing an absent key creates no file and touches none.
  if (content == original && (exists || content.empty())) return {};
  return ReplaceFile(target, content, exists ? &info : nullptr);
}

}  // namespace

IniProfile::IniProfile(std::string path) : path_(std::move(path)) {}

std::string IniProfile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t bufferSize,
                                   ProfileResult* result) const {
  ProfileResult local;
  ProfileResult& r = result ? *result : local;
  r = {};
  const auto names = EncodeNames(section, key);
  if (!names) {
    r = Failure(ProfileError::kBadName, kReadVerb, path_, "节名或键名无效");
    return std::string(defaultValue);
  }
  std::string content;
  r = LoadFile(path_, content, nullptr, kReadVerb);
  if (!r.ok()) return std::string(defaultValue);

  const std::vector<Line> lines = SplitLines(content);
  const Location loc = Find(lines, names->section, names->key);
  if (!loc.key) return std::string(defaultValue);

  return BufferedValue(StoredValue(content, lines[*loc.key]), bufferSize);
}

ProfileResult IniProfile::ReadKeys(std::string_view section, const std::vector<std::string>& keys,
                                   std::vector<KeyAtLine>& out, bool* sectionFound,
                                   std::size_t bufferSize) const {
  out.assign(keys.size(), KeyAtLine{});
  if (sectionFound) *sectionFound = false;
  std::string content;
  if (ProfileResult r = LoadFile(path_, content, nullptr, kReadVerb); !r.ok()) return r;
  const std::vector<Line> lines = SplitLines(content);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto names = EncodeNames(section, keys[i]);
    if (!names) return Failure(ProfileError::kBadName, kReadVerb, path_, "节名或键名无效");
    const Location loc = Find(lines, names->section, names->key);
    if (sectionFound && loc.section) *sectionFound = true;
    if (!loc.key) continue;
    out[i].value = BufferedValue(StoredValue(content, lines[*loc.key]), bufferSize);
    out[i].line = static_cast<int>(*loc.key) + 1;
  }
  return {};
}

int IniProfile::ReadInt(std::string_view section, std::string_view key, int defaultValue,
                        ProfileResult* result) const {
  const std::string text = ReadString(section, key, "", 255, result);
  std::string_view s = text;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  if (s.empty()) return defaultValue;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  long long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

ProfileResult IniProfile::WriteString(std::string_view section, std::string_view key,
                                      std::string_view value) {
  return Modify(path_, section, {Change{key, value}});
}

ProfileResult IniProfile::WriteStrings(std::string_view section, const std::vector<KeyValue>& values) {
  std::vector<Change> changes;
  changes.reserve(values.size());
  for (const auto& [key, value] : values) changes.push_back(Change{key, value});
  return Modify(path_, section, changes);
}

ProfileResult IniProfile::DeleteKey(std::string_view section, std::string_view key) {
  return Modify(path_, section, {Change{key, std::nullopt}});
}

}  // namespace trainradio
