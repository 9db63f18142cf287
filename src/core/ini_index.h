#pragma once

// The line scanner and key index under IniProfile: names and values are GBK
// bytes, views into the file's content.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trainradio::ini_detail {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// GbkCharLength of s.substr(i), inline: every scan of the file steps with it.
inline std::size_t CharLengthAt(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x81 || lead > 0xFE || i + 1 >= s.size()) return 1;
  const auto trail = static_cast<unsigned char>(s[i + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters fold; a two-byte character must match exactly, so its trail
// byte (which may look like a letter) is never folded.
bool NamesEqual(std::string_view a, std::string_view b);

// Position of the first (or last) single-byte `c` in `s`, stepping over
// two-byte characters whose trail byte may equal it.
std::optional<std::size_t> FindChar(std::string_view s, char c, bool last);

// Beginning, end of content (before CR LF) and beginning of the next line, for
// the line that begins at `pos`.
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

LineSpan LineAt(std::string_view content, std::size_t pos);

// The line's text from its first non-blank byte.
std::string_view Body(std::string_view content, const LineSpan& line);

// The trimmed name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view body);

// Hash of a name that agrees with NamesEqual.
std::uint64_t NameHash(std::string_view s);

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

}  // namespace trainradio::ini_detail
