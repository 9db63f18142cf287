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

#include "core/file_replace.h"
#include "core/gbk.h"
#include "core/ini_file_io.h"
#include "core/ini_index.h"

// The file is parsed as GBK characters without being converted: every scan
// steps over two-byte characters (so a trail byte equal to '[' or ']' is never
// taken for one), only names and values are converted, and a write splices the
// new bytes into the old ones, so lines that are not GBK stay byte for byte.

namespace trainradio {

namespace {

using namespace ini_detail;

constexpr std::string_view kCrLf = "\r\n";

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
  // A section's name ends at its first ']' when it is read back.
  if (FindChar(*gbkKey, '=') || gbkKey->front() == ';' || gbkKey->front() == '[' || FindChar(*gbkSection, ']')) {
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
// each had been made to the result of the one before; nullopt when they
// leave every byte as it was.
std::optional<FileBuffer> ApplyChanges(std::string_view content, std::string_view section,
                                       const std::vector<Names>& names, const std::vector<Change>& changes) {
  IniIndex index(content);
  Section* found = index.FindSection(section);
  const std::string eol(LineEnd(content));
  // Where each key stands, from one pass over its section.
  std::size_t insertAt = content.size();
  std::vector<std::optional<KeyLine>> lines(changes.size());
  if (found) {
    std::vector<std::string_view> keys;
    keys.reserve(names.size());
    for (const Names& n : names) keys.push_back(n.key);
    lines = index.FindKeys(*found, keys, &insertAt);
  }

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
    if (const std::optional<KeyLine>& line = lines[i]) {
      // A removal always comes alone, so a later change never meets a removed line.
      edits[line->begin] = {*line, std::move(value)};
      continue;
    }
    if (auto it = addedIndex.find(key); it != addedIndex.end()) {
      if (value) added[it->second].second = std::move(*value);
      continue;
    }
    if (!value) continue;  // removing a key that is not there
    added.emplace_back(key, std::move(*value));
    addedIndex.emplace(added.back().first, added.size() - 1);
  }

  // Saving the values a file already holds is common (a page saved again):
  // the file is then neither copied nor written.
  bool differs = !added.empty();
  std::size_t grows = 0;
  for (const auto& [at, edit] : edits) {
    const auto& [line, value] = edit;
    if (!value || *value != content.substr(line.valueBegin, line.end - line.valueBegin)) differs = true;
    if (value) grows += value->size();
  }
  if (!differs) return std::nullopt;

  std::string addedLines;
  for (const auto& [key, value] : added) addedLines += key + "=" + value + eol;
  FileBuffer out(content.size() + grows + addedLines.size() + names.front().section.size() + 8);
  std::size_t pos = 0;
  for (const auto& [at, edit] : edits) {
    const auto& [line, value] = edit;
    if (value) {
      out.Append(content.substr(pos, line.valueBegin - pos));
      out.Append(*value);
      pos = line.end;
    } else {
      out.Append(content.substr(pos, line.begin - pos));
      pos = line.next;
    }
  }
  out.Append(content.substr(pos, insertAt - pos));
  if (!added.empty()) {
    // Added behind the file's last line: complete that line first.
    if (insertAt == content.size()) out.Append(LineEndToAdd(content, eol));
    if (!found) out.Append("[" + names.front().section + "]" + eol);
    out.Append(addedLines);
  }
  out.Append(content.substr(insertAt));
  if (out.view() == content) return std::nullopt;
  return out;
}

// Applies the changes of one section in order and replaces the file once, so
// that either all of them reach the disk or none does.
ProfileResult Modify(const std::string& path, std::string_view section,
                     const std::vector<Change>& changes, std::optional<unsigned> exactMode) {
  std::vector<Names> names;
  names.reserve(changes.size());
  for (const Change& change : changes) {
    auto encoded = EncodeNames(section, change.key);
    if (!encoded) return BadName(path);
    names.push_back(std::move(*encoded));
  }

  const std::string target = WriteTarget(path);
  FileBuffer content;
  struct stat info {};
  ProfileResult loaded = LoadFile(target, content, &info, kWriteVerb);
  const bool exists = loaded.ok();
  if (!exists && loaded.error != ProfileError::kNotFound) return loaded;
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return WriteFailure(path, errno);
  }
  if (names.empty()) return {};

  // Removing an absent key creates no file and touches none.
  const std::optional<FileBuffer> changed = ApplyChanges(content, names.front().section, names, changes);
  if (!changed) return {};
  return ReplaceFile(target, changed->view(), exists ? &info : nullptr, exactMode);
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

std::optional<std::string> WithStrings(std::string_view content, std::string_view section,
                                       const std::vector<IniProfile::KeyValue>& values) {
  std::vector<Names> names;
  std::vector<Change> changes;
  for (const auto& [key, value] : values) {
    auto encoded = EncodeNames(section, key);
    if (!encoded) return std::nullopt;
    names.push_back(std::move(*encoded));
    changes.push_back(Change{key, value});
  }
  if (names.empty()) return std::string(content);
  const std::optional<FileBuffer> changed = ApplyChanges(content, names.front().section, names, changes);
  return std::string(changed ? changed->view() : content);
}

ProfileResult WriteWholeFile(const std::string& path, std::string_view content) {
  const int err = ReplaceFileAtomically(path, content);
  return err != 0 ? WriteFailure(path, err) : ProfileResult{};
}

struct IniSnapshot::Impl {
  std::string path;
  ProfileResult loaded;
  FileBuffer bytes;  // the file as read
  std::string text;  // or as given
  std::string_view content;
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

