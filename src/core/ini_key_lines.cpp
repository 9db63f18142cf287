/*
 * Reads a bounded file, converts it from GBK to UTF-8 and walks its lines once. It finds the first
 * section whose trimmed, ASCII-lowered name matches. For each key it records the 1-based line
 * where the key first stands, and any later lines of the same key.
 */
#include "core/ini_key_lines.h"

#include "core/bounded_file.h"
#include "core/gbk.h"
#include "core/ini_file_io.h"

namespace trainradio {

namespace {

// Also strips a trailing '\r', so CR LF lines end as LF lines do.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string IniKeyName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

IniSectionLines IniKeyLines(const std::string& path, std::string_view section) {
  IniSectionLines result;
  const FileReadResult read = ReadBoundedFile(path, ini_detail::kMaxFileSize);
  if (!read.ok()) return result;
  // In UTF-8 no byte of a Chinese character can pass for '[', ']' or '='.
  const std::string text = GbkToUtf8(read.content);
  // Names match after trimming and lower-casing, e.g. " Radio " matches "[radio]".
  const std::string wanted = IniKeyName(Trim(section));
  bool inSection = false;
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::string_view line = Trim(std::string_view(text).substr(at, lf == std::string::npos ? std::string::npos : lf - at));
    at = lf == std::string::npos ? text.size() : lf + 1;
    // Blank and comment lines are counted too, so `number` is the file's line.
    ++number;
    if (line.empty() || line.front() == ';') continue;
    const std::size_t close = line.find(']');  // the name ends at the first
    if (line.front() == '[' && close != std::string_view::npos) {
      // A header before the match only resets inSection.
      if (result.found) break;  // only the first section of the name counts
      inSection = IniKeyName(Trim(line.substr(1, close - 1))) == wanted;
      result.found = inSection;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    std::string name = IniKeyName(Trim(line.substr(0, eq)));
    // A duplicate fails emplace, so the first line stays in `keys`.
    if (!result.keys.emplace(name, number).second) result.repeated.emplace_back(std::move(name), number);
  }
  return result;
}

}  // namespace trainradio
