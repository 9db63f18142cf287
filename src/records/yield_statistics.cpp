#include "records/yield_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "records/machine_code.h"
#include "records/record_time.h"
#include "records/sql_rows.h"

namespace trainradio::records {

namespace {

// Stored times are UTC text of one shape, so text order is time order; this
// one lies after every stored time.
constexpr const char* kEndOfTime = "9999-12-31T23:59:59.999Z";
constexpr std::size_t kBatchDigits = 3;
// A value's key in the histograms and batch points of every measurement at
// once: (measurement * kBatchKeys + batch) * kBinKeys + bin, where batch is 0
// without a code and 1 + the batch digits otherwise, and bin runs from 0 to
// kMaxBins. One small number keeps the database's sort of every value quick.
constexpr std::int64_t kBinKeys = 64;
constexpr std::int64_t kBatchKeys = 1001;
static_assert(kBinKeys > YieldStatistics::kMaxBins);

// The batch digits of a run's machine code (codes are 7 digits when stored).
constexpr const char* kBatchOfRun = "substr(machine_code, 1, 3)";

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

// Queries over the values of every measurement read `plan_measurements pm
// CROSS JOIN runs r`: SQLite keeps that order, reads the values along their
// index by name and step (so grouping by them needs no sort) and finds each
// value's run by its id; PostgreSQL plans it as any other join.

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

// A run's batch in a value's key (1 + its digits; 0 without a code).
std::string BatchKey(SqlDialect dialect) {
  const std::string digits = dialect == SqlDialect::kSqlite ? "r.machine_code GLOB '[0-9][0-9][0-9]*'"
                                                             : "r.machine_code ~ '^[0-9]{3}'";
  return "(CASE WHEN " + digits + " THEN 1 + CAST(substr(r.machine_code, 1, 3) AS BIGINT) ELSE 0 END)";
}

// A value's bin in its key: within 0 to kMaxBins, whatever the rounding of
// the edges, so that it never reaches the key of another batch.
std::string BinKey(SqlDialect dialect, const std::string& bin) {
  const std::string top = std::to_string(YieldStatistics::kMaxBins);
  if (dialect == SqlDialect::kSqlite) return "max(0, min(" + top + ", " + bin + "))";
  return "GREATEST(0, LEAST(" + top + ", " + bin + "))";
}

// Batch points in test order: by the first run of each batch.
void SortByFirstRun(std::vector<RunPoint>& points) {
  std::sort(points.begin(), points.end(), [](const RunPoint& a, const RunPoint& b) {
    return std::pair(a.startedAt, a.batch) < std::pair(b.startedAt, b.batch);
  });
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
  const double shift = s.key.low ? *s.key.low : s.key.high.value_or(0);
  const double sum = Real(row, 7).value_or(0);
  const double squares = Real(row, 8).value_or(0);
  const double n = static_cast<double>(s.count);
  if (s.count > 0) s.mean = s.min == s.max ? s.min : shift + sum / n;
  // Equal values have no spread at all, whatever the rounding of the sums says.
  if (s.count > 1) s.stddev = s.min == s.max ? 0.0 : std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));
  const Capability capability = CapabilityOf(s.count, s.mean, s.stddev, s.key.low, s.key.high);
  s.cp = capability.cp;
  s.cpk = capability.cpk;
  return s;
}

// The bins of a measurement's histogram, empty, and their width.
std::vector<HistogramBin> EmptyBins(const MeasurementStats& stats, double& width) {
  const double span = stats.max - stats.min;
  const int bins = BinCount(stats.count, span);
  width = span > 0 ? span / bins : 1.0;
  std::vector<HistogramBin> out;
  for (int i = 0; i < bins; ++i) {
    out.push_back({stats.min + width * i, i + 1 == bins ? stats.min + span : stats.min + width * (i + 1), 0});
  }
  return out;
}

