/*
 * Turns yield, Pareto and measurement statistics into ChartModels, and formats the percents,
 * figures and bench names their labels share. Grouped charts put group i at x = i on a range from
 * -0.5 to n-0.5, one unit per group; run charts number their points from 1. Limits and the mean
 * become markers, and value ranges are widened to the limits so a limit outside the data still
 * shows. A missing number prints as a dash.
 */
#include "records/yield_charts.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include "records/record_time.h"
#include "records/result_rows.h"

namespace trainradio::records {

namespace {

constexpr std::uint32_t kFirstPassColour = 0x1f5fa8;
constexpr std::uint32_t kFinalColour = 0x2e8b3a;
constexpr std::uint32_t kFailColour = 0xc0504d;
constexpr std::uint32_t kShareColour = 0x404040;
constexpr std::uint32_t kValueColour = 0x1f5fa8;
constexpr std::uint32_t kLimitColour = 0xb00000;
constexpr std::uint32_t kMeanColour = 0x2e8b3a;
// The share of one x unit a group's bars fill, leaving 0.2 between groups.
constexpr double kGroupWidth = 0.8;

std::string Percent(std::int64_t part, std::int64_t whole) {
  // A zero or negative whole gives no fraction, which PercentText shows as a dash.
  return PercentText(whole > 0 ? std::optional<double>(static_cast<double>(part) / static_cast<double>(whole))
                               : std::nullopt);
}

double PercentOf(std::int64_t part, std::int64_t whole) {
  // Where Percent shows a dash, the bar's height is 0.
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// A range around [low, high] with a little room on both sides.
std::pair<double, double> Padded(double low, double high) {
  // A single value or an inverted or NaN range gets one unit on each side: [5, 5] becomes [4, 6].
  // Otherwise 5% goes on each side: [100, 200] becomes [95, 205].
  if (!(high > low)) return {low - 1, high + 1};
  const double room = (high - low) * 0.05;
  return {low - room, high + room};
}

// Two bars per group: first-pass and final yield. `ticks` name the groups on
// the axis, `names` in the labels.
ChartModel YieldChart(const std::vector<YieldRow>& rows, const std::vector<std::string>& names,
                      const std::vector<std::string>& ticks, std::string title, std::string xTitle) {
  ChartModel chart;
  chart.title = std::move(title);
  chart.xTitle = std::move(xTitle);
  chart.yTitle = "良率 %";
  chart.emptyText = "所选范围内没有电台";
  chart.xMin = -0.5;
  // With 3 rows the axis runs from -0.5 to 2.5.
  chart.xMax = static_cast<double>(rows.size()) - 0.5;
  chart.yMax = 100;
  ChartSeries first{"一次通过率", ChartSeriesKind::kBars, kFirstPassColour, false, {}};
  ChartSeries final{"最终通过率", ChartSeriesKind::kBars, kFinalColour, false, {}};
  // Each bar is half the group width, 0.4; centred at x-0.2 and x+0.2, the two meet at x and span
  // x-0.4 to x+0.4.
  const double width = kGroupWidth / 2;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const YieldRow& r = rows[i];
    const double x = static_cast<double>(i);
    const std::string radios = "（" + std::to_string(r.radios) + " 台）";
    // names and ticks are indexed like rows, so each needs at least rows.size() entries; the empty
    // key leaves out data-key.
    first.points.push_back({x - width / 2, PercentOf(r.firstPass, r.radios), width,
                            names[i] + " 一次通过 " + std::to_string(r.firstPass) + radios + " " +
                                Percent(r.firstPass, r.radios),
                            ""});
    final.points.push_back({x + width / 2, PercentOf(r.finalPass, r.radios), width,
                            names[i] + " 最终通过 " + std::to_string(r.finalPass) + radios + " " +
                                Percent(r.finalPass, r.radios),
                            ""});
    chart.xTicks.push_back({x, ticks[i]});
  }
  // First-pass comes first, so it is the left bar of each group and the first legend entry.
  chart.series = {std::move(first), std::move(final)};
  return chart;
}

void AddLimitsAndMean(ChartModel& chart, const MeasurementStats& stats, bool vertical) {
  // Limits are dashed lines and the mean a solid one, vertical on a histogram's value axis and
  // horizontal on a run chart's.
  if (stats.key.low) chart.markers.push_back({"下限 " + ValueText(*stats.key.low), *stats.key.low, vertical, kLimitColour, true});
  if (stats.key.high) {
    chart.markers.push_back({"上限 " + ValueText(*stats.key.high), *stats.key.high, vertical, kLimitColour, true});
  }
  // The mean is drawn only when there is at least one value.
  if (stats.count > 0) chart.markers.push_back({"均值 " + FigureText(stats.mean), stats.mean, vertical, kMeanColour, false});
}

// The values' range widened to the limits, so that both are drawn.
std::pair<double, double> ValueRange(const MeasurementStats& stats) {
  // Example: values 1600 to 1900 with limits [1500..2200] widen to 1500 to 2200, then pad by 35 to
  // 1465 to 2235.
  double low = stats.min;
  double high = stats.max;
  if (stats.key.low) low = std::min(low, *stats.key.low);
  if (stats.key.high) high = std::max(high, *stats.key.high);
  return Padded(low, high);
}

}  // namespace

std::string MeasurementTitle(const MeasurementKey& key) {
  // A record holding only the key's fields, so the title uses the same label and limits text as
  // the result rows.
  MeasurementRecord m;
  m.step = key.step;
  m.name = key.name;
  m.low = key.low;
  m.high = key.high;
  return MeasurementLabel(m) + " " + LimitsText(m);
}

std::string BenchSlotText(const std::string& bench, const std::string& slot) {
  return slot.empty() ? bench : bench + " 槽位 " + slot;
}

std::string PercentText(std::optional<double> fraction) {
  if (!fraction) return "—";
  char text[32];
  // A fraction of 0.9234 prints as 92.3%.
  std::snprintf(text, sizeof text, "%.1f%%", *fraction * 100);
  return text;
}

std::string FigureText(std::optional<double> value) {
  if (!value) return "—";
  char text[32];
  // Six significant digits: 1850.123 prints as 1850.12, and 12345678 as 1.23457e+07.
  std::snprintf(text, sizeof text, "%.6g", *value);
  return text;
}

ChartModel YieldByDayChart(const std::vector<YieldRow>& days) {
  std::vector<std::string> names;
  std::vector<std::string> ticks;
  // Only a ten-character day is shortened to its last five characters; any other text is kept
  // whole as its tick.
  for (const YieldRow& r : days) {
    names.push_back(r.day);
    // "06-01": the year is in the label of each bar.
    ticks.push_back(r.day.size() == 10 ? r.day.substr(5) : r.day);
  }
  return YieldChart(days, names, ticks, "按日良率（首次测试日）", "日期");
}

ChartModel YieldByBenchChart(const std::vector<YieldRow>& benches) {
  std::vector<std::string> names;
  // The bench and slot text names both the ticks and the labels.
  for (const YieldRow& r : benches) names.push_back(BenchSlotText(r.bench, r.slot));
  return YieldChart(benches, names, names, "按工位/槽位良率（首次测试）", "工位");
}

ChartModel ParetoChart(const std::vector<ParetoRow>& rows) {
  ChartModel chart;
  chart.title = "不合格项排列图";
  chart.xTitle = "测量项";
  chart.yTitle = "不合格次数";
  chart.y2Title = "累计 %";
  chart.emptyText = "所选范围内没有不合格的测量值";
  chart.xMin = -0.5;
  chart.xMax = static_cast<double>(rows.size()) - 0.5;
  std::int64_t total = 0;
  std::int64_t most = 0;
  for (const ParetoRow& r : rows) {
    total += r.failedRuns;
    most = std::max(most, r.failedRuns);
  }
  // The tallest bar gets 10% headroom, and the top is at least 1 so an all-zero chart still has a
  // range.
  chart.yMax = std::max<double>(1, static_cast<double>(most) * 1.1);
  ChartSeries bars{"不合格次数", ChartSeriesKind::kBars, kFailColour, false, {}};
  ChartSeries share{"累计占比", ChartSeriesKind::kLine, kShareColour, true, {}};
  std::int64_t running = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ParetoRow& r = rows[i];
    running += r.failedRuns;
    const double x = static_cast<double>(i);
    const std::string name = "步骤" + std::to_string(r.step) + " " + r.name;
    bars.points.push_back({x, static_cast<double>(r.failedRuns), kGroupWidth,
                           name + "：" + std::to_string(r.failedRuns) + " 次测试不合格", ""});
    // Example: failures 6, 3, 1 give a total of 10 and running sums 6, 9, 10, so the line reads
    // 60%, 90%, 100%. Rows are drawn in the order given.
    share.points.push_back({x, PercentOf(running, total), 0, name + "：累计 " + Percent(running, total), ""});
    chart.xTicks.push_back({x, name});
  }
  chart.series = {std::move(bars), std::move(share)};
  return chart;
}

