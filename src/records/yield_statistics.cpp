#include "records/yield_statistics.h"

#include <algorithm>
#include <cmath>

#include "records/machine_code.h"
#include "records/record_time.h"
#include "records/sql_rows.h"

namespace trainradio::records {

namespace {

// Stored times are UTC text of one shape, so text order is time order; this
// one lies after every stored time.
constexpr const char* kEndOfTime = "9999-12-31T23:59:59.999Z";
constexpr std::size_t kBatchDigits = 3;

// The runs the filter lets through: parameters $1 to $6 (FilterParams).
constexpr const char* kRuns =
    "WITH runs AS (SELECT id, started_at, bench, slot, machine_code, plan_name, verdict FROM plan_runs"
    " WHERE started_at >= CAST($1 AS TEXT) AND started_at < CAST($2 AS TEXT)"
    " AND substr(COALESCE(machine_code, ''), 1, length(CAST($3 AS TEXT))) = CAST($3 AS TEXT)"
    " AND (CAST($4 AS TEXT) = '' OR plan_name = CAST($4 AS TEXT))"
    " AND (CAST($5 AS TEXT) IS NULL OR bench = CAST($5 AS TEXT))"
    " AND (CAST($6 AS TEXT) IS NULL OR slot = CAST($6 AS TEXT)))";

// One row per radio and plan: its first run's time, bench and slot, and
// whether its first and its last run passed (a marginal run passes).
constexpr const char* kRadios =
    ", ranked AS (SELECT started_at, bench, slot, verdict, ROW_NUMBER() OVER w AS nth,"
    " LAST_VALUE(verdict) OVER (w ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS last_verdict"
    " FROM runs WHERE machine_code IS NOT NULL"
    " WINDOW w AS (PARTITION BY plan_name, machine_code ORDER BY started_at, id))"
    ", radios AS (SELECT started_at AS first_at, bench, slot,"
    " CASE WHEN verdict <> 'fail' THEN 1 ELSE 0 END AS first_pass,"
    " CASE WHEN last_verdict <> 'fail' THEN 1 ELSE 0 END AS final_pass FROM ranked WHERE nth = 1)";

// The measurements of the runs let through.
constexpr const char* kMeasured =
    ", m AS (SELECT pm.run_id, pm.step, pm.name, pm.low, pm.high, pm.value, pm.ordinal FROM plan_measurements pm"
    " JOIN runs r ON r.id = pm.run_id)";

// The values of one measurement: step $7, name $8, limits $9 and $10.
constexpr const char* kOneMeasurement =
    ", v AS (SELECT r.id, r.started_at, r.machine_code, pm.value, pm.ordinal FROM plan_measurements pm"
    " JOIN runs r ON r.id = pm.run_id WHERE pm.step = $7 AND pm.name = CAST($8 AS TEXT)"
    " AND pm.low IS NOT DISTINCT FROM CAST($9 AS DOUBLE PRECISION)"
    " AND pm.high IS NOT DISTINCT FROM CAST($10 AS DOUBLE PRECISION))";

std::vector<SqlValue> FilterParams(const YieldFilter& f) {
  return {f.sinceUtc, f.untilUtc.empty() ? std::string(kEndOfTime) : f.untilUtc, f.codePrefix, f.plan,
          Nullable(f.bench), Nullable(f.slot)};
}

std::vector<SqlValue> KeyParams(const YieldFilter& f, const MeasurementKey& key) {
  std::vector<SqlValue> params = FilterParams(f);
  params.insert(params.end(), {static_cast<std::int64_t>(key.step), key.name, Nullable(key.low), Nullable(key.high)});
  return params;
}

// The local calendar day of `column` (UTC text): SQLite converts with this
// process's own zone; a server is told the zone by name ($7).
std::string LocalDay(SqlDialect dialect, const std::string& column) {
  if (dialect == SqlDialect::kSqlite) return "date(" + column + ", 'localtime')";
  return "to_char(CAST(" + column + " AS TIMESTAMPTZ) AT TIME ZONE CAST($7 AS TEXT), 'YYYY-MM-DD')";
}

YieldRow YieldRowFrom(const SqlRow& row, std::size_t first) {
  YieldRow y;
  y.radios = Number(row, first);
  y.firstPass = Number(row, first + 1);
  y.finalPass = Number(row, first + 2);
  return y;
}

MeasurementStats StatsFrom(const SqlRow& row) {
  MeasurementStats s;
  s.key.step = static_cast<int>(Number(row, 0));
  s.key.name = Text(row, 1);
  s.key.low = Real(row, 2);
  s.key.high = Real(row, 3);
  s.count = Number(row, 4);
  s.min = Real(row, 5).value_or(0);
  s.max = Real(row, 6).value_or(0);
  // Sums of the values less the smallest: equal values give exactly 0, and
  // large values with a small spread lose no digits to the squares.
  const double shift = Real(row, 7).value_or(0);
  const double sum = Real(row, 8).value_or(0);
  const double squares = Real(row, 9).value_or(0);
  const double n = static_cast<double>(s.count);
  if (s.count > 0) s.mean = shift + sum / n;
  if (s.count > 1) s.stddev = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));
  const Capability capability = CapabilityOf(s.count, s.mean, s.stddev, s.key.low, s.key.high);
  s.cp = capability.cp;
  s.cpk = capability.cpk;
  return s;
}

}  // namespace