// Counts `count` values into bin `bin` as the database numbered it: the
// largest value lies on the last edge and belongs to the last bin.
void AddToBin(std::vector<HistogramBin>& bins, std::int64_t bin, std::int64_t count) {
  const auto last = static_cast<std::int64_t>(bins.size()) - 1;
  bins[static_cast<std::size_t>(std::clamp<std::int64_t>(bin, 0, last))].count += count;
}

// The key of every value (see kBinKeys) as an SQL expression, its parameters
// added to `params` (four per measurement), and each measurement's bins, empty,
// in `out`.
std::string ValueKey(SqlDialect dialect, const std::vector<MeasurementStats>& all, std::vector<SqlValue>& params,
                     std::vector<MeasurementDistribution>& out) {
  std::string key = "CASE";
  for (std::size_t i = 0; i < all.size(); ++i) {
    double width = 1;
    out[i].bins = EmptyBins(all[i], width);
    const auto n = [&params](std::size_t k) { return "$" + std::to_string(params.size() + k); };
    const std::string bin = "CAST(floor((pm.value - CAST(" + n(3) + " AS DOUBLE PRECISION)) / CAST(" + n(4) +
                            " AS DOUBLE PRECISION)) AS BIGINT)";
    key += " WHEN pm.step = " + n(1) + " AND pm.name = CAST(" + n(2) + " AS TEXT) THEN " +
           std::to_string(static_cast<std::int64_t>(i) * kBatchKeys * kBinKeys) + " + " + std::to_string(kBinKeys) +
           " * " + BatchKey(dialect) + " + " + BinKey(dialect, bin);
    params.insert(params.end(), {static_cast<std::int64_t>(all[i].key.step), all[i].key.name, all[i].min, width});
  }
  return key + " END";
}

// A measurement's values by batch (its digits as a number): how many, their sum.
using BatchSums = std::map<std::int64_t, std::pair<std::int64_t, double>>;

// The run chart of one point per batch, its mean, in the order of the
// batches' first runs.
RunChartData BatchChart(const MeasurementStats& stats, const BatchSums& batches,
                        const std::map<std::string, std::string>& firstRuns) {
  RunChartData run;
  run.perBatch = true;
  run.total = stats.count;
  for (const auto& [number, sums] : batches) {
    char batch[8];
    std::snprintf(batch, sizeof batch, "%03d", static_cast<int>(number));
    const auto first = firstRuns.find(batch);
    run.points.push_back({"", batch, first == firstRuns.end() ? std::string() : first->second,
                          sums.second / static_cast<double>(sums.first), sums.first});
  }
  SortByFirstRun(run.points);
  return run;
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

StoreStatus YieldStatistics::Yields(const YieldFilter& filter, YieldFigures& out) {
  out = {};
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  std::vector<SqlValue> params = FilterParams(filter);
  if (store_.Dialect() == SqlDialect::kPostgres) params.emplace_back(LocalZoneName());
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kRadios +
          " SELECT 't', '', '', '', (SELECT count(*) FROM runs), (SELECT count(*) FROM runs WHERE machine_code IS NULL),"
          " 0 UNION ALL SELECT 'r', day, bench, slot, count(*), sum(first_pass), sum(final_pass) FROM (SELECT " +
          LocalDay(store_.Dialect(), "first_at") +
          " AS day, bench, slot, first_pass, final_pass FROM radios) days GROUP BY day, bench, slot",
      params, rows);
  if (!status.ok()) return status;
  std::map<std::string, YieldRow> days;
  std::map<std::pair<std::string, std::string>, YieldRow> benches;
  for (const SqlRow& row : rows) {
    if (Text(row, 0) == "t") {
      out.totals.runs = Number(row, 4);
      out.totals.unidentified = Number(row, 5);
      continue;
    }
    const YieldRow part = YieldRowFrom(row, 4);
    YieldRow& day = days[Text(row, 1)];
    YieldRow& bench = benches[{Text(row, 2), Text(row, 3)}];
    for (YieldRow* sum : {&day, &bench}) {
      sum->radios += part.radios;
      sum->firstPass += part.firstPass;
      sum->finalPass += part.finalPass;
    }
    out.totals.radios += part.radios;
    out.totals.firstPass += part.firstPass;
    out.totals.finalPass += part.finalPass;
  }
  for (auto& [day, row] : days) {
    row.day = day;
    out.days.push_back(row);
  }
  for (auto& [bench, row] : benches) {
    row.bench = bench.first;
    row.slot = bench.second;
    out.benches.push_back(row);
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
          " CROSS JOIN runs r WHERE r.id = pm.run_id AND pm.verdict = 'fail'"
          " GROUP BY pm.step, pm.name ORDER BY 3 DESC, pm.step, pm.name",
      FilterParams(filter), rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) {
    out.push_back({static_cast<int>(Number(row, 0)), Text(row, 1), Number(row, 2)});
  }
  return status;
}

