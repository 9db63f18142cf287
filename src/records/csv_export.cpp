/*
 * Turns journal entries and result rows into CSV text and writes text files to disk. Every row
 * goes through Row, which runs each field through CsvField and ends it with CRLF, and both
 * documents put kBom before their header row. TestsCsv gathers the column names over all rows
 * before it writes any row, so every row has the same columns, left empty where a row lacks a
 * value.
 */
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

// Fields are joined by commas with no trailing comma; an empty list gives only the line end.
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
  // A first character from this set gets an apostrophe in front, so "-3.2" is written as '-3.2 and
  // "=A1" as '=A1; this happens before quoting, so the apostrophe ends up inside any quotes.
  if (!text.empty() && std::strchr("=+-@\t\r", text.front()) != nullptr) text.insert(text.begin(), '\'');
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  // Each quote inside is doubled and the whole is wrapped, so a"b,c becomes "a""b,c".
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
    // Only the low byte is printed, so the text is at most "0xFF" and fits the 8-byte buffer.
    std::snprintf(typeCode, sizeof typeCode, "0x%02X", static_cast<unsigned>(e.typeCode) & 0xFFu);
    text += Row({e.machineCode, std::to_string(e.typeIndex), typeCode, e.typeText, e.year, e.batch,
                 std::to_string(e.sequence), e.claimedAt, e.bench, e.operatorName, e.port, OutcomeText(e.outcome),
                 e.concludedAt});
  }
  return text;
}

namespace {

// The column of each measurement of a run: its step and name, numbered when
// the run measured the same thing more than once (samples judged each).
std::vector<std::string> MeasurementColumns(const ResultRow& row) {
  // Repeats are counted per label, so the labels A, A, B give the columns A, A #2 and B.
  std::vector<std::string> columns;
  std::map<std::string, int> seen;
  for (const MeasurementRecord& m : row.measurements) {
    const std::string label = MeasurementLabel(m);
    const int n = ++seen[label];
    columns.push_back(n == 1 ? label : label + " #" + std::to_string(n));
  }
  return columns;
}

void Note(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::string TestsCsv(const std::vector<ResultRow>& rows) {
  std::vector<std::string> names;
  for (const ResultRow& r : rows) {
    // Value names of all rows come before any measurement column. A measurement column whose name
    // is already taken keeps the place where that name was first met.
    for (const auto& [name, value] : r.values) Note(names, name);
  }
  for (const ResultRow& r : rows) {
    for (const std::string& column : MeasurementColumns(r)) {
      Note(names, column);
      Note(names, column + " 判定");
    }
  }
  std::vector<std::string> head = {"时间(UTC)", "工位", "操作员", "机器码", "项目"};
  head.insert(head.end(), names.begin(), names.end());
  head.insert(head.end(), {"结果", "槽位", "串口", "计划", "计划版本", "计划SHA-256", "用时(秒)", "信息"});
  std::string text = kBom + Row(head);
  for (const ResultRow& r : rows) {
    std::vector<std::string> fields = {r.at, r.bench, r.operatorName, r.machineCode, r.item};
    std::map<std::string, std::string> byName(r.values.begin(), r.values.end());
    const std::vector<std::string> columns = MeasurementColumns(r);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Column i belongs to measurement i, because MeasurementColumns yields one label per
      // measurement in order; a measurement overrides a value of the same name.
      byName[columns[i]] = ValueText(r.measurements[i].value);
      byName[columns[i] + " 判定"] = VerdictText(r.measurements[i].verdict);
    }
    for (const std::string& name : names) {
      const auto it = byName.find(name);
      fields.push_back(it != byName.end() ? it->second : std::string());
    }
    fields.insert(fields.end(),
                  {r.result, r.slot, r.port, r.planName, r.planVersion, r.planSha256, r.seconds, r.message});
    text += Row(fields);
  }
  return text;
}

StoreStatus WriteTextFile(const std::string& path, const std::string& text) {
  // A nonzero result is an errno value and becomes a failure naming the path.
  const int error = ReplaceFileAtomically(path, text);
  return error != 0 ? FileFailure(path, error) : StoreStatus{};
}

}  // namespace trainradio::records
