#include "records/csv_export.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/errno_text.h"
#include "core/file_replace.h"

namespace trainradio::records {

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kLineEnd = "\r\n";

std::string Row(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + kLineEnd;
}

StoreStatus FileFailure(const std::string& path, int error) {
  return {StoreError::kFailed, "无法写入文件 " + path + "：" + ErrnoText(error)};
}

}  // namespace

std::string CsvField(const std::string& value) {
  std::string text = value;
  if (!text.empty() && std::strchr("=+-@\t\r", text.front()) != nullptr) text.insert(text.begin(), '\'');
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JournalCsv(const std::vector<JournalEntry>& journal) {
  std::string text = kBom;
  text += Row({"机器码", "机型序号", "机型代码", "机型", "生产年份", "批次", "序号", "分配时间(UTC)", "工位",
               "操作员", "串口", "结果", "结果时间(UTC)"});
  for (const JournalEntry& e : journal) {
    char typeCode[8];
    std::snprintf(typeCode, sizeof typeCode, "0x%02X", static_cast<unsigned>(e.typeCode) & 0xFFu);
    text += Row({e.machineCode, std::to_string(e.typeIndex), typeCode, e.typeText, e.year, e.batch,
                 std::to_string(e.sequence), e.claimedAt, e.bench, e.operatorName, e.port, OutcomeText(e.outcome),
                 e.concludedAt});
  }
  return text;
}

std::string TestsCsv(const std::vector<TestEntry>& tests) {
  std::vector<std::string> names;
  for (const TestEntry& t : tests) {
    for (const auto& [name, value] : t.values) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  std::vector<std::string> head = {"时间(UTC)", "工位", "操作员", "机器码", "项目"};
  head.insert(head.end(), names.begin(), names.end());
  std::string text = kBom + Row(head);
  for (const TestEntry& t : tests) {
    std::vector<std::string> fields = {t.recordedAt, t.bench, t.operatorName, t.machineCode, TestActionText(t.action)};
    std::map<std::string, std::string> byName(t.values.begin(), t.values.end());
    for (const std::string& name : names) {
      const auto it = byName.find(name);
      fields.push_back(it != byName.end() ? it->second : std::string());
    }
    text += Row(fields);
  }
  return text;
}

StoreStatus WriteTextFile(const std::string& path, const std::string& text) {
  const int error = ReplaceFileAtomically(path, text);
  return error != 0 ? FileFailure(path, error) : StoreStatus{};
}

}  // namespace trainradio::records
