#pragma once
// The basic page's keys in section "TelSet" of the terminal-settings parameter
// file: their order, text forms and the values a missing key gives.

#include <string>
#include <vector>

#include "core/ini_profile.h"

namespace trainradio {

class BasicInfoPage;

inline constexpr const char* kTerminalSection = "TelSet";
inline constexpr const char* kFileSaveFailedText = "文件保存失败!";
inline constexpr const char* kFileOpenFailedText = "文件打开失败!";

// The 61 key names in the order in which they are saved and loaded.
std::vector<std::string> BasicInfoKeyNames();

// Writes the keys from the page's variables and controls (the caller has
// collected). A choice or list without a selection leaves its key unwritten.
// Stops at the first write that fails and returns it; keys written before it
// stay written.
ProfileResult SaveBasicInfo(BasicInfoPage& page, IniProfile& file);

// Reads every key first; when the file cannot be read (missing, unreadable,
// not a file) returns that failure and changes nothing. Otherwise puts the
// values into the page's variables and controls and returns success; missing
// keys give their defaults. The caller shows the variables afterwards.
ProfileResult LoadBasicInfo(BasicInfoPage& page, const IniProfile& file);

}  // namespace trainradio