  Section* found = impl_->index.Find(names->section);
  if (!found) return std::string(defaultValue);
  const std::optional<KeyLine> line = impl_->index.FindKey(*found, names->key);
  if (!line) return std::string(defaultValue);

  return BufferedValue(StoredValue(impl_->content, *line), bufferSize);
}

std::vector<std::string> IniSnapshot::ReadStrings(std::string_view section, const std::vector<std::string>& keys,
                                                  std::string_view defaultValue, std::size_t bufferSize) const {
  std::vector<std::string> values(keys.size(), std::string(defaultValue));
  if (!impl_->loaded.ok()) return values;
  std::vector<Names> names;
  std::vector<std::size_t> asked;  // which of `keys` each name stands for
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (auto encoded = EncodeNames(section, keys[i])) {
      names.push_back(std::move(*encoded));
      asked.push_back(i);
    }
  }
  if (names.empty()) return values;
  Section* found = impl_->index.FindSection(names.front().section);
  if (!found) return values;
  std::vector<std::string_view> wanted;
  for (const Names& n : names) wanted.push_back(n.key);
  const std::vector<std::optional<KeyLine>> lines = impl_->index.FindKeys(*found, wanted);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i]) values[asked[i]] = BufferedValue(StoredValue(impl_->content, *lines[i]), bufferSize);
  }
  return values;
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

IniSnapshot IniSnapshot::OfContent(std::string path, std::string content) {
  auto impl = std::make_unique<Impl>();
  impl->path = std::move(path);
  impl->text = std::move(content);
  impl->content = impl->text;
  impl->index = IniIndex(impl->content);
  return IniSnapshot(std::move(impl));
}

IniSnapshot IniSnapshot::OfContent(std::string path, FileBuffer content) {
  auto impl = std::make_unique<Impl>();
  impl->path = std::move(path);
  impl->bytes = std::move(content);
  impl->content = impl->bytes.view();
  impl->index = IniIndex(impl->content);
  return IniSnapshot(std::move(impl));
}

std::size_t IniSnapshot::StrayLine() const { return impl_->index.StrayLine(); }
std::size_t IniSnapshot::KeyBeforeSection() const { return impl_->index.KeyBeforeSection(); }

IniSnapshot IniProfile::Snapshot() const {
  auto impl = std::make_unique<IniSnapshot::Impl>();
  impl->path = path_;
  impl->loaded = LoadFile(path_, impl->bytes, nullptr, kReadVerb);
  impl->content = impl->bytes.view();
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
  // The keys up to the first bad name are read, as one by one they would be.
  std::vector<Names> names;
  for (const std::string& key : keys) {
    auto encoded = EncodeNames(section, key);
    if (!encoded) break;
    names.push_back(std::move(*encoded));
  }
  Section* found = names.empty() ? nullptr : file.index.FindSection(names.front().section);
  if (found) {
    if (sectionFound) *sectionFound = true;
    std::vector<std::string_view> wanted;
    for (const Names& n : names) wanted.push_back(n.key);
    const std::vector<std::optional<KeyLine>> lines = file.index.FindKeys(*found, wanted);
    // Line numbers from one count over the file, in the order the lines stand.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i]) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a]->begin < lines[b]->begin; });
    std::size_t counted = 0;
    int number = 1;
    for (const std::size_t i : order) {
      number += static_cast<int>(std::count(file.content.begin() + static_cast<std::ptrdiff_t>(counted),
                                            file.content.begin() + static_cast<std::ptrdiff_t>(lines[i]->begin), '\n'));
      counted = lines[i]->begin;
      out[i].value = BufferedValue(StoredValue(file.content, *lines[i]), bufferSize);
      out[i].line = number;
    }
  }
  if (names.size() < keys.size()) return Failure(ProfileError::kBadName, kReadVerb, path_, "节名或键名无效");
  return {};
}

ProfileResult IniProfile::WriteString(std::string_view section, std::string_view key,
                                      std::string_view value) {
  return Modify(path_, section, {Change{key, value}}, exactMode_);
}

ProfileResult IniProfile::WriteStrings(std::string_view section, const std::vector<KeyValue>& values) {
  std::vector<Change> changes;
  changes.reserve(values.size());
  for (const auto& [key, value] : values) changes.push_back(Change{key, value});
  return Modify(path_, section, changes, exactMode_);
}

ProfileResult IniProfile::DeleteKey(std::string_view section, std::string_view key) {
  return Modify(path_, section, {Change{key, std::nullopt}}, exactMode_);
}


}  // namespace trainradio