std::string BatchOf(const std::string& machineCode) {
  return MachineCodeValue(machineCode) ? machineCode.substr(0, kBatchDigits) : std::string();
}

std::optional<double> YieldTotals::FirstPassYield() const {
  if (radios == 0) return std::nullopt;
  return static_cast<double>(firstPass) / static_cast<double>(radios);
}

std::optional<double> YieldTotals::FinalYield() const {
  if (radios == 0) return std::nullopt;
  return static_cast<double>(finalPass) / static_cast<double>(radios);
}

Capability CapabilityOf(std::int64_t count, double mean, std::optional<double> stddev, std::optional<double> low,
                        std::optional<double> high) {
  Capability c;
  if (count < 2 || !stddev || !(*stddev > 0)) return c;
  const double sigma = *stddev;
  if (low && high) {
    c.cp = (*high - *low) / (6 * sigma);
    c.cpk = std::min(*high - mean, mean - *low) / (3 * sigma);
  } else if (high) {
    c.cpk = (*high - mean) / (3 * sigma);
  } else if (low) {
    c.cpk = (mean - *low) / (3 * sigma);
  }
  return c;
}

int BinCount(std::int64_t count, double span) {
  if (count <= 0 || !(span > 0)) return 1;
  const int root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
  return std::clamp(root, 5, YieldStatistics::kMaxBins);
}

StoreStatus YieldStatistics::Check(const YieldFilter& filter) const {
  if (!filter.codePrefix.empty() && !AllDigits(filter.codePrefix)) {
    return {StoreError::kBadInput, "机器码筛选只能是数字：" + filter.codePrefix};
  }
  return {};
}

StoreStatus YieldStatistics::Choices(YieldChoices& out) {
  out = {};
  SqlRows rows;
  const StoreStatus status = store_.Select(
      "SELECT 'b', substr(machine_code, 1, 3), '' FROM plan_runs WHERE machine_code IS NOT NULL"
      " UNION SELECT 'p', plan_name, '' FROM plan_runs"
      " UNION SELECT 's', bench, slot FROM plan_runs ORDER BY 1, 2, 3",
      {}, rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) {
    const std::string kind = Text(row, 0);
    if (kind == "b") out.batches.push_back(Text(row, 1));
    if (kind == "p") out.plans.push_back(Text(row, 1));
    if (kind == "s") out.benchSlots.emplace_back(Text(row, 1), Text(row, 2));
  }
  return status;
}

StoreStatus YieldStatistics::Totals(const YieldFilter& filter, YieldTotals& out) {
  out = {};
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kRadios +
          " SELECT (SELECT count(*) FROM runs), (SELECT count(*) FROM runs WHERE machine_code IS NULL),"
          " count(*), COALESCE(sum(first_pass), 0), COALESCE(sum(final_pass), 0) FROM radios",
      FilterParams(filter), rows);
  if (!status.ok() || rows.empty()) return status;
  out.runs = Number(rows[0], 0);
  out.unidentified = Number(rows[0], 1);
  out.radios = Number(rows[0], 2);
  out.firstPass = Number(rows[0], 3);
  out.finalPass = Number(rows[0], 4);
  return status;
}

StoreStatus YieldStatistics::ByDay(const YieldFilter& filter, std::vector<YieldRow>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  std::vector<SqlValue> params = FilterParams(filter);
  if (store_.Dialect() == SqlDialect::kPostgres) params.emplace_back(LocalZoneName());
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kRadios + " SELECT day, count(*), sum(first_pass), sum(final_pass) FROM (SELECT " +
          LocalDay(store_.Dialect(), "first_at") +
          " AS day, first_pass, final_pass FROM radios) days GROUP BY day ORDER BY day",
      params, rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) {
    YieldRow y = YieldRowFrom(row, 1);
    y.day = Text(row, 0);
    out.push_back(std::move(y));
  }
  return status;
}

