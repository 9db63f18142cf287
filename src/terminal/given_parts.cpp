/*
 * Tracks which page parts hold given values and builds the question a write asks before it sends
 * parts nobody gave. Each part keeps a single entry with its source and optional index, so a later
 * Give replaces the earlier source and index. PortOpened drops only entries whose source is a
 * radio. The remaining helpers turn rows of channel values into short range texts for the
 * question's lines.
 */
#include "terminal/given_parts.h"

#include <algorithm>
#include <cstddef>

#include "core/frequency.h"
#include "ui/message.h"

namespace trainradio {

namespace {

constexpr const char* kUngivenClosing = "是否继续?";
constexpr const char* kQuestionCaption = "提问";
// Characters of a text the question shows before it cuts it.
constexpr std::size_t kShortFormChars = 8;

// The separator goes only between items: {"a","b"} with "、" gives "a、b", and an empty list gives
// "".
std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

}  // namespace

void GivenParts::Give(TerminalPart part, PartSource source, std::optional<int> index) {
  given_[part] = {source, index};
}

void GivenParts::Forget(TerminalPart part) { given_.erase(part); }

void GivenParts::PortOpened() {
  std::erase_if(given_, [](const auto& entry) { return entry.second.source == PartSource::kRadio; });
}

bool GivenParts::IsGiven(TerminalPart part, std::optional<int> index) const {
  const auto it = given_.find(part);
  if (it == given_.end()) return false;
  // A stored entry without an index, or a query without one, matches. For example, after a give
  // for group 3, index 3 is true, index 5 is false, and no index is true.
  return !it->second.index || !index || *it->second.index == *index;
}

std::string UngivenQuestion(const std::vector<UngivenPart>& parts) {
  std::vector<std::string> lines;
  for (const UngivenPart& part : parts) lines.push_back(part.label + ": " + part.value);
  return std::string(kUngivenHeading) + "\n" + Join(lines, "；\n") + "。\n" + kUngivenClosing;
}

bool MaySendUngiven(ui::Window& page, const std::vector<UngivenPart>& parts) {
  if (parts.empty()) return true;
  // The second button (取消) is the default, so only an explicit 确定 lets the write go on.
  const unsigned flags = ui::mb::kOkCancel | ui::mb::kIconQuestion | ui::mb::kDefaultButton2;
  return page.MessageBox(UngivenQuestion(parts), kQuestionCaption, flags) == ui::kIdOk;
}

std::string NumberRanges(const std::vector<int>& numbers) {
  std::vector<std::string> ranges;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    ranges.push_back(last == i ? std::to_string(numbers[i])
                               : std::to_string(numbers[i]) + "-" + std::to_string(numbers[last]));
    i = last + 1;
  }
  return Join(ranges, "、");
}

std::string FrequenciesValue(const std::vector<int>& channels, const std::vector<std::string>& transmit,
                             const std::vector<std::string>& receive) {
  // In the order the question names them: what is set, then what goes out as 0 or unprogrammed.
  const char* const kinds[] = {"有频率", "为 0", "为空（不编程）"};
  std::vector<int> rows[3];
  // Only as many rows as the shortest of the three lists are classified.
  for (std::size_t r = 0; r < channels.size() && r < transmit.size() && r < receive.size(); ++r) {
    const auto isZero = [](const std::string& text) { return !text.empty() && FrequencyCode(text) == 0; };
    std::size_t kind = 0;
    if (isZero(transmit[r]) && isZero(receive[r])) kind = 1;
    // This test comes after the zero test and overrides it, and isZero is false for empty text. So
    // both texts empty is kind 2, while one empty and one "0" stays kind 0.
    if (transmit[r].empty() && receive[r].empty()) kind = 2;
    rows[kind].push_back(channels[r]);
  }
  std::vector<std::string> parts;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    // A kind holding every row answers alone as 全部…. With no channels at all, kind 0 matches first
    // and the result is 全部有频率.
    if (rows[kind].size() == channels.size()) return std::string("全部") + kinds[kind];
    if (!rows[kind].empty()) parts.push_back(NumberRanges(rows[kind]) + " " + kinds[kind]);
  }
  return "信道 " + Join(parts, "，");
}

std::string CheckedValue(const std::vector<int>& channels, const std::vector<bool>& checked) {
  std::vector<int> on;
  for (std::size_t r = 0; r < channels.size() && r < checked.size(); ++r) {
    if (checked[r]) on.push_back(channels[r]);
  }
  // With no channels, both tests would hold, but 全部不勾选 is checked first.
  if (on.empty()) return "全部不勾选";
  if (on.size() == channels.size()) return "全部勾选";
  return "信道 " + NumberRanges(on) + " 勾选，其余不勾选";
}

std::string ShortForm(const std::string& text) {
  if (text.empty()) return "空";
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a UTF-8 character starts one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == kShortFormChars) {
      return "“" + text.substr(0, i) + "…”";
    }
  }
  return "“" + text + "”";
}

}  // namespace trainradio
