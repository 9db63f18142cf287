#include "core/ini_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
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

// GbkCharLength of s.substr(i), inline: every scan of the file steps with it.
std::size_t CharLengthAt(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x81 || lead > 0xFE || i + 1 >= s.size()) return 1;
  const auto trail = static_cast<unsigned char>(s[i + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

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
    const std::size_t n = CharLengthAt(a, i);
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
    const std::size_t n = CharLengthAt(s, i);
    if (n == 1 && s[i] == c) {
      found = i;
      if (!last) break;
    }
    i += n;
  }
  return found;
}

// Beginning, end of content (before CR LF) and beginning of the next line, for
// the line that begins at `pos`.
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

LineSpan LineAt(std::string_view content, std::size_t pos) {
  LineSpan line;
  line.begin = pos;
  const std::size_t lf = content.find('\n', pos);
  line.next = lf == std::string_view::npos ? content.size() : lf + 1;
  line.end = lf == std::string_view::npos ? content.size() : lf;
  if (line.end > line.begin && content[line.end - 1] == '\r') --line.end;
  return line;
}

// The line's text from its first non-blank byte.
std::string_view Body(std::string_view content, const LineSpan& line) {
  std::string_view text = content.substr(line.begin, line.end - line.begin);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The trimmed name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view body) {
  if (body.empty() || body.front() != '[') return std::nullopt;
  const auto close = FindChar(body, ']', true);
  if (!close || *close == 0) return std::nullopt;
  return Trim(body.substr(1, *close - 1));
}

// Hash of a name that agrees with NamesEqual.
std::uint64_t NameHash(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < s.size();) {
    if (CharLengthAt(s, i) == 2) {
      h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
      h = (h ^ static_cast<unsigned char>(s[i + 1])) * 1099511628211ull;
      i += 2;
    } else {
      h = (h ^ static_cast<unsigned char>(AsciiLower(s[i]))) * 1099511628211ull;
      ++i;
    }
  }
  return h;
}

struct NameHasher {
  std::size_t operator()(std::string_view s) const { return NameHash(s); }
};
struct NameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return NamesEqual(a, b); }
};

// A key line: its value lies between `valueBegin` (behind the '=') and `end`.
// Offsets into the file, which is far below 4 GiB (kMaxFileSize); small, as a
// big section holds many of them.
struct KeyLine {
  std::uint32_t nameBegin = 0;
  std::uint32_t nameSize = 0;
  std::uint32_t begin = 0;
  std::uint32_t valueBegin = 0;
  std::uint32_t end = 0;
  std::uint32_t next = 0;
};

// The keys of one section, first line of each name only. Open addressing over
// one array, so that a section of 100000 keys indexes in a few milliseconds.
class KeyTable {
 public:
  // `lines` in file order, their names in `content`.
  KeyTable(std::string_view content, std::vector<KeyLine> lines) : content_(content), lines_(std::move(lines)) {
    std::size_t capacity = 16;
    while (capacity < 2 * lines_.size()) capacity *= 2;
    slots_.assign(capacity, Slot{});
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const auto hash = static_cast<std::uint32_t>(NameHash(Name(lines_[i])));
      std::size_t at = hash & (capacity - 1);
      for (;; at = (at + 1) & (capacity - 1)) {
        Slot& slot = slots_[at];
        if (slot.line == 0) {
          slot = Slot{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(i + 1)};
          break;
        }
        if (slot.hash == hash && NamesEqual(Name(lines_[slot.line - 1]), Name(lines_[i]))) break;
      }
    }
  }
  KeyTable() = default;

  const KeyLine* Find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const auto hash = static_cast<std::uint32_t>(NameHash(name));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.line == 0) return nullptr;
      if (slot.hash == hash && NamesEqual(Name(lines_[slot.line - 1]), name)) return &lines_[slot.line - 1];
    }
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;  // the low bits of the name's hash
    std::uint32_t line = 0;  // index + 1 into lines_; 0 for an empty slot
  };
  std::string_view Name(const KeyLine& line) const { return content_.substr(line.nameBegin, line.nameSize); }

  std::string_view content_;
  std::vector<KeyLine> lines_;
  std::vector<Slot> slots_;
};

