#include "core/ini_index.h"

#include <cstring>

namespace trainradio::ini_detail {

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

// Position of the first single-byte `c` in `s`, stepping over two-byte
// characters whose trail byte may equal it.
std::optional<std::size_t> FindChar(std::string_view s, char c) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = CharLengthAt(s, i);
    if (n == 1 && s[i] == c) return i;
    i += n;
  }
  return std::nullopt;
}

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
// As the system's profile functions read it, the name ends at the first ']'
// and the rest of the line is ignored.
std::optional<std::string_view> SectionName(std::string_view body) {
  if (body.empty() || body.front() != '[') return std::nullopt;
  const auto close = FindChar(body, ']');
  if (!close) return std::nullopt;
  return Trim(body.substr(1, *close - 1));
}

IniIndex::IniIndex(std::string_view content) : content_(content) {
  Section* open = nullptr;
  const char* const base = content.data();
  const std::size_t size = content.size();
  std::size_t pos = 0;
  std::size_t number = 0;
  bool headerSeen = false;
  while (pos < size) {
    ++number;
    std::size_t first = pos;
    while (first < size && IsBlank(base[first])) ++first;
    const void* lf = first < size ? std::memchr(base + first, '\n', size - first) : nullptr;
    const std::size_t lineEnd = lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - base);
    const std::size_t lineBegin = pos;
    pos = lf == nullptr ? size : lineEnd + 1;
    const char lead = first < lineEnd ? base[first] : '\n';
    if (lead != '[') {
      const bool text = lead != ';' && lead != '#' && lead != '\n';
      const bool key = text && std::memchr(base + first, '=', lineEnd - first) != nullptr;
      // The checks of a stray line, only until the first one is found.
      if (strayLine_ == 0 && text && !key) {
        std::size_t rest = first;
        while (rest < lineEnd && (IsBlank(base[rest]) || base[rest] == '\r')) ++rest;
        if (rest < lineEnd) strayLine_ = number;
      }
      if (key && !headerSeen && keyBeforeSection_ == 0) keyBeforeSection_ = number;
      continue;
    }
    if (strayLine_ == 0 && std::memchr(base + first, ']', lineEnd - first) == nullptr &&
        std::memchr(base + first, '=', lineEnd - first) == nullptr) {
      strayLine_ = number;
    }
    const LineSpan line = LineAt(content, lineBegin);
    const auto name = SectionName(Body(content, line));
    if (!name) continue;
    headerSeen = true;
    if (open) open->bodyEnd = line.begin;
    open = nullptr;
    // Only the first section of a name counts.
    auto [it, added] = sections_.try_emplace(*name);
    if (added) {
      open = &it->second;
      open->bodyBegin = line.next;
      open->bodyEnd = size;
    }
  }
}

namespace {

// Calls key(lineBegin, nameBegin, nameEnd) for each key line of
// content[begin, end) in order, as KeyLineAt finds them, whose first
// non-blank byte `lead` lets through, until it returns false; returns the end
// of the last non-blank line seen (`begin` when none).
template <typename LeadFn, typename KeyFn>
std::size_t ForEachKeyLine(std::string_view content, std::size_t begin, std::size_t end, LeadFn&& lead,
                           KeyFn&& key) {
  std::size_t lastNonBlank = begin;
  const char* const base = content.data();
  std::size_t pos = begin;
  while (pos < end) {
    const void* lf = std::memchr(base + pos, '\n', end - pos);
    const std::size_t next = lf == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
    std::size_t first = pos;
    const std::size_t lineBegin = pos;
    pos = next;
    while (first < next && IsBlank(base[first])) ++first;
    if (first == next || base[first] == '\n' ||
        (base[first] == '\r' && (first + 1 == next || base[first + 1] == '\n'))) {
      continue;  // blank
    }
    lastNonBlank = next;
    if (base[first] == ';' || !lead(base[first])) continue;
    const void* eq = std::memchr(base + first, '=', next - first);
    if (eq == nullptr) continue;
    std::size_t nameEnd = static_cast<std::size_t>(static_cast<const char*>(eq) - base);
    while (nameEnd > first && IsBlank(base[nameEnd - 1])) --nameEnd;
    if (!key(lineBegin, first, nameEnd)) break;
  }
  return lastNonBlank;
}

}  // namespace