ChartModel HistogramChart(const MeasurementStats& stats, const std::vector<HistogramBin>& bins) {
  ChartModel chart;
  chart.title = MeasurementTitle(stats.key) + " 分布";
  chart.xTitle = stats.key.name;
  chart.yTitle = "个数";
  chart.emptyText = "没有测量值";
  std::tie(chart.xMin, chart.xMax) = ValueRange(stats);
  std::int64_t most = 0;
  ChartSeries bars{"个数", ChartSeriesKind::kBars, kValueColour, false, {}};
  // A bin of equal values has no width of its own: it gets a sliver of the axis.
  const double sliver = (chart.xMax - chart.xMin) / 60;
  for (const HistogramBin& b : bins) {
    most = std::max(most, b.count);
    // Example: a range of 1465 to 2235 gives a sliver of 770/60, about 12.8 units, for a bin whose
    // from equals its to.
    const double width = b.to > b.from ? b.to - b.from : sliver;
    bars.points.push_back({(b.from + b.to) / 2, static_cast<double>(b.count), width,
                           ValueText(b.from) + " – " + ValueText(b.to) + "：" + std::to_string(b.count) + " 个值",
                           ""});
  }
  chart.yMax = std::max<double>(1, static_cast<double>(most) * 1.1);
  chart.series = {std::move(bars)};
  AddLimitsAndMean(chart, stats, true);
  return chart;
}

