#pragma once
// Yield and process figures of the test plan runs, computed by the database:
// each function is one query over the runs a filter lets through, returning
// counts and sums, never the rows themselves. The definitions (what counts as
// a radio, first-pass and final yield, a batch, a day, Cp and Cpk) are those
// of docs/yield.md; SQLite and PostgreSQL give the same figures.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/record_store.h"

namespace trainradio::records {

// Which runs count. Every part narrows; empty parts let everything through.
struct YieldFilter {
  std::string sinceUtc;              // runs started at or after this time; "" for all time
  std::string untilUtc;              // runs started before this time; "" for up to now
  std::string codePrefix;            // digits; a batch is its year and batch digits ("251")
  std::string plan;                  // a plan's name; "" for every plan
  std::optional<std::string> bench;  // nullopt for every bench
  std::optional<std::string> slot;   // nullopt for every slot
  bool operator==(const YieldFilter&) const = default;
};

// The batch of a machine code: its year and batch digits; "" for anything
// that is not a 7-digit code.
std::string BatchOf(const std::string& machineCode);

// Radios (a radio counts once per plan) and how many passed their first and
// their last run, for one day or one bench and slot.
struct YieldRow {
  std::string day;    // local calendar day of the radios' first runs, "2025-06-01"
  std::string bench;  // bench and slot of the radios' first runs
  std::string slot;
  std::int64_t radios = 0;
  std::int64_t firstPass = 0;
  std::int64_t finalPass = 0;
  bool operator==(const YieldRow&) const = default;
};

struct YieldTotals {
  std::int64_t runs = 0;          // every plan run, also one whose machine code could not be read
  std::int64_t unidentified = 0;  // runs without a machine code: no radio to count them for
  std::int64_t radios = 0;
  std::int64_t firstPass = 0;
  std::int64_t finalPass = 0;
  // Fractions; nullopt without radios.
  std::optional<double> FirstPassYield() const;
  std::optional<double> FinalYield() const;
};

struct YieldFigures {
  YieldTotals totals;
  std::vector<YieldRow> days;     // by the local day of each radio's first run, oldest first
  std::vector<YieldRow> benches;  // by the bench and slot of each radio's first run
};

// One measurement of one step with one set of limits (a plan version that
// changed a limit makes a second entry).
struct MeasurementKey {
  int step = 0;
  std::string name;
  std::optional<double> low;
  std::optional<double> high;
  bool operator==(const MeasurementKey&) const = default;
};

struct MeasurementStats {
  MeasurementKey key;
  std::int64_t count = 0;
  double mean = 0;
  double min = 0;
  double max = 0;
  std::optional<double> stddev;  // sample standard deviation; nullopt for one value
  std::optional<double> cp;
  std::optional<double> cpk;
};

// Cp and Cpk of a measurement as docs/yield.md defines them: Cp needs both
// limits; Cpk is one-sided when one limit is open and absent with none; both
// absent when sigma is 0 or missing or fewer than 2 values were taken.
struct Capability {
  std::optional<double> cp;
  std::optional<double> cpk;
};
Capability CapabilityOf(std::int64_t count, double mean, std::optional<double> stddev, std::optional<double> low,
                        std::optional<double> high);

struct ParetoRow {
  int step = 0;
  std::string name;
  std::int64_t failedRuns = 0;  // runs in which it failed at least once
  bool operator==(const ParetoRow&) const = default;
};

struct HistogramBin {
  double from = 0;
  double to = 0;
  std::int64_t count = 0;
};

// A value of the run chart: one run's value, or a batch's mean.
struct RunPoint {
  std::string machineCode;  // "" for a batch's point or a run without a code
  std::string batch;        // the batch of the run, or the batch the point stands for
  std::string startedAt;    // UTC; a batch's first run
  double value = 0;
  std::int64_t count = 1;   // values behind the point
};

struct RunChartData {
  bool perBatch = false;     // one point per batch instead of one per value
  std::int64_t total = 0;    // values in the selection
  std::vector<RunPoint> points;  // in test order
};

struct MeasurementDistribution {
  std::vector<HistogramBin> bins;
  RunChartData run;
};

struct YieldChoices {
  std::vector<std::string> batches;
  std::vector<std::string> plans;
  std::vector<std::pair<std::string, std::string>> benchSlots;  // bench, slot ("" outside a station)
};

class YieldStatistics {
 public:
  static constexpr std::int64_t kRunChartValues = 2000;
  static constexpr int kMaxBins = 30;

  explicit YieldStatistics(RecordStore& store) : store_(store) {}

  // The batches, plans and benches with slots that plan runs name.
  StoreStatus Choices(YieldChoices& out);
  // Runs and radios of the whole selection, by day and by bench and slot:
  // one query, whose rows (one per day, bench and slot) are added up here.
  StoreStatus Yields(const YieldFilter& filter, YieldFigures& out);
  // The measurements that failed, the most frequent first.
  StoreStatus Pareto(const YieldFilter& filter, std::vector<ParetoRow>& out);
  // Every measurement with its figures, by step and then in the order measured.
  // One query while each measurement of a step kept its limits; a second
  // one, apart by limits, when a plan's new version changed them.
  StoreStatus Measurements(const YieldFilter& filter, std::vector<MeasurementStats>& out);
  // The values of one measurement in BinCount bins of equal width from its
  // smallest to its largest value (the largest in the last bin).
  StoreStatus Histogram(const YieldFilter& filter, const MeasurementStats& stats, std::vector<HistogramBin>& out);
  // The values of one measurement in test order: every value when there are at
  // most `maxValues`; otherwise one point per batch (its mean), the batches in
  // the order of their first run in the selection, or the last `maxValues`
  // values when the selection holds one batch only.
  StoreStatus RunChart(const YieldFilter& filter, const MeasurementStats& stats, RunChartData& out,
                       std::int64_t maxValues = kRunChartValues);
  // Histogram and run chart of every measurement of `all` (as Measurements
  // gave them), the same as Histogram and RunChart give: one query for all
  // histograms and batch points together, one for the batches' first runs,
  // and one more for each run chart of single values. Each one apart when a
  // step's measurement has two sets of limits.
  StoreStatus Distributions(const YieldFilter& filter, const std::vector<MeasurementStats>& all,
                            std::vector<MeasurementDistribution>& out, std::int64_t maxValues = kRunChartValues);

 private:
  StoreStatus Check(const YieldFilter& filter) const;
  // The first run of each batch (by its digits) that the filter lets through.
  StoreStatus BatchFirstRuns(const YieldFilter& filter, std::map<std::string, std::string>& out);
  // The measurement query grouped by `groups` (SQL columns of pm); false in
  // `uniform` when a group's limits differ.
  StoreStatus MeasurementRows(const YieldFilter& filter, const char* groups, std::vector<MeasurementStats>& out,
                              bool& uniform);

  RecordStore& store_;
};

// How many bins a histogram of `count` values gets: about the square root,
// from 5 to YieldStatistics::kMaxBins; 1 when all values are equal.
int BinCount(std::int64_t count, double span);

}  // namespace trainradio::records
