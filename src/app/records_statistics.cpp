/*
 * Drives the statistics tab over controls already on the window. Show fills the period and
 * choosers once; Refresh then reads the filter, asks the side store for yields and Pareto rows and
 * the main store for measurements through RunBeside, and draws the summary and charts. The filter
 * used is kept in shownFilter_, so a new measurement choice queries the histogram and run chart
 * for the runs on screen, not the edited boxes. The chooser vectors hold what each entry after the
 * first stands for, so selection minus one indexes them.
 */
#include "app/records_statistics.h"

#include <cstdio>

#include "app/records_statistics_template.h"
#include "records/batch_report.h"
#include "records/csv_export.h"
#include "records/record_time.h"
#include "records/store_beside.h"
#include "records/yield_charts.h"
#include "ui/host.h"

namespace trainradio {

namespace {

constexpr const char* kNoticeCaption = "提示";
// Show toggles these together, so a control added to the tab's template must also be listed here.
constexpr int kControls[] = {kIdStatsSinceLabel, kIdStatsSince, kIdStatsUntilLabel, kIdStatsUntil,
                             kIdStatsBatchLabel, kIdStatsBatch, kIdStatsPlanLabel, kIdStatsPlan,
                             kIdStatsBenchLabel, kIdStatsBench, kIdStatsRefresh, kIdStatsReport,
                             kIdStatsSummary, kIdStatsByDay, kIdStatsByBench, kIdStatsPareto,
                             kIdStatsMeasurementLabel, kIdStatsMeasurement, kIdStatsFigures, kIdStatsHistogram,
                             kIdStatsRunChart};

// Zero-padded year-month-day, the form that the period boxes show and ShiftDate takes.
std::string Today(const ui::LocalTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

// Fills a chooser with its "全部…" entry and `names`, keeping the entry chosen
// before when it is still there.
void FillChooser(ui::Window& w, int id, const char* all, const std::vector<std::string>& names) {
  // The chosen text is read before the clear, since the items and so the indexes change; with no
  // earlier choice, the first entry is chosen.
  const std::string chosen = w.CurSel(id) >= 0 ? w.ItemText(id, w.CurSel(id)) : std::string();
  w.ClearItems(id);
  w.AddItem(id, all);
  for (const std::string& name : names) w.AddItem(id, name);
  const int again = chosen.empty() ? -1 : w.FindItemExact(id, chosen);
  w.SetCurSel(id, again >= 0 ? again : 0);
}

ui::FileDialogRequest ReportDialog() {
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = "网页文件(*.html)|*.html||";
  request.defaultExtension = "html";
  request.proposedName = "良率报告";
  return request;
}

}  // namespace

RecordsStatistics::RecordsStatistics(ui::Window& window, records::RecordStore& store, records::RecordStore& side,
                                     std::function<void(const std::string&)> openRecords)
    : window_(window), store_(store), side_(side), openRecords_(std::move(openRecords)) {
  window_.OnCommand(kIdStatsRefresh, [this] { Refresh(); });
  window_.OnCommand(kIdStatsReport, [this] { ExportReport(); });
  window_.OnNotify(kIdStatsMeasurement, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { ShowMeasurement(); });
  // Each chart reports a click as a series index in delta and a point index in pos; PointChosen
  // turns these into a key.
  for (const int chart : {kIdStatsRunChart, kIdStatsHistogram, kIdStatsByDay, kIdStatsByBench, kIdStatsPareto}) {
    window_.OnNotify(chart, ui::Notify::kPointChosen, [this, chart](ui::NotifyArgs& args) { PointChosen(chart, args); });
  }
}

void RecordsStatistics::Show(bool visible) {
  for (const int id : kControls) window_.ShowControl(id, visible);
  // Hiding never refills, and only the first showing fills, so later showings keep the user's
  // period and choices.
  if (!visible || filled_) return;
  filled_ = true;
  const std::string today = Today(window_.host().Now());
  // The start goes back kDefaultDays - 1 days, so with 30 today is the 30th day; if ShiftDate
  // fails, the start is today. The end is left empty.
  window_.SetText(kIdStatsSince, records::ShiftDate(today, 1 - kDefaultDays).value_or(today));
  window_.SetText(kIdStatsUntil, "");
  FillChoices();
  Refresh();
}

// Shows the store's message and marks the summary; callers stop on true and leave the rest of the
// tab as it was.
bool RecordsStatistics::Failed(const records::StoreStatus& status) {
  if (status.ok()) return false;
  window_.SetText(kIdStatsSummary, "无法读取统计");
  window_.MessageBox(status.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
  return true;
}

void RecordsStatistics::FillChoices() {
  records::YieldChoices choices;
  // On a failed read, the choosers and the vectors both keep their earlier contents, so entries
  // and indexes still agree.
  if (Failed(records::YieldStatistics(store_).Choices(choices))) return;
  batches_ = choices.batches;
  plans_ = choices.plans;
  benches_.clear();
  std::vector<std::string> benchNames;
  // Adds a whole-bench entry (no slot) when a bench differs from the previous entry's, then one
  // entry per non-empty slot: (A,""),(A,"1"),(B,"2") gives A, A slot 1, B, B slot 2. A bench that
  // reappears after another gets a second whole-bench entry.
  for (const auto& [bench, slot] : choices.benchSlots) {
    if (benches_.empty() || benches_.back().first != bench) {
      benches_.emplace_back(bench, std::nullopt);
      benchNames.push_back(bench);
    }
    if (!slot.empty()) {
      benches_.emplace_back(bench, slot);
      benchNames.push_back(records::BenchSlotText(bench, slot));
    }
  }
  FillChooser(window_, kIdStatsBatch, kAllBatches, batches_);
  FillChooser(window_, kIdStatsPlan, kAllPlans, plans_);
  FillChooser(window_, kIdStatsBench, kAllBenches, benchNames);
}

std::optional<records::YieldFilter> RecordsStatistics::Filter() {
  records::YieldFilter f;
  const std::string since = window_.GetText(kIdStatsSince);
  const std::string until = window_.GetText(kIdStatsUntil);
  const std::optional<std::string> sinceUtc = records::UtcFromLocalDate(since);
  const std::optional<std::string> untilUtc = records::UtcUntilLocalDate(until);
  // An empty box is accepted; a non-empty box that does not convert stops the filter, and a bound
  // that did not convert becomes empty.
  if ((!since.empty() && !sinceUtc) || (!until.empty() && !untilUtc)) {
    window_.MessageBox("日期请写成 2025-06-01 或 2025-06-01 08:00，留空表示不限", kNoticeCaption,
                       ui::mb::kOk | ui::mb::kIconInformation);
    // Focus goes to the start box when it is the bad one, and otherwise to the end box.
    window_.FocusControl(!since.empty() && !sinceUtc ? kIdStatsSince : kIdStatsUntil);
    return std::nullopt;
  }
  f.sinceUtc = sinceUtc.value_or("");
  f.untilUtc = untilUtc.value_or("");
  // Index 0 is the "全部…" entry and gives -1, which leaves the field unset; index 3 picks
  // batches_[2] as the code prefix.
  const int batch = window_.CurSel(kIdStatsBatch) - 1;
  if (batch >= 0 && batch < static_cast<int>(batches_.size())) f.codePrefix = batches_[static_cast<std::size_t>(batch)];
  const int plan = window_.CurSel(kIdStatsPlan) - 1;
  if (plan >= 0 && plan < static_cast<int>(plans_.size())) f.plan = plans_[static_cast<std::size_t>(plan)];
  const int bench = window_.CurSel(kIdStatsBench) - 1;
  if (bench >= 0 && bench < static_cast<int>(benches_.size())) {
    // Bench and slot come from the same entry; a whole-bench entry sets slot to nullopt.
    f.bench = benches_[static_cast<std::size_t>(bench)].first;
    f.slot = benches_[static_cast<std::size_t>(bench)].second;
  }
  return f;
}

void RecordsStatistics::Refresh() {
  const std::optional<records::YieldFilter> filter = Filter();
  if (!filter) return;
  records::YieldFigures yields;
  std::vector<records::ParetoRow> pareto;
  std::vector<records::MeasurementStats> measurements;
  // runs asks side_ and skips Pareto once the yields fail, while values reads the measurements
  // from store_; RunBeside gets both stores and returns one status.
  const auto runs = [this, &filter, &yields, &pareto] {
    records::YieldStatistics statistics(side_);
    records::StoreStatus status = statistics.Yields(*filter, yields);
    if (status.ok()) status = statistics.Pareto(*filter, pareto);
    return status;
  };
  const auto values = [this, &filter, &measurements] {
    return records::YieldStatistics(store_).Measurements(*filter, measurements);
  };
  // On failure nothing is drawn, and shownFilter_ keeps the filter of the figures still on screen.
  if (Failed(records::RunBeside(store_, side_, runs, values))) return;
  // Stored before the ShowMeasurement call at the end, which queries with it.
  shownFilter_ = *filter;
  ShowSummary(yields.totals);
  window_.SetChart(kIdStatsByDay, records::YieldByDayChart(yields.days));
  window_.SetChart(kIdStatsByBench, records::YieldByBenchChart(yields.benches));
  window_.SetChart(kIdStatsPareto, records::ParetoChart(pareto));
  // The same measurement stays chosen while it is there.
  const int before = window_.CurSel(kIdStatsMeasurement);
  const std::string chosen = before >= 0 ? window_.ItemText(kIdStatsMeasurement, before) : std::string();
  measurements_ = std::move(measurements);
  window_.ClearItems(kIdStatsMeasurement);
  for (const records::MeasurementStats& m : measurements_) {
    window_.AddItem(kIdStatsMeasurement, records::MeasurementTitle(m.key));
  }
  const int again = window_.FindItemExact(kIdStatsMeasurement, chosen);
  // When the earlier title is gone, the first measurement is chosen, or none when the list is
  // empty.
  window_.SetCurSel(kIdStatsMeasurement, again >= 0 ? again : (measurements_.empty() ? -1 : 0));
  ShowMeasurement();
}

void RecordsStatistics::ShowSummary(const records::YieldTotals& t) {
  // PercentText formats the yields that YieldTotals computes from its own counts.
  std::string text = "测试 " + std::to_string(t.runs) + " 次，电台 " + std::to_string(t.radios) +
                     " 台（每个计划计一次）：一次通过 " + std::to_string(t.firstPass) + " 台 " +
                     records::PercentText(t.FirstPassYield()) + "，最终通过 " + std::to_string(t.finalPass) + " 台 " +
                     records::PercentText(t.FinalYield());
  // Runs without a machine code are mentioned only when there are any.
  if (t.unidentified > 0) text += "；另有 " + std::to_string(t.unidentified) + " 次未读出机器码";
  window_.SetText(kIdStatsSummary, text);
}

void RecordsStatistics::ShowMeasurement() {
  const int index = window_.CurSel(kIdStatsMeasurement);
  // Out of range covers no selection. The text reports that there are no values only when the list
  // is empty, and both charts get empty models.
  if (index < 0 || index >= static_cast<int>(measurements_.size())) {
    window_.SetText(kIdStatsFigures, measurements_.empty() ? "所选范围内没有测量值" : "");
    window_.SetChart(kIdStatsHistogram, records::HistogramChart({}, {}));
    window_.SetChart(kIdStatsRunChart, records::RunChartModel({}, {}));
    return;
  }
  const records::MeasurementStats& m = measurements_[static_cast<std::size_t>(index)];
  // Queries with shownFilter_, not the controls, so the charts match the summary even if the boxes
  // were edited since.
  records::YieldStatistics statistics(store_);
  std::vector<records::HistogramBin> bins;
  records::RunChartData run;
  records::StoreStatus status = statistics.Histogram(shownFilter_, m, bins);
  if (status.ok()) status = statistics.RunChart(shownFilter_, m, run);
  // A failure leaves the previous figures and charts shown.
  if (Failed(status)) return;
  window_.SetText(kIdStatsFigures, "个数 " + std::to_string(m.count) + "   均值 " + records::FigureText(m.mean) +
                                       "   标准差 " + records::FigureText(m.stddev) + "   Cp " +
                                       records::FigureText(m.cp) + "   Cpk " + records::FigureText(m.cpk));
  window_.SetChart(kIdStatsHistogram, records::HistogramChart(m, bins));
  window_.SetChart(kIdStatsRunChart, records::RunChartModel(m, run));
}

void RecordsStatistics::PointChosen(int chartId, const ui::NotifyArgs& args) {
  const ChartModel& chart = window_.Chart(chartId);
  // delta selects the series and pos the point, each checked against the chart model; an empty
  // key, or no openRecords_ callback, does nothing.
  if (args.delta < 0 || args.delta >= static_cast<int>(chart.series.size())) return;
  const std::vector<ChartPoint>& points = chart.series[static_cast<std::size_t>(args.delta)].points;
  if (args.pos < 0 || args.pos >= static_cast<int>(points.size())) return;
  const std::string& key = points[static_cast<std::size_t>(args.pos)].key;
  if (!key.empty() && openRecords_) openRecords_(key);
}

void RecordsStatistics::ExportReport() {
  // Reads the current controls, not shownFilter_, so the report follows boxes edited since the
  // last Refresh.
  const std::optional<records::YieldFilter> filter = Filter();
  if (!filter) return;
  const auto path = window_.host().FileDialog(&window_, ReportDialog());
  // Cancelling the file dialog gives no path, and nothing is written.
  if (!path) return;
  records::BatchReport report;
  records::StoreStatus status = records::LoadBatchReport(store_, side_, *filter, report);
  // The file is written only when the report has loaded; either failure shows its message.
  if (status.ok()) status = records::WriteTextFile(*path, records::BatchReportHtml(report));
  if (!status.ok()) {
    window_.MessageBox(status.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
    return;
  }
  window_.MessageBox("已将良率报告保存到 " + *path, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
}

}  // namespace trainradio