KeyTable::KeyTable(std::string_view content, std::size_t begin, std::size_t end, std::size_t& insertAt) {
  // The key lines in file order, as slots; a key line has at least 2 bytes
  // ("=" and its end) but the last, which bounds how many there can be. Only
  // the room used is ever touched.
  FileBuffer found(((end - begin) / 2 + 1) * sizeof(Slot));
  auto* lines = reinterpret_cast<Slot*>(found.data());
  std::size_t count = 0;
  const auto anyLead = [](char) { return true; };
  insertAt = ForEachKeyLine(content, begin, end, anyLead, [&](std::size_t line, std::size_t name, std::size_t nameEnd) {
    lines[count++] = Slot{static_cast<std::uint32_t>(NameHash(content.substr(name, nameEnd - name))),
                          static_cast<std::uint32_t>(line + 1)};
    return true;
  });
  if (count == 0) return;

  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  slots_ = FileBuffer(capacity * sizeof(Slot), true);
  mask_ = capacity - 1;
  auto* slots = reinterpret_cast<Slot*>(slots_.data());
  constexpr std::size_t kAhead = 16;  // the table is far larger than the cache
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&slots[lines[i + kAhead].hash & mask_], 1);
    const Slot& add = lines[i];
    for (std::size_t at = add.hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots[at];
      if (slot.line == 0) {
        slot = add;
        break;
      }
      // A later line of a name already there does not count.
      if (slot.hash == add.hash && NamesEqual(NameOf(content, slot), NameOf(content, add))) break;
    }
  }
}

std::string_view KeyTable::NameOf(std::string_view content, const Slot& slot) {
  const std::optional<KeyLine> key = KeyLineAt(content, LineAt(content, slot.line - 1));
  return content.substr(key->nameBegin, key->nameSize);
}

std::optional<KeyLine> KeyTable::Find(std::string_view content, std::string_view name) const {
  if (mask_ == 0) return std::nullopt;
  const auto hash = static_cast<std::uint32_t>(NameHash(name));
  const Slot* slots = Slots();
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Slot& slot = slots[at];
    if (slot.line == 0) return std::nullopt;
    if (slot.hash == hash) {
      std::optional<KeyLine> key = KeyLineAt(content, LineAt(content, slot.line - 1));
      if (NamesEqual(content.substr(key->nameBegin, key->nameSize), name)) return key;
    }
  }
}

std::vector<std::optional<KeyLine>> IniIndex::FindKeys(Section& section, const std::vector<std::string_view>& keys,
                                                       std::size_t* insertAt) const {
  std::vector<std::optional<KeyLine>> found(keys.size());
  if (section.indexed) {
    for (std::size_t i = 0; i < keys.size(); ++i) found[i] = section.keys.Find(content_, keys[i]);
    if (insertAt) *insertAt = section.insertAt;
    return found;
  }
  // One pass over the section, each line's name hashed and looked for among
  // the keys asked for: a table as small as the question, never one of the
  // whole section.
  struct Wanted {
    std::uint32_t hash = 0;
    std::uint32_t key = 0;  // index + 1 into `keys`; 0 for an empty slot
  };
  std::size_t capacity = 16;
  while (capacity < 2 * keys.size()) capacity *= 2;
  const std::size_t mask = capacity - 1;
  std::vector<Wanted> wanted(capacity);
  // Most lines of a big section are none of the keys: their length or first
  // letter tells so before any hashing.
  std::uint64_t lengths = 0;  // bit n: a key of n bytes (n < 63), bit 63: longer ones
  std::uint64_t leads[4] = {};  // first bytes, ASCII letters folded
  auto lengthBit = [](std::size_t size) { return std::uint64_t{1} << (size < 63 ? size : 63); };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    lengths |= lengthBit(keys[i].size());
    const auto lead = static_cast<unsigned char>(keys[i].empty() ? '\0' : AsciiLower(keys[i].front()));
    leads[lead / 64] |= std::uint64_t{1} << (lead % 64);
    const auto hash = static_cast<std::uint32_t>(NameHash(keys[i]));
    std::size_t at = hash & mask;
    while (wanted[at].key != 0) at = (at + 1) & mask;
    wanted[at] = Wanted{hash, static_cast<std::uint32_t>(i + 1)};
  }
  std::size_t missing = keys.size();
  // A line's first byte begins its name, unless the name is empty ('=' first).
  const auto wantedLead = [&leads](char c) {
    const auto folded = static_cast<unsigned char>(c == '=' ? '\0' : AsciiLower(c));
    return (leads[folded / 64] & (std::uint64_t{1} << (folded % 64))) != 0;
  };
  const std::size_t last = ForEachKeyLine(
      content_, section.bodyBegin, section.bodyEnd, wantedLead,
      [&](std::size_t line, std::size_t name, std::size_t nameEnd) {
        const std::string_view lineName = content_.substr(name, nameEnd - name);
        if ((lengths & lengthBit(lineName.size())) == 0) return missing > 0 || insertAt != nullptr;
        const auto hash = static_cast<std::uint32_t>(NameHash(lineName));
        for (std::size_t at = hash & mask; wanted[at].key != 0; at = (at + 1) & mask) {
          const std::size_t i = wanted[at].key - 1;
          if (wanted[at].hash != hash || found[i] || !NamesEqual(lineName, keys[i])) continue;
          // The first line of a name counts.
          found[i] = KeyLineAt(content_, LineAt(content_, line));
          --missing;
        }
        // Where a new key goes is known only at the section's end.
        return missing > 0 || insertAt != nullptr;
      });
  if (insertAt) *insertAt = last;
  return found;
}

}  // namespace trainradio::ini_detail
