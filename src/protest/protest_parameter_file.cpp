/*
 * Maps the radio's band texts and six parameter sets to and from one INI section of key/value
 * text. FileKeys and ParameterFileValues walk the same loops: band keys in kBandFileOrder, then
 * every field of every set. So the key at position k names the value at position k, and
 * ReadParameterFile uses that to turn a position back into a band index, or into a set and a
 * field. A read builds a fresh content object and replaces the caller's only once the file proves
 * to be a parameter file; ParameterFileNotice and ProblemLine turn the gaps it found into text.
 */
#include "protest/protest_parameter_file.h"

#include <algorithm>
#include <climits>

#include "core/value_check.h"

namespace trainradio::protest {

namespace {

constexpr std::size_t kValueBuffer = 255;

// Leading blanks, an optional sign and the leading digits, clamped to int:
// how older tools read a parameter.
int LeadingInteger(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  long long value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') break;
    // Clamping at each digit keeps the sum inside long long: "99999999999" stops at INT_MAX and
    // with a minus sign gives -INT_MAX; "12ab" gives 12, and "" or "-" gives 0.
    value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

std::vector<std::string> FileKeys() {
  std::vector<std::string> keys;
  for (const std::size_t i : kBandFileOrder) keys.emplace_back(kBandKeys[i]);
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t field = 0; field < kFieldCount; ++field) keys.push_back(ParameterKey(field, set));
  }
  return keys;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // The "、" separator goes before every item but the first, e.g. {"a", "b"} gives "a、b".
  for (const auto& item : items) text += (text.empty() ? "" : "、") + item;
  return text;
}

}  // namespace

const std::array<const char*, kBandCount> kBandKeys{
    "发射频率01", "接收频率01", "发射频率02", "接收频率02",
    "发射频率03", "接收频率03", "发射频率06", "接收频率06",
};

// Transmit keys first, then receive keys.
const std::array<std::size_t, kBandCount> kBandFileOrder{0, 2, 4, 6, 1, 3, 5, 7};

std::string ParameterKey(std::size_t field, std::size_t set) {
  return std::string(kParameterFields[field].name) + kSetNames[set];
}

std::vector<IniProfile::KeyValue> ParameterFileValues(const BandTexts& band, const ParameterSets& sets) {
  std::vector<IniProfile::KeyValue> values;
  for (const std::size_t i : kBandFileOrder) values.emplace_back(kBandKeys[i], band[i]);
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      // Each field names the slot of the set it is stored in, so the file order of fields need not
      // match the slot order.
      const int value = sets[set].slots[kParameterFields[field].slot];
      values.emplace_back(ParameterKey(field, set), std::to_string(value));
    }
  }
  return values;
}

ProfileResult SaveParameterFile(const std::string& path, const BandTexts& band,
                                const ParameterSets& sets) {
  return IniProfile(path).WriteStrings(kParameterSection, ParameterFileValues(band, sets));
}

ParameterFileResult ReadParameterFile(const std::string& path, ParameterFileContent& content) {
  const std::vector<std::string> keys = FileKeys();
  std::vector<IniProfile::KeyAtLine> read;
  bool sectionFound = false;
  const ProfileResult r = IniProfile(path).ReadKeys(kParameterSection, keys, read, &sectionFound, kValueBuffer);
  if (!r.ok()) return {ParameterFileError::kUnreadable, r.message};
  ParameterFileContent loaded;
  // Starting from the caller's sets keeps every slot that no entry of kParameterFields names.
  loaded.sets = content.sets;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const IniProfile::KeyAtLine& value = read[k];
    // A line of 0 marks a key the file lacks; its value is still stored, as band text or a parsed
    // number, but it is not checked.
    if (value.line == 0) loaded.missingKeys.push_back(keys[k]);
    std::optional<std::string> problem;
    if (k < kBandCount) {
      // Example: k = 1 is the second key written; kBandFileOrder[1] = 2, so the value lands in
      // band index 2, "发射频率02".
      loaded.band[kBandFileOrder[k]] = value.value;
      if (value.line != 0) problem = FrequencyProblem(value.value);
    } else {
      // Example: k = kBandCount + kFieldCount + 2 is set 1, field 2.
      const std::size_t set = (k - kBandCount) / kFieldCount;
      const std::size_t field = (k - kBandCount) % kFieldCount;
      loaded.sets[set].slots[kParameterFields[field].slot] = LeadingInteger(value.value);
      if (value.line != 0) problem = RangeProblem(value.value, 0, kParameterMax);
    }
    if (problem) loaded.badValues.push_back({keys[k], value.line, *problem});
  }
  // A file that has the section but none of the keys also counts as the wrong kind; `content` is
  // left untouched in both cases.
  if (!sectionFound || loaded.missingKeys.size() == keys.size()) {
    return {ParameterFileError::kNotOfKind,
            "文件 " + path + " 不是生产测试参数文件：没有 [" + kParameterSection + "] 节中的任何参数。"};
  }
  content = std::move(loaded);
  return {};
}

std::string ProblemLine(const FileValueProblem& problem) {
  return problem.key + "（第 " + std::to_string(problem.line) + " 行）：" + problem.text;
}

std::string ParameterFileNotice(const std::string& path, const ParameterFileContent& content) {
  if (content.complete()) return {};
  std::string text = "文件 " + path + " 已打开，但：";
  if (!content.missingKeys.empty()) {
    text += "\n缺少 " + std::to_string(content.missingKeys.size()) +
            " 个键，已按 0 载入（频率为空）：" + Joined(content.missingKeys);
  }
  if (!content.badValues.empty()) {
    text += "\n以下数值不能发送到电台，“全部改写”前请修改：";
    for (const auto& problem : content.badValues) text += "\n" + ProblemLine(problem);
  }
  return text;
}

}  // namespace trainradio::protest
