#include "monitor/send_history.h"

namespace trainradio {

std::string SendHistoryKey(std::size_t number) { return "History" + std::to_string(number); }

std::vector<std::string> LoadSendHistory(const std::string& profilePath) {
  const IniProfile profile(profilePath);
  std::vector<std::string> items;
  for (std::size_t i = 1; i <= kSendHistorySize; ++i) {
    std::string value = profile.ReadString(kSendHistorySection, SendHistoryKey(i), "", kSendHistoryBuffer);
    if (!value.empty()) items.push_back(std::move(value));
  }
  return items;
}

ProfileResult SaveSendHistory(const std::string& profilePath, const std::vector<std::string>& items) {
  IniProfile profile(profilePath);
  ProfileResult first;
  constexpr const char* kMissing = "\x01";
  for (std::size_t i = 1; i <= kSendHistorySize; ++i) {
    const std::string value = i <= items.size() ? items[i - 1] : std::string();
    // Every write replaces the file and syncs it; a save on the user-interface
    // thread must not stall on twenty of them when one key changed.
    if (profile.ReadString(kSendHistorySection, SendHistoryKey(i), kMissing, 4096) == value) continue;
    ProfileResult r = profile.WriteString(kSendHistorySection, SendHistoryKey(i), value);
    if (!r.ok() && first.ok()) first = std::move(r);
  }
  return first;
}

}  // namespace trainradio
