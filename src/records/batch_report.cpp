/*
 * Builds a printable yield report for a filter and a period. LoadBatchReport fills a BatchReport
 * from two record stores through RunBeside: yields and the failure Pareto come from `side`,
 * measurement statistics and their distributions from `store`. BatchReportHtml lays the report out
 * as A4 HTML, each section a chart followed by its table, and embeds the JSON of BatchReportJson
 * as data. Figure cells carry a class, and sometimes an id, named after the JSON key they share;
 * measurement rows and chart sections share a data-index.
 */
#include "records/batch_report.h"

#include <nlohmann/json.hpp>

#include "core/build_info.h"
#include "records/radio_report.h"
#include "records/record_time.h"
#include "records/result_rows.h"
#include "records/store_beside.h"
#include "records/svg_chart.h"
#include "records/yield_charts.h"

namespace trainradio::records {

namespace {

// Print first: A4 with margins, black on white, a chart never cut across pages.
constexpr const char* kStyle =
    "@page { size: A4; margin: 12mm; }\n"
    "body { font-family: \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", \"Microsoft YaHei\", sans-serif;"
    " font-size: 10.5pt; color: #000; background: #fff; max-width: 190mm; }\n"
    "h1 { font-size: 17pt; margin: 0 0 8pt 0; }\n"
    "h2 { font-size: 13pt; margin: 14pt 0 4pt 0; }\n"
    "h3 { font-size: 11pt; margin: 10pt 0 4pt 0; }\n"
    "table { border-collapse: collapse; margin: 4pt 0 8pt 0; }\n"
    "th, td { border: 1px solid #777; padding: 2px 6px; text-align: left; }\n"
    "th { background-color: #e8e8e8; }\n"
    "td.figure { text-align: right; }\n"
    "tr, section, svg { page-break-inside: avoid; break-inside: avoid; }\n"
    "svg.chart { display: block; max-width: 100%; height: auto; margin: 4pt 0; }\n"
    "p.note, p.footer { font-size: 9pt; color: #444; }\n";

std::string Cell(const std::string& text) { return "<td>" + HtmlEscape(text) + "</td>"; }

// A figure's cell: the number as shown, named for the data it comes from.
std::string Figure(const std::string& key, const std::string& text, const std::string& id = {}) {
  // Only the text is escaped; key and id go into the attributes as given, so they must be plain
  // names.
  const std::string idAttribute = id.empty() ? std::string() : " id=\"" + id + "\"";
  return "<td class=\"figure " + key + "\"" + idAttribute + ">" + HtmlEscape(text) + "</td>";
}

std::string Count(std::int64_t n) { return std::to_string(n); }

std::string Fraction(std::int64_t part, std::int64_t whole) {
  // A whole of 0 gives no ratio, and PercentText decides how that shows; 3 of 4 passes 0.75.
  return PercentText(whole > 0 ? std::optional<double>(static_cast<double>(part) / static_cast<double>(whole))
                               : std::nullopt);
}

std::string ScopeTable(const BatchReport& r) {
  std::string html = "<table class=\"scope\">\n";
  // An empty bound means the filter is open on that side, e.g. no since gives "最早的记录 至 …".
  const std::string since = r.since.empty() ? "最早的记录" : r.since;
  const std::string until = r.until.empty() ? "现在" : r.until + " 前";
  html += "<tr><th>期间</th>" + Cell(since + " 至 " + until) + "</tr>\n";
  html += "<tr><th>机器码</th>" + Cell(r.filter.codePrefix.empty() ? "全部" : r.filter.codePrefix + "…") + "</tr>\n";
  html += "<tr><th>测试计划</th>" + Cell(r.filter.plan.empty() ? "全部" : r.filter.plan) + "</tr>\n";
  // The bench row appears only when the filter names a bench; a missing slot is passed as empty
  // text.
  if (r.filter.bench) {
    html += "<tr><th>工位</th>" + Cell(BenchSlotText(*r.filter.bench, r.filter.slot.value_or(""))) + "</tr>\n";
  }
  html += "<tr><th>记录数据库</th>" + Cell(r.source) + "</tr>\n";
  return html + "</table>\n";
}

std::string SummaryTable(const YieldTotals& t) {
  std::string html = "<table class=\"summary\">\n";
  html += "<tr><th>测试次数</th>" + Figure("runs", Count(t.runs), "runs") + "</tr>\n";
  html += "<tr><th>电台（每个计划计一次）</th>" + Figure("radios", Count(t.radios), "radios") + "</tr>\n";
  html += "<tr><th>一次通过</th>" + Figure("passed", Count(t.firstPass), "passed") + "</tr>\n";
  html += "<tr><th>一次通过率</th>" + Figure("first_pass_yield", PercentText(t.FirstPassYield()), "first_pass_yield") +
          "</tr>\n";
  html += "<tr><th>最终通过</th>" + Figure("final_passed", Count(t.finalPass)) + "</tr>\n";
  html += "<tr><th>最终通过率</th>" + Figure("final_yield", PercentText(t.FinalYield()), "final_yield") + "</tr>\n";
  html += "</table>\n";
  // Runs without a machine code are left out of radios and yields, so the note says how many there
  // were.
  if (t.unidentified > 0) {
    html += "<p class=\"note\">其中 " + Count(t.unidentified) + " 次测试没有读出机器码，不计入电台和良率。</p>\n";
  }
  return html;
}

std::string YieldTable(const std::vector<YieldRow>& rows, const char* first, bool byDay) {
  if (rows.empty()) return {};
  std::string html = "<table class=\"yield\">\n<tr><th>" + std::string(first) +
                     "</th><th>电台</th><th>一次通过</th><th>一次通过率</th><th>最终通过</th><th>最终通过率</th></tr>\n";
  for (const YieldRow& r : rows) {
    // Each row's yields are recomputed from its own counts; a row with 0 radios shows PercentText
    // of no value.
    html += "<tr>" + Cell(byDay ? r.day : BenchSlotText(r.bench, r.slot)) + Figure("radios", Count(r.radios)) +
            Figure("first_pass", Count(r.firstPass)) + Figure("first_pass_yield", Fraction(r.firstPass, r.radios)) +
            Figure("final_pass", Count(r.finalPass)) + Figure("final_yield", Fraction(r.finalPass, r.radios)) +
            "</tr>\n";
  }
  return html + "</table>\n";
}

std::string ParetoTable(const std::vector<ParetoRow>& rows) {
  if (rows.empty()) return {};
  std::string html = "<table class=\"pareto\">\n<tr><th>步骤</th><th>测量项</th><th>不合格次数</th></tr>\n";
  for (const ParetoRow& r : rows) {
    html += "<tr>" + Figure("step", Count(r.step)) + Cell(r.name) + Figure("failed", Count(r.failedRuns)) + "</tr>\n";
  }
  return html + "</table>\n";
}

// An open limit prints a dash instead of a number.
std::string Limit(const std::optional<double>& limit) { return limit ? ValueText(*limit) : "—"; }

std::string MeasurementTable(const std::vector<MeasurementReport>& all) {
  // An empty list still gives the section a line of text instead of an empty table.
  if (all.empty()) return "<p>所选范围内没有测量值。</p>\n";
  std::string html =
      "<table class=\"measurements\">\n<tr><th>步骤</th><th>测量项</th><th>下限</th><th>上限</th><th>个数</th>"
      "<th>均值</th><th>标准差</th><th>Cp</th><th>Cpk</th></tr>\n";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const MeasurementStats& s = all[i].stats;
    // data-index is the position in `all`, matching the MeasurementCharts section for the same
    // measurement.
    html += "<tr class=\"measurement\" data-index=\"" + std::to_string(i) + "\">" + Figure("step", Count(s.key.step)) +
            Cell(s.key.name) + Figure("low", Limit(s.key.low)) + Figure("high", Limit(s.key.high)) +
            Figure("count", Count(s.count)) + Figure("mean", FigureText(s.mean)) +
            Figure("stddev", FigureText(s.stddev)) + Figure("cp", FigureText(s.cp)) +
            Figure("cpk", FigureText(s.cpk)) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string MeasurementCharts(const std::vector<MeasurementReport>& all) {
  std::string html;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const MeasurementReport& m = all[i];
    const std::string index = std::to_string(i);
    html += "<section class=\"measurement-charts\" data-index=\"" + index + "\">\n<h3>" +
            HtmlEscape(MeasurementTitle(m.stats.key)) + "</h3>\n";
    // Chart ids end in the same index, which keeps them unique within the page.
    html += ChartSvg(HistogramChart(m.stats, m.bins), "histogram-" + index);
    html += ChartSvg(RunChartModel(m.stats, m.run), "run-" + index);
    // Per-batch and truncated run charts get a note, e.g. 500 values with 200 points shown says
    // the chart holds the last 200.
    if (m.run.perBatch) {
      html += "<p class=\"note\">共 " + Count(m.run.total) + " 个值，多于 " + Count(YieldStatistics::kRunChartValues) +
              " 个：每个批次一个点（批次均值）。</p>\n";
    } else if (m.run.total > static_cast<std::int64_t>(m.run.points.size())) {
      html += "<p class=\"note\">共 " + Count(m.run.total) + " 个值：运行图显示最后 " + Count(m.run.points.size()) +
              " 个。</p>\n";
    }
    html += "</section>\n";
  }
  return html;
}

nlohmann::json Maybe(const std::optional<double>& value) {
  // A missing figure becomes JSON null instead of being left out.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

StoreStatus LoadBatchReport(RecordStore& store, const YieldFilter& filter, BatchReport& report) {
  // One store serves as both sources.
  return LoadBatchReport(store, store, filter, report);
}

StoreStatus LoadBatchReport(RecordStore& store, RecordStore& side, const YieldFilter& filter, BatchReport& report) {
  // The report starts empty, so nothing from an earlier load survives a failure.
  report = {};
  report.filter = filter;
  // Bounds are kept as local text for display; empty means no bound.
  report.since = filter.sinceUtc.empty() ? std::string() : LocalText(filter.sinceUtc);
  report.until = filter.untilUtc.empty() ? std::string() : LocalText(filter.untilUtc);
  // The yields and the Pareto read the runs, the rest reads every value.
  const auto yields = [&side, &filter, &report] {
    YieldStatistics statistics(side);
    YieldFigures figures;
    StoreStatus status = statistics.Yields(filter, figures);
    // Totals, days and benches are copied even when Yields fails; the Pareto is asked for only
    // after a good status.
    report.totals = figures.totals;
    report.days = std::move(figures.days);
    report.benches = std::move(figures.benches);
    if (status.ok()) status = statistics.Pareto(filter, report.pareto);
    return status;
  };
  std::vector<MeasurementStats> all;
  std::vector<MeasurementDistribution> distributions;
  const auto values = [&store, &filter, &all, &distributions] {
    YieldStatistics statistics(store);
    StoreStatus status = statistics.Measurements(filter, all);
    if (status.ok()) status = statistics.Distributions(filter, all, distributions);
    return status;
  };
  // The combined status of both loads comes from RunBeside.
  const StoreStatus status = RunBeside(store, side, yields, values);
  // Measurements are merged only on success, pairing all[i] with distributions[i], so
  // Distributions must give one entry per statistic.
  for (std::size_t i = 0; status.ok() && i < all.size(); ++i) {
    report.measurements.push_back({std::move(all[i]), std::move(distributions[i].bins), std::move(distributions[i].run)});
  }
  // Source and generation time are set whatever the status, so a failed load can still be
  // described.
  report.source = store.Describe();
  report.generatedAt = LocalText(NowUtcText());
  return status;
}

std::string BatchReportJson(const BatchReport& report) {
  const YieldTotals& t = report.totals;
  nlohmann::json measurements = nlohmann::json::array();
  for (const MeasurementReport& m : report.measurements) {
    const MeasurementStats& s = m.stats;
    measurements.push_back({{"step", s.key.step}, {"name", s.key.name}, {"count", s.count}, {"mean", s.mean},
                            {"stddev", Maybe(s.stddev)}, {"cp", Maybe(s.cp)}, {"cpk", Maybe(s.cpk)},
                            {"low", Maybe(s.key.low)}, {"high", Maybe(s.key.high)}});
  }
  // The keys match the ids of the summary figures, so each number on the page can be found in the
  // data; "schema" is 1.
  const nlohmann::json data = {{"schema", 1},
                               {"runs", t.runs},
                               {"radios", t.radios},
                               {"passed", t.firstPass},
                               {"first_pass_yield", Maybe(t.FirstPassYield())},
                               {"final_yield", Maybe(t.FinalYield())},
                               {"measurements", measurements}};
  return data.dump();
}

std::string BatchReportHtml(const BatchReport& report) {
  // The style sheet is inline, so the file prints the same on its own.
  std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>良率报告</title>\n"
                     "<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>良率报告</h1>\n";
  html += ScopeTable(report);
  html += "<h2>概况</h2>\n" + SummaryTable(report.totals);
  html += "<h2>良率</h2>\n" + ChartSvg(YieldByDayChart(report.days), "yield-by-day") +
          YieldTable(report.days, "日期", true);
  html += ChartSvg(YieldByBenchChart(report.benches), "yield-by-bench") + YieldTable(report.benches, "工位", false);
  // The Pareto and yield tables vanish when their rows are empty, while the charts are still
  // drawn.
  html += "<h2>不合格项</h2>\n" + ChartSvg(ParetoChart(report.pareto), "pareto") + ParetoTable(report.pareto);
  html += "<h2>测量值</h2>\n" + MeasurementTable(report.measurements) + MeasurementCharts(report.measurements);
  // Data, not a script: '<' is escaped so that no text can end the element.
  std::string json = BatchReportJson(report);
  std::string safe;
  for (const char c : json) safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
  html += "<script type=\"application/json\" id=\"report-data\">" + safe + "</script>\n";
  html += "<p class=\"footer\">trainradio " + HtmlEscape(kVersion) + " 生成于 " + HtmlEscape(report.generatedAt) +
          "。一台电台在每个测试计划中计一次：一次通过看它在期间内的第一次测试，最终通过看最后一次；"
          "日期和工位取第一次测试的。</p>\n";
  return html + "</body>\n</html>\n";
}

}  // namespace trainradio::records
