// The station's records: operations on radios, and test plan runs with their
// measurements.

#include <cmath>
#include <map>
#include <utility>

#include "records/machine_code.h"
#include "records/record_store.h"
#include "records/record_time.h"
#include "records/sql_rows.h"

namespace trainradio::records {

namespace {

// The column order matches HeadFrom (columns 0 to 7) and OperationFrom (8 to 10).
constexpr const char* kOperationColumns =
    "SELECT id, started_at, duration_ms, bench, operator_name, slot, port, machine_code, operation, result, message"
    " FROM radio_operations";
// Columns 0 to 7 are shared with operations through HeadFrom, and RunFrom reads 8 to 12.
constexpr const char* kRunColumns =
    "SELECT id, started_at, duration_ms, bench, operator_name, slot, port, machine_code, plan_name, plan_version,"
    " plan_sha256, verdict, error FROM plan_runs";

StoreStatus Bad(const std::string& text) { return {StoreError::kBadInput, text}; }

// An absent code passes; only a code that is given must be 7 digits.
StoreStatus CheckCode(const std::optional<std::string>& code, const char* what) {
  if (code && !MachineCodeValue(*code)) return Bad(std::string(what) + "的机器码必须是 7 位数字：" + *code);
  return {};
}

// Exactly 64 lower-case hex digits: an upper-case digest such as one containing "A" is refused,
// not lowered.
bool IsSha256(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// An absent limit counts as finite, so a measurement may have one limit or none.
bool Finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

// The checks run in order (name, step, finiteness, limit order) and stop at the first failure;
// equal limits pass, while low 5 with high 3 is refused.
StoreStatus CheckMeasurement(const MeasurementRecord& m) {
  const std::string which = "测量值 " + m.name + "（步骤 " + std::to_string(m.step) + "）";
  if (m.name.empty()) return Bad("测量值必须有名称（步骤 " + std::to_string(m.step) + "）");
  if (m.step < 0) return Bad(which + " 的步骤号不能为负");
  if (!std::isfinite(m.value) || !Finite(m.low) || !Finite(m.high)) return Bad(which + " 不是有限的数");
  if (m.low && m.high && *m.low > *m.high) return Bad(which + " 的下限高于上限");
  return {};
}

// Everything is checked before the store is opened, so bad input never starts a transaction.
StoreStatus CheckRun(const PlanRunRecord& run) {
  if (StoreStatus status = CheckCode(run.machineCode, "测试计划记录"); !status.ok()) return status;
  if (run.planName.empty()) return Bad("测试计划记录必须有计划名称");
  if (!IsSha256(run.planSha256)) return Bad("测试计划的 SHA-256 必须是 64 位小写十六进制数：" + run.planSha256);
  if (run.duration.count() < 0) return Bad("测试计划记录的用时不能为负");
  for (const MeasurementRecord& m : run.measurements) {
    if (StoreStatus status = CheckMeasurement(m); !status.ok()) return status;
  }
  return {};
}

// Columns 0 to 7 of an operation's or a plan run's row.
void HeadFrom(const SqlRow& row, RadioRowHead& e) {
  e.id = Number(row, 0);
  e.startedAt = Text(row, 1);
  e.durationMs = Number(row, 2);
  e.bench = Text(row, 3);
  e.operatorName = Text(row, 4);
  e.slot = Text(row, 5);
  e.port = Text(row, 6);
  // A NULL code stays absent instead of becoming an empty string.
  e.machineCode = MaybeText(row, 7);
}

OperationEntry OperationFrom(const SqlRow& row) {
  OperationEntry e;
  HeadFrom(row, e);
  e.operation = Text(row, 8);
  // A result key that cannot be read counts as failed.
  e.result = OperationResultFromKey(Text(row, 9)).value_or(OperationResult::kFailed);
  e.message = Text(row, 10);
  return e;
}

PlanRunEntry RunFrom(const SqlRow& row) {
  PlanRunEntry e;
  HeadFrom(row, e);
  e.planName = Text(row, 8);
  e.planVersion = Text(row, 9);
  e.planSha256 = Text(row, 10);
  // A verdict key that cannot be read counts as fail.
  e.verdict = VerdictFromKey(Text(row, 11)).value_or(Verdict::kFail);
  e.error = Text(row, 12);
  return e;
}

// Column 0 (run_id) is used only to group the measurement under its run, so mapping starts at
// column 1.
MeasurementRecord MeasurementFrom(const SqlRow& row) {
  MeasurementRecord m;
  m.step = static_cast<int>(Number(row, 1));
  m.stepKind = Text(row, 2);
  m.name = Text(row, 3);
  // A NULL value reads as 0, while NULL limits stay absent.
  m.value = Real(row, 4).value_or(0);
  m.low = Real(row, 5);
  m.high = Real(row, 6);
  m.unit = Text(row, 7);
  m.verdict = VerdictFromKey(Text(row, 8)).value_or(Verdict::kFail);
  return m;
}

}  // namespace

StoreStatus RecordStore::AppendOperation(const OperationRecord& record) {
  if (StoreStatus status = CheckCode(record.machineCode, "操作记录"); !status.ok()) return status;
  if (record.operation.empty()) return Bad("操作记录必须写明是什么操作");
  if (record.duration.count() < 0) return Bad("操作记录的用时不能为负");
  // Operations have no child rows, so the `more` step does nothing and only the single insert is
  // committed.
  return InsertWith(
      "INSERT INTO radio_operations (started_at, duration_ms, bench, operator_name, slot, port, machine_code,"
      " operation, result, message) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
      {UtcText(record.startedAt), static_cast<std::int64_t>(record.duration.count()), bench_, operator_, record.slot,
       record.port, Nullable(record.machineCode), record.operation, std::string(OperationResultKey(record.result)),
       record.message},
      [](std::int64_t) { return StoreStatus{}; });
}

StoreStatus RecordStore::AppendPlanRun(const PlanRunRecord& record) {
  if (StoreStatus status = CheckRun(record); !status.ok()) return status;
  // An empty error text is stored as NULL.
  const std::optional<std::string> error =
      record.error.empty() ? std::nullopt : std::optional<std::string>(record.error);
  return InsertWith(
      "INSERT INTO plan_runs (started_at, duration_ms, bench, operator_name, slot, port, machine_code, plan_name,"
      " plan_version, plan_sha256, verdict, error) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
      " RETURNING id",
      {UtcText(record.startedAt), static_cast<std::int64_t>(record.duration.count()), bench_, operator_, record.slot,
       record.port, Nullable(record.machineCode), record.planName, record.planVersion, record.planSha256,
       std::string(VerdictKey(record.verdict)), Nullable(error)},
      [&](std::int64_t id) {
        // The ordinal keeps measurements in their recorded order, which PlanRuns sorts by.
        std::int64_t ordinal = 0;
        for (const MeasurementRecord& m : record.measurements) {
          StoreStatus status = session_->Exec(
              "INSERT INTO plan_measurements (run_id, ordinal, step, step_kind, name, value, low, high, unit, verdict)"
              " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
              {id, ordinal++, static_cast<std::int64_t>(m.step), m.stepKind, m.name, m.value, Nullable(m.low),
               Nullable(m.high), m.unit, std::string(VerdictKey(m.verdict))});
          if (!status.ok()) return status;
        }
        return StoreStatus{};
      });
}

StoreStatus RecordStore::Operations(const RecordFilter& filter, std::vector<OperationEntry>& out) {
  out.clear();
  SqlRows rows;
  const StoreStatus status = SelectFiltered(kOperationColumns, "started_at", filter, rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) out.push_back(OperationFrom(row));
  return status;
}

StoreStatus RecordStore::PlanRuns(const RecordFilter& filter, std::vector<PlanRunEntry>& out, bool withMeasurements) {
  out.clear();
  SqlRows rows;
  StoreStatus status = SelectFiltered(kRunColumns, "started_at", filter, rows);
  if (!status.ok() || rows.empty()) return status;
  std::map<std::int64_t, std::size_t> byId;
  for (const SqlRow& row : rows) {
    byId[Number(row, 0)] = out.size();
    out.push_back(RunFrom(row));
  }
  // Without measurements, the second query is skipped entirely.
  if (!withMeasurements) return status;
  // The measurements of exactly the runs found: the same filter as a subquery.
  status = session_->Exec(
      "SELECT run_id, step, step_kind, name, value, low, high, unit, verdict FROM plan_measurements"
      " WHERE run_id IN (" + FilteredSelect("SELECT id FROM plan_runs", "started_at", filter) + ")"
      " ORDER BY run_id, ordinal",
      FilterParams(filter), &rows);
  Forget(status);
  if (!status.ok()) {
    // On failure no runs are returned, so a caller never gets runs with missing measurements.
    out.clear();
    return status;
  }
  for (const SqlRow& row : rows) {
    const auto it = byId.find(Number(row, 0));
    if (it != byId.end()) out[it->second].measurements.push_back(MeasurementFrom(row));
  }
  return status;
}

}  // namespace trainradio::records
