/*
 * Reads and writes the send history as the numbered keys of one profile section.
 */
#include "monitor/send_history.h"

namespace trainradio {

// Numbering starts at 1, so SendHistoryKey(1) gives "History1".
std::string SendHistoryKey(std::size_t number) { return "History" + std::to_string(number); }

std::vector<std::string> LoadSendHistory(const std::string& profilePath) {
  const IniSnapshot profile = IniProfile(profilePath).Snapshot();
  std::vector<std::string> items;
  for (std::size_t i = 1; i <= kSendHistorySize; ++i) {
    std::string value = profile.ReadString(kSendHistorySection, SendHistoryKey(i), "", kSendHistoryBuffer);
    // Empty values are skipped, so gaps close up: with keys 1 and 3 set, the result holds two
    // items.
    if (!value.empty()) items.push_back(std::move(value));
  }
  return items;
}

ProfileResult SaveSendHistory(const std::string& profilePath, const std::vector<std::string>& items) {
  IniProfile profile(profilePath);
  std::vector<IniProfile::KeyValue> values;
  for (std::size_t i = 1; i <= kSendHistorySize; ++i) {
    // Keys past the items are written empty, so with 3 items keys 4..20 lose any older texts.
    values.emplace_back(SendHistoryKey(i), i <= items.size() ? items[i - 1] : std::string());
  }
  // One replace of the file for all twenty keys.
  return profile.WriteStrings(kSendHistorySection, values);
}

}  // namespace trainradio
