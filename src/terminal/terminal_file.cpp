/*
 * Loads, saves and checks the terminal parameter file as one list of keys: the basic page's keys
 * followed by the user page's. Loading and checking first read every key through a single
 * snapshot. A file that cannot be read therefore changes no page. A missing key is marked by a
 * line end, which no read value can contain. Loading turns that mark into empty text, and checking
 * reports it as 缺少此项.
 */
#include "terminal/terminal_file.h"

#include <map>
#include <optional>

#include "core/gbk.h"
#include "core/ini_key_lines.h"
#include "core/value_check.h"
#include "terminal/basic_info_file.h"
#include "terminal/basic_info_page.h"
#include "terminal/user_info_file.h"
#include "terminal/user_info_page.h"

namespace trainradio {

namespace {

constexpr std::size_t kReadBufferSize = 255;
// What a missing key reads as: no value can hold a line end.
constexpr const char* kMissing = "\n";

std::vector<FileKey> AllKeys() {
  std::vector<FileKey> keys = BasicInfoFileKeys();
  // The user keys follow the basic keys, matching the order TerminalFileValues writes.
  for (FileKey& key : UserInfoFileKeys()) keys.push_back(std::move(key));
  return keys;
}

// Every key's text, read before anything is changed; nullopt (with `failure`)
// when the file cannot be read. Missing keys read as kMissing.
std::optional<std::map<std::string, std::string>> ReadAll(const IniProfile& file, ProfileResult& failure) {
  std::map<std::string, std::string> texts;
  // One parse of the file and one pass over the section for all its keys.
  const IniSnapshot snapshot = file.Snapshot();
  if (!snapshot.result().ok()) {
    failure = snapshot.result();
    return std::nullopt;
  }
  const std::vector<FileKey> keys = AllKeys();
  std::vector<std::string> names;
  for (const FileKey& key : keys) names.push_back(key.name);
  // The loop below relies on `values` matching `names` one for one.
  std::vector<std::string> values = snapshot.ReadStrings(kTerminalSection, names, kMissing, kReadBufferSize);
  // If a name repeats, emplace keeps its first text.
  for (std::size_t i = 0; i < keys.size(); ++i) texts.emplace(keys[i].name, std::move(values[i]));
  return texts;
}

}  // namespace

std::optional<std::string> KeyRule::Problem(const std::string& text) const {
  switch (kind) {
    case Kind::kAny:
      return std::nullopt;
    case Kind::kNumber:
      return RangeProblem(text, low, high);
    case Kind::kFrequency:
      // Empty text is an unprogrammed channel and passes; any other text must pass the frequency
      // check.
      return text.empty() ? std::nullopt : FrequencyProblem(text);
    case Kind::kText: {
      // Characters GBK cannot hold are reported before the length, since the radio would receive
      // "?" for them.
      if (const auto lacking = FirstCharWithoutGbk(text)) {
        return "含有 GBK 无法表示的字符“" + *lacking + "”，电台收到的会是“?”";
      }
      const std::size_t bytes = GbkLength(text);
      if (bytes <= maxBytes) return std::nullopt;
      // For example, maxBytes 8 and five Chinese characters give 10 bytes, reported as "共 10
      // 字节，应不超过 8 字节".
      return "共 " + std::to_string(bytes) + " 字节，应不超过 " + std::to_string(maxBytes) + " 字节（一个汉字占 2 字节）";
    }
  }
  return std::nullopt;
}

std::vector<IniProfile::KeyValue> TerminalFileValues(const BasicInfoPage& basic, const UserInfoPage& user) {
  std::vector<IniProfile::KeyValue> values = BasicInfoKeyValues(basic);
  for (IniProfile::KeyValue& value : UserInfoKeyValues(user.FileValues())) values.push_back(std::move(value));
  return values;
}

ProfileResult SaveTerminalFile(IniProfile& file, const BasicInfoPage& basic, const UserInfoPage& user) {
  return file.WriteStrings(kTerminalSection, TerminalFileValues(basic, user));
}

ProfileResult LoadTerminalFile(const IniProfile& file, BasicInfoPage& basic, UserInfoPage& user) {
  ProfileResult failure;
  const std::optional<std::map<std::string, std::string>> texts = ReadAll(file, failure);
  if (!texts) return failure;
  const KeyText text = [&texts](const std::string& key) {
    const std::string& value = texts->at(key);
    // The marker becomes empty text here, so the page loaders see a missing key as "" and fall
    // back to their defaults.
    return value == kMissing ? std::string() : value;
  };
  LoadBasicInfo(basic, text);
  basic.ShowVariables();
  user.LoadFileValues(UserInfoFromTexts(text));
  return {};
}

std::vector<FileProblem> CheckTerminalFile(const std::string& path) {
  const IniProfile file(path);
  ProfileResult failure;
  const std::optional<std::map<std::string, std::string>> texts = ReadAll(file, failure);
  if (!texts) return {{"", 0, failure.message}};
  const IniSectionLines lines = IniKeyLines(path, kTerminalSection);
  // A readable file without the section is one whole-file problem; the keys are checked only when
  // the section exists.
  if (!lines.found) return {{"", 0, std::string("不是终端参数文件：没有 [") + kTerminalSection + "] 段"}};
  std::vector<FileProblem> problems;
  for (const FileKey& key : AllKeys()) {
    const std::string& text = texts->at(key.name);
    const auto line = lines.keys.find(IniKeyName(key.name));
    if (text == kMissing || line == lines.keys.end()) {
      problems.push_back({key.name, 0, "缺少此项"});
    } else if (std::optional<std::string> problem = key.rule.Problem(text)) {
      problems.push_back({key.name, line->second, *problem});
    }
  }
  return problems;
}

}  // namespace trainradio
