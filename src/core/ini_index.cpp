#include "core/ini_index.h"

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

}  // namespace trainradio::ini_detail
