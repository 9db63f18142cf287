/*
 * Splits a plan file's bytes into sections of key=value entries and a list of line problems,
 * checking each line's UTF-8 before looking at its shape. SplitIni walks the text one line at a
 * time, using IsUtf8 as the first gate and Trim for names and values. A section header opens a new
 * IniSection, and every entry after it goes into the last section opened.
 */
#include "plans/plan_ini.h"

namespace trainradio::plans {

namespace {

// Also drops a trailing '\r', so lines of a file with CRLF endings read the same as LF ones,
// because SplitIni cuts only at '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Well-formed UTF-8 without NUL: no overlong forms, surrogates or code points
// beyond U+10FFFF.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t more = 0;
    unsigned min = 0;
    unsigned code = 0;
    // NUL is refused as not text, although as a single byte it is valid UTF-8.
    if (b == 0) return false;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes how many continuation bytes follow, the smallest code point that length
    // may carry (anything below is overlong) and the payload bits; a stray continuation byte or a
    // byte from 0xF8 up fails here.
    if ((b & 0xE0) == 0xC0) more = 1, min = 0x80, code = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) more = 2, min = 0x800, code = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) more = 3, min = 0x10000, code = b & 0x07;
    else return false;
    // The last continuation byte sits at i + more, so that index must be below size; a sequence
    // cut off at the end of the line fails.
    if (i + more >= s.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    // For example, C0 80 builds code 0, which is below min 0x80, so it is refused as overlong.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

IniText SplitIni(std::string_view bytes) {
  IniText text;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    const std::string_view raw = bytes.substr(0, end);
    // When no '\n' remains, the rest is the last line; a final '\n' ends the loop without an empty
    // extra line.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // A failing line is reported and dropped whole, even if it would have been a section header,
    // so the keys after it fall under the section before.
    if (!IsUtf8(raw)) {
      text.problems.push_back({number, "不是 UTF-8 文本"});
      continue;
    }
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        text.problems.push_back({number, "节名应写成 [名称]"});
        continue;
      }
      text.sections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), number, {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    // Splits at the first '=', so a value may itself hold '='; an empty key is as bad as no '=' at
    // all.
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      text.problems.push_back({number, "既不是 [节] 也不是 键=值"});
      continue;
    }
    // Entries before the first header belong to no section and are problems.
    if (text.sections.empty()) {
      text.problems.push_back({number, "键不在任何 [节] 之下"});
      continue;
    }
    text.sections.back().entries.push_back(
        {std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))), number});
  }
  return text;
}

}  // namespace trainradio::plans
