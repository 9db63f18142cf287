#pragma once
// The user-information keys of the terminal-settings parameter file.

#include <string>
#include <vector>

#include "core/ini_profile.h"
#include "terminal/terminal_file.h"
#include "terminal/user_info_codec.h"

namespace trainradio {

// The page's values as the file keeps them: texts unchanged, the radio type
// only as handheld or not.
struct UserInfoFileValues {
  std::string userCode;        // "UserCode"
  std::string userName;        // "UserName"
  std::string userInfo;        // "UserInfo"
  bool authentication = false; // "JQ"
  std::string dispatchNumber;  // "DH"
  std::string staffNumber;     // "PH"
  user_info::RadioType type = user_info::RadioType::kHandheld;  // "Type"
};

// The seven keys in their fixed order, each with what it must hold for its
// value to reach a radio unchanged.
std::vector<FileKey> UserInfoFileKeys();

// The seven keys and their texts, in their order.
std::vector<IniProfile::KeyValue> UserInfoKeyValues(const UserInfoFileValues& values);

// The values of the seven keys; "" is a missing key's text. Only a number's
// leading digits count ("-1" is 0): "JQ" checks for any other number than 0,
// "Type" gives a section-chief radio for any other number than 0.
UserInfoFileValues UserInfoFromTexts(const KeyText& text);

}  // namespace trainradio
