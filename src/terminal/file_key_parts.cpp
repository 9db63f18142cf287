/*
 * Maps a key of the terminal-settings file to the image part it stands for. Common and identity
 * keys match by exact name, and the per-group frequency and digital keys match by prefix. Only
 * grouped and dispatch parts take their index from the `group` and `channel` arguments; every
 * other part gets index 0.
 */
#include "terminal/file_key_parts.h"

#include <array>
#include <string_view>

#include "terminal/basic_info_codec.h"
#include "terminal/user_info_codec.h"

namespace trainradio {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The authentication flag ("JQ") lives in the common parameters' flags byte.
constexpr std::array<std::string_view, 13> kCommonKeys{"VoiceStatus", "SendPower", "PTT Hold", "Sleep Wait",
                                                       "Power On",    "PTT Off",   "ChannelSwitch", "Checkout",
                                                       "Speed",       "Data Bit",  "Stop Bit",  "Air Speed", "JQ"};

}  // namespace

// The tests run in order, so a common name never reaches the prefix tests. For example,
// "SendFrequency3" with group 2 gives the frequencies part at index 2, while "UserName" gives the
// identity part at 0 whatever the group.
std::optional<ImagePart> FileKeyPart(const std::string& key, int group, int channel) {
  for (const std::string_view common : kCommonKeys) {
    if (key == common) return ImagePart{basic_info::kCommonResponse, 0};
  }
  if (key == "ChannelGroup" || StartsWith(key, "SendFrequency") || StartsWith(key, "ReceiveFrequency")) {
    return ImagePart{basic_info::kFrequenciesResponse, group};
  }
  if (StartsWith(key, "Digital")) return ImagePart{basic_info::kFunctionsResponse, group};
  if (key == "UserCode" || key == "UserName" || key == "UserInfo") return ImagePart{user_info::kIdentityResponse, 0};
  if (key == "DH" || key == "PH" || key == "Type") return ImagePart{user_info::kDispatchResponse, channel};
  return std::nullopt;
}

}  // namespace trainradio