ChartModel RunChartModel(const MeasurementStats& stats, const RunChartData& data) {
  ChartModel chart;
  chart.title = MeasurementTitle(stats.key) + (data.perBatch ? " 各批次均值" : " 运行图");
  chart.xTitle = data.perBatch ? "批次（按首次测试）" : "测试顺序";
  chart.yTitle = stats.key.name;
  chart.emptyText = "没有测量值";
  std::tie(chart.yMin, chart.yMax) = ValueRange(stats);
  // Points sit at x = 1 to n, with half a unit of room at each end.
  chart.xMin = 0.5;
  chart.xMax = static_cast<double>(data.points.size()) + 0.5;
  ChartSeries line{data.perBatch ? "批次均值" : "测量值", ChartSeriesKind::kLine, kValueColour, false, {}};
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const RunPoint& p = data.points[i];
    const double x = static_cast<double>(i + 1);
    if (data.perBatch) {
      line.points.push_back({x, p.value, 0,
                             "批次 " + p.batch + "：均值 " + FigureText(p.value) + "（" + std::to_string(p.count) +
                                 " 个值）",
                             p.batch});
      // Only per-batch points name their ticks; a plain run chart gets numbered ticks on its x
      // axis.
      chart.xTicks.push_back({x, p.batch});
    } else {
      // A code that could not be read is empty: the label says so, and the point carries no key.
      const std::string who = p.machineCode.empty() ? std::string("机器码未读出") : p.machineCode;
      line.points.push_back({x, p.value, 0, who + "  " + LocalText(p.startedAt) + "  " + ValueText(p.value),
                             p.machineCode});
    }
  }
  chart.series = {std::move(line)};
  // Horizontal markers on the run chart's value axis.
  AddLimitsAndMean(chart, stats, false);
  return chart;
}

}  // namespace trainradio::records