StoreStatus YieldStatistics::MeasurementRows(const YieldFilter& filter, const char* groups,
                                             std::vector<MeasurementStats>& out, bool& uniform) {
  out.clear();
  uniform = true;
  SqlRows rows;
  // Values less a limit (0 without limits): large values with a small spread
  // keep their digits in the squares.
  const StoreStatus status = store_.Select(
      std::string(kRuns) +
          " SELECT pm.step, pm.name, min(pm.low), min(pm.high), count(*), min(pm.value), max(pm.value),"
          " sum(pm.value - COALESCE(pm.low, pm.high, 0)),"
          " sum((pm.value - COALESCE(pm.low, pm.high, 0)) * (pm.value - COALESCE(pm.low, pm.high, 0))),"
          " min(pm.ordinal), max(pm.low), max(pm.high), count(pm.low), count(pm.high)"
          " FROM plan_measurements pm CROSS JOIN runs r WHERE r.id = pm.run_id GROUP BY " + groups,
      FilterParams(filter), rows);
  if (!status.ok()) return status;
  std::vector<std::pair<std::int64_t, MeasurementStats>> ordered;
  for (const SqlRow& row : rows) {
    const std::int64_t n = Number(row, 4);
    const auto same = [&](std::size_t low, std::size_t high, std::size_t count) {
      return Number(row, count) == 0 || (Number(row, count) == n && Real(row, low) == Real(row, high));
    };
    if (!same(2, 10, 12) || !same(3, 11, 13)) uniform = false;
    ordered.emplace_back(Number(row, 9), StatsFrom(row));
  }
  // By step, then in the order measured, then by limits (open ones last).
  const auto limit = [](const std::optional<double>& v) { return std::pair(!v.has_value(), v.value_or(0)); };
  std::sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
    const MeasurementKey& x = a.second.key;
    const MeasurementKey& y = b.second.key;
    return std::tuple(x.step, a.first, x.name, limit(x.low), limit(x.high)) <
           std::tuple(y.step, b.first, y.name, limit(y.low), limit(y.high));
  });
  for (auto& entry : ordered) out.push_back(std::move(entry.second));
  return status;
}

StoreStatus YieldStatistics::Measurements(const YieldFilter& filter, std::vector<MeasurementStats>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  bool uniform = true;
  // The index by name and step gives these groups in order, without sorting every value.
  StoreStatus status = MeasurementRows(filter, "pm.name, pm.step", out, uniform);
  if (status.ok() && !uniform) status = MeasurementRows(filter, "pm.name, pm.step, pm.low, pm.high", out, uniform);
  return status;
}