StoreStatus YieldStatistics::ByBench(const YieldFilter& filter, std::vector<YieldRow>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kRadios +
          " SELECT bench, slot, count(*), sum(first_pass), sum(final_pass) FROM radios"
          " GROUP BY bench, slot ORDER BY bench, slot",
      FilterParams(filter), rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) {
    YieldRow y = YieldRowFrom(row, 2);
    y.bench = Text(row, 0);
    y.slot = Text(row, 1);
    out.push_back(std::move(y));
  }
  return status;
}

StoreStatus YieldStatistics::Pareto(const YieldFilter& filter, std::vector<ParetoRow>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) +
          " SELECT pm.step, pm.name, count(DISTINCT pm.run_id) FROM plan_measurements pm"
          " JOIN runs r ON r.id = pm.run_id WHERE pm.verdict = 'fail'"
          " GROUP BY pm.step, pm.name ORDER BY 3 DESC, pm.step, pm.name",
      FilterParams(filter), rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) {
    out.push_back({static_cast<int>(Number(row, 0)), Text(row, 1), Number(row, 2)});
  }
  return status;
}

StoreStatus YieldStatistics::Measurements(const YieldFilter& filter, std::vector<MeasurementStats>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kMeasured +
          ", base AS (SELECT step, name, low, high, min(value) AS shift FROM m GROUP BY step, name, low, high)"
          " SELECT m.step, m.name, m.low, m.high, count(*), min(m.value), max(m.value), min(b.shift),"
          " sum(m.value - b.shift), sum((m.value - b.shift) * (m.value - b.shift))"
          " FROM m JOIN base b ON b.step = m.step AND b.name = m.name"
          " AND b.low IS NOT DISTINCT FROM m.low AND b.high IS NOT DISTINCT FROM m.high"
          " GROUP BY m.step, m.name, m.low, m.high"
          " ORDER BY m.step, min(m.ordinal), m.name, m.low NULLS LAST, m.high NULLS LAST",
      FilterParams(filter), rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) out.push_back(StatsFrom(row));
  return status;
}

StoreStatus YieldStatistics::Histogram(const YieldFilter& filter, const MeasurementStats& stats,
                                       std::vector<HistogramBin>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  if (stats.count <= 0) return {};
  const double span = stats.max - stats.min;
  const int bins = BinCount(stats.count, span);
  const double width = span > 0 ? span / bins : 1.0;
  std::vector<SqlValue> params = KeyParams(filter, stats.key);
  params.insert(params.end(), {stats.min, width});
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kOneMeasurement +
          " SELECT CAST(floor((value - CAST($11 AS DOUBLE PRECISION)) / CAST($12 AS DOUBLE PRECISION)) AS BIGINT),"
          " count(*) FROM v GROUP BY 1 ORDER BY 1",
      params, rows);
  if (!status.ok()) return status;
  for (int i = 0; i < bins; ++i) {
    out.push_back({stats.min + width * i, i + 1 == bins ? stats.min + span : stats.min + width * (i + 1), 0});
  }
  // The largest value lies on the last edge; it belongs to the last bin.
  for (const SqlRow& row : rows) {
    const auto bin = std::clamp<std::int64_t>(Number(row, 0), 0, bins - 1);
    out[static_cast<std::size_t>(bin)].count += Number(row, 1);
  }
  return status;
}

StoreStatus YieldStatistics::RunChart(const YieldFilter& filter, const MeasurementStats& stats, RunChartData& out,
                                      std::int64_t maxValues) {
  out = {};
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  out.total = stats.count;
  SqlRows rows;
  if (stats.count > maxValues) {
    const StoreStatus status = store_.Select(
        std::string(kRuns) + kOneMeasurement +
            " SELECT substr(machine_code, 1, 3), count(*), avg(value), min(started_at) FROM v"
            " WHERE machine_code IS NOT NULL GROUP BY 1 ORDER BY 4, 1",
        KeyParams(filter, stats.key), rows);
    if (!status.ok()) return status;
    if (rows.size() > 1) {
      out.perBatch = true;
      for (const SqlRow& row : rows) {
        out.points.push_back({"", Text(row, 0), Text(row, 3), Real(row, 2).value_or(0), Number(row, 1)});
      }
      return status;
    }
  }
  std::vector<SqlValue> params = KeyParams(filter, stats.key);
  params.emplace_back(maxValues);
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kOneMeasurement +
          " SELECT started_at, machine_code, value FROM v ORDER BY started_at DESC, id DESC, ordinal DESC LIMIT $11",
      params, rows);
  if (!status.ok()) return status;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const std::string code = Text(*row, 1);
    out.points.push_back({code, BatchOf(code), Text(*row, 0), Real(*row, 2).value_or(0), 1});
  }
  return status;
}

}  // namespace trainradio::records
