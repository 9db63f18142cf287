#pragma once
// Where the keys of one section stand in an INI file, for messages that name
// the line of a bad value.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trainradio {

struct IniSectionLines {
  bool found = false;  // the file has the section
  // 1-based line of each key of the section, by its name in ASCII lower case;
  // a key written twice counts where it stands first.
  std::map<std::string, int> keys;
  // Every further line of a key written more than once: its name as above
  // and the 1-based line, in file order. The profile reads none of them.
  std::vector<std::pair<std::string, int>> repeated;
};

// The lines of the keys of the first section named `section` (ASCII case
// ignored), read as the profile reads them. A file that cannot be read, is not
// a regular file or is larger than the profile reads gives found == false.
IniSectionLines IniKeyLines(const std::string& path, std::string_view section);

// `name` in ASCII lower case, as IniSectionLines keys it.
std::string IniKeyName(std::string_view name);

}  // namespace trainradio
