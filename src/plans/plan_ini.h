#pragma once
// The lines of a plan file: sections and their key=value lines, each with its
// line number, and every line that is neither. UTF-8 text; a byte-order mark
// at the start is skipped. Blank lines and lines starting with ';' or '#' are
// comments; there are no comments at the end of a line (a value may hold ';').
// Names and values are trimmed of blanks and tabs.

#include <string>
#include <string_view>
#include <vector>

namespace trainradio::plans {

struct IniEntry {
  std::string key;
  std::string value;
  int line = 0;
};

struct IniSection {
  std::string name;  // between the brackets
  int line = 0;
  std::vector<IniEntry> entries;
};

struct IniLineProblem {
  int line = 0;
  std::string text;
};

struct IniText {
  std::vector<IniSection> sections;
  std::vector<IniLineProblem> problems;  // lines that are no UTF-8, no section and no key=value
};

IniText SplitIni(std::string_view bytes);

}  // namespace trainradio::plans