struct Section {
  std::size_t bodyBegin = 0;  // the line behind the header
  std::size_t bodyEnd = 0;    // the next section's header, or the end of the file
  bool indexed = false;
  // Where a new key goes: behind the last non-blank line of the section.
  std::size_t insertAt = 0;
  KeyTable keys;
};

// The sections and keys of a file's bytes, found in one pass over the lines;
// the keys of a section are indexed on the first lookup in it. Names are views
// into the bytes, which must outlive the index.
class IniIndex {
 public:
  explicit IniIndex(std::string_view content) : content_(content) {
    Section* open = nullptr;
    std::size_t pos = 0;
    while (pos < content.size()) {
      const LineSpan line = LineAt(content, pos);
      pos = line.next;
      const auto name = SectionName(Body(content, line));
      if (!name) continue;
      if (open) open->bodyEnd = line.begin;
      open = nullptr;
      // Only the first section of a name counts.
      auto [it, added] = sections_.try_emplace(*name);
      if (added) {
        open = &it->second;
        open->bodyBegin = line.next;
        open->bodyEnd = content.size();
      }
    }
  }

  // The first section of the name (GBK), its keys indexed; nullptr when absent.
  Section* Find(std::string_view section) {
    auto it = sections_.find(section);
    if (it == sections_.end()) return nullptr;
    Section& s = it->second;
    if (!s.indexed) IndexKeys(s);
    return &s;
  }

 private:
  void IndexKeys(Section& s) {
    s.indexed = true;
    s.insertAt = s.bodyBegin;
    std::vector<KeyLine> lines;
    // Room for the shortest lines; pages never written are never touched.
    lines.reserve((s.bodyEnd - s.bodyBegin) / 8);
    std::size_t pos = s.bodyBegin;
    while (pos < s.bodyEnd) {
      const LineSpan line = LineAt(content_, pos);
      pos = line.next;
      const std::string_view body = Body(content_, line);
      if (Trim(body).empty()) continue;
      s.insertAt = line.next;
      if (body.front() == ';') continue;
      // A line starting with '[' that is no section header may still be a key.
      const auto eq = FindChar(body, '=', false);
      if (!eq) continue;
      const auto bodyBegin = static_cast<std::size_t>(body.data() - content_.data());
      const std::string_view name = Trim(body.substr(0, *eq));
      lines.push_back(KeyLine{static_cast<std::uint32_t>(name.data() - content_.data()),
                              static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(line.begin),
                              static_cast<std::uint32_t>(bodyBegin + *eq + 1),
                              static_cast<std::uint32_t>(line.end), static_cast<std::uint32_t>(line.next)});
    }
    s.keys = KeyTable(content_, std::move(lines));
  }

