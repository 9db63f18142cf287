#pragma once
// The terminal-settings parameter file as a whole: section "TelSet" with the
// basic page's keys, then the user page's keys.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ini_profile.h"

namespace trainradio {

class BasicInfoPage;
class UserInfoPage;

inline constexpr const char* kTerminalSection = "TelSet";
inline constexpr const char* kFileSavedText = "文件保存成功!";
inline constexpr const char* kFileOpenedText = "文件打开成功!";
inline constexpr const char* kFileSaveFailedText = "文件保存失败!";
inline constexpr const char* kFileOpenFailedText = "文件打开失败!";

// The text of a key as read from the file; "" for a missing key.
using KeyText = std::function<std::string(const std::string& key)>;

// What a key must hold for its value to reach a radio as it stands.
struct KeyRule {
  enum class Kind {
    kAny,        // anything: the page forms the value anew
    kNumber,     // decimal digits from low to high
    kFrequency,  // empty (an unprogrammed channel) or a frequency on the raster
    kText,       // at most maxBytes GBK bytes
  };
  Kind kind = Kind::kAny;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::size_t maxBytes = 0;

  static KeyRule Number(std::uint64_t low, std::uint64_t high) { return {Kind::kNumber, low, high, 0}; }
  static KeyRule Flag() { return Number(0, 1); }
  static KeyRule Frequency() { return {Kind::kFrequency, 0, 0, 0}; }
  static KeyRule Text(std::size_t maxBytes) { return {Kind::kText, 0, 0, maxBytes}; }
  static KeyRule Any() { return {}; }

  // Why `text` breaks the rule, as a sentence after the key's name; nullopt
  // when it keeps it.
  std::optional<std::string> Problem(const std::string& text) const;
};

struct FileKey {
  std::string name;
  KeyRule rule;
};

// Both pages' keys and values, in the file's order. The basic page has collected.
std::vector<IniProfile::KeyValue> TerminalFileValues(const BasicInfoPage& basic, const UserInfoPage& user);

// Writes both pages' keys, in their order, with one replace of the file: the
// old file stays whole when the save fails. The basic page has collected.
ProfileResult SaveTerminalFile(IniProfile& file, const BasicInfoPage& basic, const UserInfoPage& user);

// Reads every key of both pages first; when the file cannot be read (missing,
// unreadable, not a file) returns that failure and changes nothing. Otherwise
// loads both pages; missing keys give their defaults.
ProfileResult LoadTerminalFile(const IniProfile& file, BasicInfoPage& basic, UserInfoPage& user);

// A reason why a file cannot be written to a radio as it stands.
struct FileProblem {
  std::string key;  // empty for the file as a whole
  int line = 0;     // 1-based line of the key; 0 when it has none
  std::string text;
};

// Every reason why the file at `path` cannot be written to a radio as it
// stands: a file that cannot be read, has no "TelSet" section, lacks keys of
// either page or holds values a radio would not get unchanged. Empty when
// none.
std::vector<FileProblem> CheckTerminalFile(const std::string& path);

}  // namespace trainradio
