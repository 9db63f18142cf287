#pragma once
// The basic page's keys in section "TelSet" of the terminal-settings parameter
// file: their order, text forms and the values a missing key gives.

#include <string>
#include <vector>

#include "core/ini_profile.h"
#include "terminal/terminal_file.h"

namespace trainradio {

// The 61 keys in the order in which they are saved and loaded, each with what
// it must hold for its value to reach a radio unchanged.
std::vector<FileKey> BasicInfoFileKeys();
std::vector<std::string> BasicInfoKeyNames();

// The keys and texts of the page's variables and controls (the caller has
// collected), in their order. A choice or list without a selection has no key,
// so the file keeps what it held for it.
std::vector<IniProfile::KeyValue> BasicInfoKeyValues(const BasicInfoPage& page);

// Puts the text of every key into the page's variables and controls; "" is a
// missing key's text. The caller shows the variables afterwards.
void LoadBasicInfo(BasicInfoPage& page, const KeyText& text);

}  // namespace trainradio