  std::string_view content_;
  std::unordered_map<std::string_view, Section, NameHasher, NameEqual> sections_;
};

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
  // Read straight into the text; a file that grows meanwhile is read on in steps.
  std::size_t used = 0;
  content.resize(static_cast<std::size_t>(st.st_size) + 1);
  for (;;) {
    if (used == content.size()) content.resize(std::min(content.size() * 2, kMaxFileSize + 1));
    const ssize_t n = read(fd.get(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      content.clear();
      return failure(err);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > kMaxFileSize) {
      content.clear();
      return Failure(ProfileError::kIoError, verb, path, "文件过大");
    }
  }
  content.resize(used);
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

std::mutex& SeamsMutex() {
  static std::mutex mutex;
  return mutex;
}

IniReplaceSeams& Seams() {
  static IniReplaceSeams seams;
  return seams;
}

// Gives the unnamed file `fd` the name `name`; false when this system cannot.
bool LinkUnnamed(int fd, const std::string& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Without the capability AT_EMPTY_PATH needs, the descriptor's /proc entry does.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Writes `content` to a new file beside `path` and renames it over `path`, so
// that readers and crashes see either the old or the new file. The new file is
// unnamed while it is written, so that a save cut short leaves nothing; it is
// named ".NAME.trainradio-tmp" only for the rename (or, where the file system
// has no unnamed files, from the start), and a save removes a leftover of
// that name first.
ProfileResult ReplaceFile(const std::string& path, std::string_view content,
                          const struct stat* existing) {
  IniReplaceSeams seams;
  {
    std::lock_guard lock(SeamsMutex());
    seams = Seams();
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                           "." + base + ".trainradio-tmp";
  const mode_t mode = existing ? (existing->st_mode & 07777) : DefaultFileMode();

  if (unlink(temp.c_str()) != 0 && errno != ENOENT) return WriteFailure(path, errno);
  bool named = seams.namedFileOnly;
  int raw = -1;
  if (!named) {
    raw = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (raw < 0) {
      const int err = errno;
      // File systems without unnamed files refuse in one of these ways.
      if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) {
        return WriteFailure(path, err);
      }
      named = true;
    }
  }
  if (named) raw = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  FileDescriptor fd(raw);
  if (fd.get() < 0) return WriteFailure(path, errno);

  bool linked = named;
  auto fail = [&](int err) {
    if (linked) unlink(temp.c_str());
    return WriteFailure(path, err);
  };
  if (fchmod(fd.get(), mode) != 0) return fail(errno);
  if (existing && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
    if (fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
      // Only a privileged user may give the file away; the new owner stays.
    }
  }
  if (!WriteAll(fd.get(), content)) return fail(errno);
  if (fsync(fd.get()) != 0) return fail(errno);
  if (seams.beforeReplace) {
    if (const int err = seams.beforeReplace(); err != 0) return fail(err);
  }
  if (!linked) {
    if (!LinkUnnamed(fd.get(), temp)) return fail(errno);
    linked = true;
  }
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
std::string_view StoredValue(std::string_view content, const KeyLine& line) {
  std::string_view value = Trim(content.substr(line.valueBegin, line.end - line.valueBegin));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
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

std::string CleanValue(std::string_view value) {
  std::string gbk = Utf8ToGbk(value);
  std::erase_if(gbk, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
  return gbk;
}

struct Change {
  std::string_view key;
  std::optional<std::string_view> value;  // nullopt: remove the key's line
};

// The file's bytes with the changes of one section applied in order, as if
// each had been made to the result of the one before.
std::string ApplyChanges(std::string_view content, std::string_view section,
                         const std::vector<Names>& names, const std::vector<Change>& changes) {
  IniIndex index(content);
  Section* found = index.Find(section);
  const std::string eol(LineEnd(content));

  // Keys that are in the file: their new values (or removal), by position.
  std::map<std::size_t, std::pair<KeyLine, std::optional<std::string>>> edits;
  // Keys the changes add, in order; a later change of one of them edits it
  // here. A deque, so that the index's views of the names stay valid.
  std::deque<std::pair<std::string, std::string>> added;
  std::unordered_map<std::string_view, std::size_t, NameHasher, NameEqual> addedIndex;

  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::string& key = names[i].key;
    std::optional<std::string> value;
    if (changes[i].value) value = CleanValue(*changes[i].value);
    if (found) {
      if (const KeyLine* line = found->keys.Find(key)) {
        // A removal always comes alone, so a later change never meets a removed line.
        edits[line->begin] = {*line, std::move(value)};
        continue;
      }
    }
    if (auto it = addedIndex.find(key); it != addedIndex.end()) {
      if (value) added[it->second].second = std::move(*value);
      continue;
    }
    if (!value) continue;  // removing a key that is not there
    added.emplace_back(key, std::move(*value));
    addedIndex.emplace(added.back().first, added.size() - 1);
  }

  std::string out;
  out.reserve(content.size() + 64 * added.size() + 64);
  std::size_t pos = 0;
  for (const auto& [at, edit] : edits) {
    const auto& [line, value] = edit;
    if (value) {
      out.append(content.substr(pos, line.valueBegin - pos));
      out += *value;
      pos = line.end;
    } else {
      out.append(content.substr(pos, line.begin - pos));
      pos = line.next;
    }
  }
  std::string addedLines;
  for (const auto& [key, value] : added) addedLines += key + "=" + value + eol;
  const std::size_t insertAt = found ? found->insertAt : content.size();
  out.append(content.substr(pos, insertAt - pos));
  if (!added.empty()) {
    // Added behind the file's last line: complete that line first.
    if (insertAt == content.size()) out += LineEndToAdd(content, eol);
    if (!found) out += "[" + names.front().section + "]" + eol;
    out += addedLines;
  }
  out.append(content.substr(insertAt));
  return out;
}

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
  if (names.empty()) return {};

  const std::string changed = ApplyChanges(content, names.front().section, names, changes);
  // Removing an absent key creates no file and touches none.
  if (changed == content && (exists || changed.empty())) return {};
  return ReplaceFile(target, changed, exists ? &info : nullptr);
}

// A stored value as read through a buffer of `bufferSize` bytes, whole GBK
// characters only, as UTF-8.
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

}  // namespace

struct IniSnapshot::Impl {
  std::string path;
  ProfileResult loaded;
  std::string content;
  IniIndex index{std::string_view()};
};

IniSnapshot::IniSnapshot(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
IniSnapshot::IniSnapshot(IniSnapshot&&) noexcept = default;
IniSnapshot& IniSnapshot::operator=(IniSnapshot&&) noexcept = default;
IniSnapshot::~IniSnapshot() = default;

const ProfileResult& IniSnapshot::result() const { return impl_->loaded; }

std::string IniSnapshot::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    ProfileResult* result) const {
  ProfileResult local;
  ProfileResult& r = result ? *result : local;
  const auto names = EncodeNames(section, key);
  if (!names) {
    r = Failure(ProfileError::kBadName, kReadVerb, impl_->path, "节名或键名无效");
    return std::string(defaultValue);
  }
  r = impl_->loaded;
  if (!r.ok()) return std::string(defaultValue);

  const Section* found = impl_->index.Find(names->section);
  if (!found) return std::string(defaultValue);
  const KeyLine* line = found->keys.Find(names->key);
  if (!line) return std::string(defaultValue);

  return BufferedValue(StoredValue(impl_->content, *line), bufferSize);
}

int IniSnapshot::ReadInt(std::string_view section, std::string_view key, int defaultValue,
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

IniProfile::IniProfile(std::string path) : path_(std::move(path)) {}

IniSnapshot IniProfile::Snapshot() const {
  auto impl = std::make_unique<IniSnapshot::Impl>();
  impl->path = path_;
  impl->loaded = LoadFile(path_, impl->content, nullptr, kReadVerb);
  impl->index = IniIndex(impl->content);
  return IniSnapshot(std::move(impl));
}

std::string IniProfile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t bufferSize,
                                   ProfileResult* result) const {
  return Snapshot().ReadString(section, key, defaultValue, bufferSize, result);
}

int IniProfile::ReadInt(std::string_view section, std::string_view key, int defaultValue,
                        ProfileResult* result) const {
  return Snapshot().ReadInt(section, key, defaultValue, result);
}

ProfileResult IniProfile::ReadKeys(std::string_view section, const std::vector<std::string>& keys,
                                   std::vector<KeyAtLine>& out, bool* sectionFound,
                                   std::size_t bufferSize) const {
  out.assign(keys.size(), KeyAtLine{});
  if (sectionFound) *sectionFound = false;
  const IniSnapshot snapshot = Snapshot();
  IniSnapshot::Impl& file = *snapshot.impl_;
  if (!file.loaded.ok()) return file.loaded;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto names = EncodeNames(section, keys[i]);
    if (!names) return Failure(ProfileError::kBadName, kReadVerb, path_, "节名或键名无效");
    const Section* found = file.index.Find(names->section);
    if (!found) continue;
    if (sectionFound) *sectionFound = true;
    const KeyLine* line = found->keys.Find(names->key);
    if (!line) continue;
    out[i].value = BufferedValue(StoredValue(file.content, *line), bufferSize);
    const auto begin = file.content.begin();
    out[i].line = 1 + static_cast<int>(std::count(begin, begin + line->begin, '\n'));
  }
  return {};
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

void SetIniReplaceSeamsForTest(IniReplaceSeams seams) {
  std::lock_guard lock(SeamsMutex());
  Seams() = std::move(seams);
}

}  // namespace trainradio
