#pragma once
// The test results of the records as one list: production-test actions,
// operations on radios and test plan runs, each shown as the columns of
// today's test results (time, bench, operator, code, item, named values)
// followed by what only the newer kinds have.

#include <string>
#include <vector>

#include "records/record_types.h"

namespace trainradio::records {

struct ResultRow {
  std::string at;            // UTC
  std::string bench;
  std::string operatorName;
  std::string machineCode;   // "" when it could not be read
  std::string item;          // "监测参数", "terminal write", "测试计划 <name> <version>"
  std::vector<NamedValue> values;             // a test action's values
  std::vector<MeasurementRecord> measurements;  // a plan run's
  std::string result;        // "成功"/"失败" or a verdict's text; "" for a test action
  std::string slot;
  std::string port;
  std::string planName;
  std::string planVersion;
  std::string planSha256;
  std::string seconds;       // the duration, "12.345"; "" for a test action
  std::string message;       // an operation's last line, a run's error
};

// Every record as a row, oldest first (each list must be oldest first; rows
// of the same time keep the order tests, operations, runs).
std::vector<ResultRow> ResultRows(const std::vector<TestEntry>& tests, const std::vector<OperationEntry>& operations,
                                  const std::vector<PlanRunEntry>& runs);

// A number as a person reads it: "1850", "1850.5", "0.001"; at most 10
// significant digits.
std::string ValueText(double value);
// "[1500..2200]", "[..2200]", "[1500..]", "[..]".
std::string LimitsText(const MeasurementRecord& m);
// "步骤3 FieldStrengthVoltage".
std::string MeasurementLabel(const MeasurementRecord& m);

// One line of `records list --tests`: local time, code, item, bench,
// operator, then name=value for every value, the result and the rest.
std::string ResultLine(const ResultRow& row);

}  // namespace trainradio::records
