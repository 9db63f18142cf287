#pragma once
// The charts of the yield figures, as values: the records window draws them
// with its chart control and the batch report writes them as SVG, so both
// show the same points, labels and limits.

#include <optional>
#include <string>
#include <vector>

#include "core/chart_model.h"
#include "records/yield_statistics.h"

namespace trainradio::records {

// "步骤2 FieldStrengthVoltage [1500..2200]".
std::string MeasurementTitle(const MeasurementKey& key);
// "bench-1 槽位 2", or the bench alone outside a station.
std::string BenchSlotText(const std::string& bench, const std::string& slot);
// "87.5%"; "—" without a fraction.
std::string PercentText(std::optional<double> fraction);
// A figure with up to 6 significant digits ("13", "2.58199", "-0.127551");
// "—" when absent.
std::string FigureText(std::optional<double> value);

// First-pass and final yield in percent, two bars per day.
ChartModel YieldByDayChart(const std::vector<YieldRow>& days);
// The same per bench and slot.
ChartModel YieldByBenchChart(const std::vector<YieldRow>& benches);
// Runs failed per measurement, most first, with the cumulative share on the
// right-hand axis.
ChartModel ParetoChart(const std::vector<ParetoRow>& rows);
// The values in their bins with the limits and the mean drawn across.
ChartModel HistogramChart(const MeasurementStats& stats, const std::vector<HistogramBin>& bins);
// The values in test order with the limits and the mean drawn across. A
// point of one run names its radio and hands back its machine code; a
// batch's point hands back the batch.
ChartModel RunChartModel(const MeasurementStats& stats, const RunChartData& data);

}  // namespace trainradio::records
