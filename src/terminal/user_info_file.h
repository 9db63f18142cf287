#pragma once
// The user-information keys of the terminal-settings parameter file.

#include <string>

#include "core/ini_profile.h"
#include "terminal/user_info_codec.h"

namespace trainradio {

inline constexpr const char* kTelSetSection = "TelSet";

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

// Writes the seven keys in their fixed order. Stops at the first write that
// fails and returns its result (the message names the file and the reason).
ProfileResult SaveUserInfo(IniProfile& file, const UserInfoFileValues& values);

// Reads the seven keys. A missing file, section or key gives the empty text,
// an unchecked box and a handheld radio; any other type number than 0 gives a
// section-chief radio. `result` gets the first read failure other than a
// missing file (kNone when all reads worked).
UserInfoFileValues LoadUserInfo(const IniProfile& file, ProfileResult* result = nullptr);

}  // namespace trainradio
