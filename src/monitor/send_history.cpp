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
  const auto write = [&](std::size_t number, const std::string& value) {
    ProfileResult r = profile.WriteString(kSendHistorySection, SendHistoryKey(number), value);
    if (!r.ok() && first.ok()) first = std::move(r);
  };
  for (std::size_t i = 1; i <= kSendHistorySize; ++i) write(i, "");
  for (std::size_t i = 0; i < items.size() && i < kSendHistorySize; ++i) write(i + 1, items[i]);
  return first;
}

}  // namespace trainradio
