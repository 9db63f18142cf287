#pragma once
// The monitor's send history in the per-user profile: section "Main", keys
// "History1".."History20", the key numbered 1 holding the oldest text.

#include <cstddef>
#include <string>
#include <vector>

#include "core/ini_profile.h"

namespace trainradio {

inline constexpr std::size_t kSendHistorySize = 20;
inline constexpr const char* kSendHistorySection = "Main";
// A value is read through a buffer of this many characters (254 kept).
inline constexpr std::size_t kSendHistoryBuffer = 255;
// Told to the user, followed by the reason, when the history cannot be written.
inline constexpr const char* kHistoryNotSavedText = "发送历史无法保存到用户配置文件：";

// "History1".."History20".
std::string SendHistoryKey(std::size_t number);

// The non-empty values of keys 1 to 20, in order. A missing file or key gives
// nothing; nothing is reported.
std::vector<std::string> LoadSendHistory(const std::string& profilePath);

// Leaves keys 1..n holding `items` (at most the first 20) and the other keys
// present with an empty value; keys that already hold their value are not
// rewritten. Goes on after a failed write so that as much as possible is kept;
// returns the first failure, or success.
ProfileResult SaveSendHistory(const std::string& profilePath, const std::vector<std::string>& items);

}  // namespace trainradio
