/*
 * Turns the three kinds of journal entries into one ResultRow shape and one time-ordered list,
 * then renders a row as a single text line. Tests, operations and plan runs fill only the columns
 * they have; RowOfHead fills the columns that operations and runs share. ResultLine converts the
 * stored UTC time to local time and leaves out empty columns.
 */
#include "records/result_rows.h"

#include <algorithm>
#include <cstdio>

#include "records/record_time.h"

namespace trainradio::records {

namespace {

// Whole seconds and milliseconds are printed apart: 1234 gives "1.234" and 5 gives "0.005".
std::string Seconds(std::int64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

ResultRow RowOf(const TestEntry& t) {
  ResultRow row;
  row.at = t.recordedAt;
  row.bench = t.bench;
  row.operatorName = t.operatorName;
  row.machineCode = t.machineCode;
  row.item = TestActionText(t.action);
  row.values = t.values;
  return row;
}

// The columns every row of something done to one radio fills alike.
ResultRow RowOfHead(const RadioRowHead& h) {
  ResultRow row;
  row.at = h.startedAt;
  row.bench = h.bench;
  row.operatorName = h.operatorName;
  row.machineCode = h.machineCode.value_or("");
  row.slot = h.slot;
  row.port = h.port;
  row.seconds = Seconds(h.durationMs);
  return row;
}

ResultRow RowOf(const OperationEntry& o) {
  ResultRow row = RowOfHead(o);
  row.item = o.operation;
  row.result = OperationResultText(o.result);
  row.message = o.message;
  return row;
}

ResultRow RowOf(const PlanRunEntry& r) {
  ResultRow row = RowOfHead(r);
  row.item = "测试计划 " + r.planName + " " + r.planVersion;
  row.measurements = r.measurements;
  row.result = VerdictText(r.verdict);
  row.planName = r.planName;
  row.planVersion = r.planVersion;
  row.planSha256 = r.planSha256;
  row.message = r.error;
  return row;
}

void Add(std::string& line, const char* name, const std::string& value) {
  if (!value.empty()) line += std::string("  ") + name + "=" + value;
}

}  // namespace

std::vector<ResultRow> ResultRows(const std::vector<TestEntry>& tests, const std::vector<OperationEntry>& operations,
                                  const std::vector<PlanRunEntry>& runs) {
  std::vector<ResultRow> rows;
  rows.reserve(tests.size() + operations.size() + runs.size());
  for (const TestEntry& t : tests) rows.push_back(RowOf(t));
  for (const OperationEntry& o : operations) rows.push_back(RowOf(o));
  for (const PlanRunEntry& r : runs) rows.push_back(RowOf(r));
  // The stored UTC text sorts as time, so plain string order is enough. Because the sort is
  // stable, entries of one moment keep tests before operations before runs.
  std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) { return a.at < b.at; });
  return rows;
}

std::string ValueText(double value) {
  char text[32];
  // Prints ten significant digits with trailing zeros dropped: 0.1 prints "0.1" and 12345678901
  // prints "1.23456789e+10".
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string LimitsText(const MeasurementRecord& m) {
  // An open limit stays empty on its side, so a low of 1 with no high gives "[1..]".
  return "[" + (m.low ? ValueText(*m.low) : std::string()) + ".." + (m.high ? ValueText(*m.high) : std::string()) +
         "]";
}

std::string MeasurementLabel(const MeasurementRecord& m) { return "步骤" + std::to_string(m.step) + " " + m.name; }

std::string ResultLine(const ResultRow& row) {
  // A row without a machine code shows seven dashes, as wide as a code, so the columns keep their
  // place.
  std::string line = LocalText(row.at) + "  " + (row.machineCode.empty() ? "-------" : row.machineCode) + "  " +
                     row.item + "  " + row.bench + "  " + row.operatorName;
  for (const auto& [name, value] : row.values) line += "  " + name + "=" + value;
  Add(line, "结果", row.result);
  Add(line, "槽位", row.slot);
  Add(line, "串口", row.port);
  // Tests have no duration, so their empty seconds leave the field out rather than printing a bare
  // "s".
  Add(line, "用时", row.seconds.empty() ? "" : row.seconds + "s");
  Add(line, "信息", row.message);
  for (const MeasurementRecord& m : row.measurements) {
    // Each measurement reads like "步骤2 FieldStrengthVoltage=1.5V [1..2] 通过".
    line += "  " + MeasurementLabel(m) + "=" + ValueText(m.value) + m.unit + " " + LimitsText(m) + " " +
            VerdictText(m.verdict);
  }
  return line;
}

}  // namespace trainradio::records
