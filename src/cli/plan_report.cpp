/*
 * Formats a plan run for output. Measurement lines go through records::MeasurementRecord so they
 * read the same way the records listing shows a test, the closing text lines carry the verdict,
 * machine code and plan, and the JSON details mirror the same fields, using null where a value is
 * missing.
 */
#include "cli/plan_report.h"

#include "records/result_rows.h"

namespace trainradio::cli {

namespace {

using nlohmann::json;

records::MeasurementRecord RecordOf(const protest::PlanMeasurement& m) {
  // The trailing empty field is left unset; a plan measurement has nothing to put there.
  return {m.step, plans::KindName(m.kind), m.name, m.value, m.limits.low, m.limits.high, m.unit, {}};
}

// A missing limit becomes JSON null, so a measurement with only a low limit of 700 gets "high":
// null.
json Limit(const std::optional<double>& limit) { return limit ? json(*limit) : json(nullptr); }

}  // namespace

std::string MeasurementLine(const protest::PlanMeasurement& m) {
  const records::MeasurementRecord r = RecordOf(m);
  return records::MeasurementLabel(r) + "=" + records::ValueText(m.value) + (m.unit.empty() ? "" : " " + m.unit) + " " +
         records::LimitsText(r) + " " + plans::VerdictText(m.verdict);
}

std::string VerdictLines(const protest::PlanRunResult& result) {
  std::string text = "判定: " + std::string(plans::VerdictText(result.verdict)) + " (" +
                     plans::VerdictKey(result.verdict) + ")\n";
  // A run that read no machine code prints "未读到" in its place.
  text += "机器编码: " + result.machineCode.value_or("未读到") + "\n";
  text += "测试计划: " + result.planName + " " + result.planVersion + " SHA-256 " + result.planSha256 + "\n";
  if (!result.error.empty()) text += "未完成: " + result.error + "\n";
  if (!result.transmitterNote.empty()) text += "发射: " + result.transmitterNote + "\n";
  return text;
}

json PlanDetails(const protest::PlanRunResult& result) {
  json measurements = json::array();
  for (const protest::PlanMeasurement& m : result.measurements) {
    json item{{"step", m.step},          {"name", m.name},
              {"value", m.value},        {"low", Limit(m.limits.low)},
              {"high", Limit(m.limits.high)}, {"verdict", plans::VerdictKey(m.verdict)}};
    // "unit" appears only when there is one, whereas "low" and "high" are always present.
    if (!m.unit.empty()) item["unit"] = m.unit;
    measurements.push_back(std::move(item));
  }
  // The message prefers the error, then the transmitter note, then the verdict text; a run with
  // both an error and a note reports the error.
  const std::string message = !result.error.empty() ? result.error
                              : !result.transmitterNote.empty()
                                  ? result.transmitterNote
                                  : std::string("判定: ") + plans::VerdictText(result.verdict);
  return json{{"machine_code", result.machineCode ? json(*result.machineCode) : json(nullptr)},
              {"message", message},
              {"verdict", plans::VerdictKey(result.verdict)},
              {"error", result.error.empty() ? json(nullptr) : json(result.error)},
              {"plan", {{"name", result.planName}, {"version", result.planVersion}, {"sha256", result.planSha256}}},
              {"measurements", std::move(measurements)}};
}

}  // namespace trainradio::cli
