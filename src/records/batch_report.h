#pragma once
// The yield report of a selection of plan runs (a period, a batch, a plan):
// totals, first-pass and final yield by day and by bench and slot, the
// Pareto of failing measurements, and for every measurement its figures, its
// histogram and its run chart. One HTML page that needs nothing else (charts
// as inline SVG, inline CSS, no script run and nothing fetched), readable when
// printed, with the figures also as data in
// <script type="application/json" id="report-data">.

#include <string>
#include <vector>

#include "records/record_store.h"
#include "records/yield_statistics.h"

namespace trainradio::records {

struct MeasurementReport {
  MeasurementStats stats;
  std::vector<HistogramBin> bins;
  RunChartData run;
};

struct BatchReport {
  YieldFilter filter;
  std::string since;        // the period as a person reads it: local time, "" when open
  std::string until;
  YieldTotals totals;
  std::vector<YieldRow> days;
  std::vector<YieldRow> benches;
  std::vector<ParetoRow> pareto;
  std::vector<MeasurementReport> measurements;
  std::string source;       // the records database, as the store describes it
  std::string generatedAt;  // local time text
};

// Asks the store for every figure of the report, one query each.
StoreStatus LoadBatchReport(RecordStore& store, const YieldFilter& filter, BatchReport& report);
// The same, with the yields and the Pareto asked of `side` (a second store of
// the same database) in a thread of its own meanwhile; `side` is used by that
// thread alone until this returns.
StoreStatus LoadBatchReport(RecordStore& store, RecordStore& side, const YieldFilter& filter, BatchReport& report);

std::string BatchReportHtml(const BatchReport& report);

// The figures as JSON: {"schema": 1, "runs", "radios", "passed" (radios that
// passed first time), "first_pass_yield", "final_yield" (fractions, null
// without radios), "measurements": [{"step", "name", "count", "mean",
// "stddev", "cp", "cpk", "low", "high"}, ...]}, null where a figure or limit
// is absent.
std::string BatchReportJson(const BatchReport& report);

}  // namespace trainradio::records
