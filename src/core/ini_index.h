#pragma once

// The line scanner and key index under IniProfile: names and values are GBK
// bytes, views into the file's content.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/file_buffer.h"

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

// Position of the first single-byte `c` in `s`, stepping over
// two-byte characters whose trail byte may equal it.
std::optional<std::size_t> FindChar(std::string_view s, char c);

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

// Eight bytes with every ASCII capital turned small; other bytes, also those
// of two-byte characters, stay.
inline std::uint64_t FoldWord(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = x & ~kHigh;
  const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
  const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t capital = atLeastA & ~aboveZ & ~x & kHigh;
  return x | (capital >> 2);
}

// Hash of a name that agrees with NamesEqual: names it finds equal are equal
// byte for byte once every ASCII letter is folded, whatever the characters.
// Eight bytes a step, inline: the index hashes every key of a section it is
// asked for.
inline std::uint64_t NameHash(std::string_view s) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = s.size() * kMul;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    h = (h ^ FoldWord(word)) * kMul;
    h ^= h >> 32;
  }
  if (i < s.size()) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; i + k < s.size(); ++k) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i + k])) << (8 * k);
    }
    h = (h ^ FoldWord(word)) * kMul;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

struct NameHasher {
  std::size_t operator()(std::string_view s) const { return NameHash(s); }
};
struct NameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return NamesEqual(a, b); }
};

// A key line: its value lies between `valueBegin` (behind the '=') and `end`.
struct KeyLine {
  std::size_t nameBegin = 0;
  std::size_t nameSize = 0;
  std::size_t begin = 0;
  std::size_t valueBegin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// The key of a line, or nullopt for a blank line, a comment or a line without
// '='. A line starting with '[' that is no section header may still be a key.
inline std::optional<KeyLine> KeyLineAt(std::string_view content, const LineSpan& line) {
  const std::string_view body = Body(content, line);
  if (body.empty() || body.front() == ';') return std::nullopt;
  // No byte of a two-byte character can be '=', so the first '=' byte is it.
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = Trim(body.substr(0, eq));
  const auto bodyBegin = static_cast<std::size_t>(body.data() - content.data());
  return KeyLine{static_cast<std::size_t>(name.data() - content.data()), name.size(), line.begin,
                 bodyBegin + eq + 1, line.end, line.next};
}

// The keys of one section, first line of each name only: open addressing over
// one array of (hash, line) pairs, the rest found again from the line when
// asked for, so that a section of 100000 keys costs two small arrays.
class KeyTable {
 public:
  KeyTable() = default;

  // The key lines of content[begin, end); `insertAt` gets the end of the last
  // non-blank line (`begin` when there is none).
  KeyTable(std::string_view content, std::size_t begin, std::size_t end, std::size_t& insertAt);

  std::optional<KeyLine> Find(std::string_view content, std::string_view name) const;

 private:
  struct Slot {
    std::uint32_t hash = 0;  // the low bits of the name's hash
    std::uint32_t line = 0;  // offset + 1 of the key's line; 0 for an empty slot
  };
  static std::string_view NameOf(std::string_view content, const Slot& slot);
  const Slot* Slots() const { return reinterpret_cast<const Slot*>(slots_.data()); }

  FileBuffer slots_;
  std::size_t mask_ = 0;
};

struct Section {
  std::size_t bodyBegin = 0;  // the line behind the header
  std::size_t bodyEnd = 0;    // the next section's header, or the end of the file
  bool indexed = false;
  // Where a new key goes: behind the last non-blank line of the section.
  std::size_t insertAt = 0;
  KeyTable keys;
};

// The sections of a file's bytes, found in one pass over the lines; the keys
// of a section are indexed on the first lookup in it, so that sections never
// asked for cost only that pass. Names are views into the bytes, which must
// outlive the index.
class IniIndex {
 public:
  explicit IniIndex(std::string_view content);

  // The first section of the name (GBK), its keys indexed; nullptr when absent.
  Section* Find(std::string_view section) {
    Section* found = FindSection(section);
    if (found == nullptr) return nullptr;
    Section& s = *found;
    if (!s.indexed) {
      s.keys = KeyTable(content_, s.bodyBegin, s.bodyEnd, s.insertAt);
      s.indexed = true;
    }
    return &s;
  }

  // The key's line in the section, when both are there.
  std::optional<KeyLine> FindKey(Section& section, std::string_view key) const {
    return section.keys.Find(content_, key);
  }

  // The first section of the name, its keys not indexed yet; nullptr when absent.
  Section* FindSection(std::string_view section) {
    auto it = sections_.find(section);
    return it == sections_.end() ? nullptr : &it->second;
  }

  // The lines of several keys of the section, as FindKey would give them,
  // and where a new key goes (`insertAt`, when asked for). In a section not
  // indexed yet they are looked for in one pass over it, which costs less
  // than indexing all of it when only some of its keys are wanted (a page's
  // keys among thousands of other lines).
  std::vector<std::optional<KeyLine>> FindKeys(Section& section, const std::vector<std::string_view>& keys,
                                               std::size_t* insertAt = nullptr) const;

  // The 1-based number of the first line that is neither a section header
  // ('[' and ']'), a key ('='), a comment (';' or '#') nor blank; 0 when
  // every line is one of those.
  std::size_t StrayLine() const { return strayLine_; }
  // The 1-based number of the first key line ('=') above every section
  // header, which no read ever finds; 0 when there is none.
  std::size_t KeyBeforeSection() const { return keyBeforeSection_; }

 private:
  std::string_view content_;
  std::unordered_map<std::string_view, Section, NameHasher, NameEqual> sections_;
  std::size_t strayLine_ = 0;
  std::size_t keyBeforeSection_ = 0;
};

}  // namespace trainradio::ini_detail