StoreStatus YieldStatistics::Histogram(const YieldFilter& filter, const MeasurementStats& stats,
                                       std::vector<HistogramBin>& out) {
  out.clear();
  if (StoreStatus status = Check(filter); !status.ok()) return status;
  if (stats.count <= 0) return {};
  double width = 1;
  std::vector<HistogramBin> bins = EmptyBins(stats, width);
  std::vector<SqlValue> params = KeyParams(filter, stats.key);
  params.insert(params.end(), {stats.min, width});
  SqlRows rows;
  const StoreStatus status = store_.Select(
      std::string(kRuns) + kOneMeasurement +
          " SELECT CAST(floor((value - CAST($11 AS DOUBLE PRECISION)) / CAST($12 AS DOUBLE PRECISION)) AS BIGINT),"
          " count(*) FROM v GROUP BY 1 ORDER BY 1",
      params, rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) AddToBin(bins, Number(row, 0), Number(row, 1));
  out = std::move(bins);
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
            ", means AS (SELECT " + kBatchOfRun + " AS batch, count(*) AS n, avg(value) AS mean FROM v"
            " WHERE machine_code IS NOT NULL GROUP BY 1)"
            ", firsts AS (SELECT " + kBatchOfRun + " AS batch, min(started_at) AS first_at FROM runs"
            " WHERE machine_code IS NOT NULL GROUP BY 1)"
            " SELECT means.batch, means.n, means.mean, firsts.first_at FROM means"
            " JOIN firsts ON firsts.batch = means.batch ORDER BY 4, 1",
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

StoreStatus YieldStatistics::Distributions(const YieldFilter& filter, const std::vector<MeasurementStats>& all,
                                           std::vector<MeasurementDistribution>& out, std::int64_t maxValues) {
  out.assign(all.size(), {});
  if (StoreStatus status = Check(filter); !status.ok() || all.empty()) return status;
  std::set<std::pair<int, std::string>> steps;
  for (const MeasurementStats& m : all) steps.emplace(m.key.step, m.key.name);
  if (steps.size() != all.size()) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      StoreStatus status = Histogram(filter, all[i], out[i].bins);
      if (status.ok()) status = RunChart(filter, all[i], out[i].run, maxValues);
      if (!status.ok()) return status;
    }
    return {};
  }
  std::vector<SqlValue> params = FilterParams(filter);
  const std::string key = ValueKey(store_.Dialect(), all, params, out);
  SqlRows rows;
  StoreStatus status = store_.Select(
      std::string(kRuns) + " SELECT " + key +
          ", count(*), sum(pm.value) FROM plan_measurements pm CROSS JOIN runs r WHERE r.id = pm.run_id GROUP BY 1",
      params, rows);
  if (!status.ok()) return status;
  std::vector<BatchSums> batches(all.size());
  for (const SqlRow& row : rows) {
    if (!MaybeText(row, 0)) continue;
    const std::int64_t k = Number(row, 0);
    const auto i = static_cast<std::size_t>(k / (kBatchKeys * kBinKeys));
    if (k < 0 || i >= all.size()) continue;
    AddToBin(out[i].bins, k % kBinKeys, Number(row, 1));
    const std::int64_t batch = k / kBinKeys % kBatchKeys;
    if (batch == 0) continue;
    auto& sums = batches[i][batch - 1];
    sums.first += Number(row, 1);
    sums.second += Real(row, 2).value_or(0);
  }
  std::map<std::string, std::string> firstRuns;
  for (std::size_t i = 0; status.ok() && i < all.size(); ++i) {
    if (all[i].count <= maxValues || batches[i].size() < 2) {
      status = RunChart(filter, all[i], out[i].run, maxValues);
      continue;
    }
    if (firstRuns.empty()) status = BatchFirstRuns(filter, firstRuns);
    out[i].run = BatchChart(all[i], batches[i], firstRuns);
  }
  return status;
}

StoreStatus YieldStatistics::BatchFirstRuns(const YieldFilter& filter, std::map<std::string, std::string>& out) {
  out.clear();
  SqlRows rows;
  const StoreStatus status = store_.Select(std::string(kRuns) + " SELECT " + std::string(kBatchOfRun) +
                                               ", min(started_at) FROM runs WHERE machine_code IS NOT NULL GROUP BY 1",
                                           FilterParams(filter), rows);
  for (const SqlRow& row : rows) out[Text(row, 0)] = Text(row, 1);
  return status;
}

}  // namespace trainradio::records
