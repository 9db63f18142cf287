/*
 * Builds the test report of one radio. LoadRadioReport fetches the plan runs and the first journal
 * entry for one machine code into a RadioReport, and RadioReportHtml turns that into one HTML
 * page: inline style, a header table, the measurement table and a table of earlier runs. Every
 * text taken from records passes through HtmlEscape before it enters the page. Tables carry border
 * and padding attributes beside the CSS, and verdict cells carry their colour inline, so renderers
 * that ignore the style sheet still draw them.
 */
#include "records/radio_report.h"

#include "core/build_info.h"
#include "records/machine_code.h"
#include "records/record_time.h"
#include "records/result_rows.h"

namespace trainradio::records {

namespace {

// The store is asked for one run more than this: the reported run plus up to 50 earlier ones.
constexpr int kEarlierRunsShown = 50;

// Print first: A4 with margins, black text, rows never cut across pages. The
// fonts are the machine's own; nothing is fetched.
constexpr const char* kStyle =
    "@page { size: A4; margin: 15mm; }\n"
    "body { font-family: \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", \"Microsoft YaHei\", sans-serif;"
    " font-size: 10.5pt; color: #000; background: #fff; }\n"
    "h1 { font-size: 17pt; margin: 0 0 8pt 0; }\n"
    "h2 { font-size: 12.5pt; margin: 12pt 0 4pt 0; }\n"
    "table { border-collapse: collapse; width: 100%; }\n"
    "th, td { border: 1px solid #777; text-align: left; vertical-align: top; }\n"
    // Padding long-hand and in px, per element: the PDF writer's renderer reads no other form.
    "td { padding-left: 6px; padding-right: 6px; padding-top: 2px; padding-bottom: 2px; }\n"
    "th { padding-left: 6px; padding-right: 6px; padding-top: 2px; padding-bottom: 2px;"
    " background-color: #e8e8e8; font-weight: bold; }\n"
    "td.number { text-align: right; }\n"
    "td.hash { font-family: monospace; font-size: 8.5pt; }\n"
    "tr { page-break-inside: avoid; }\n"
    "thead { display: table-header-group; }\n"
    ".pass { color: #1a6b1a; }\n"
    ".marginal { color: #8a5200; }\n"
    ".fail { color: #b00000; }\n"
    "#verdict { font-size: 20pt; font-weight: bold; }\n"
    "p.footer { margin-top: 14pt; font-size: 8.5pt; color: #444; }\n";

// Colour by verdict, as a class for browsers and inline for simpler renderers.
std::string VerdictCell(Verdict verdict, const std::string& id = {}) {
  // The colour is picked by the verdict's numeric value, so this order has to follow that of
  // Verdict.
  static constexpr const char* kColours[] = {"#1a6b1a", "#8a5200", "#b00000"};
  const std::string key = VerdictKey(verdict);
  std::string cell = "<td class=\"verdict-cell " + key + "\"";
  if (!id.empty()) cell += " id=\"" + id + "\"";
  cell += " style=\"color: " + std::string(kColours[static_cast<int>(verdict)]) + "; font-weight: bold;";
  // Only the cell given an id, the overall verdict, is enlarged to 20pt.
  if (!id.empty()) cell += " font-size: 20pt;";
  return cell + "\" data-verdict=\"" + key + "\">" + HtmlEscape(VerdictText(verdict)) + "</td>";
}

std::string Cell(const std::string& text, const char* cls = nullptr) {
  const std::string attribute = cls != nullptr ? std::string(" class=\"") + cls + "\"" : std::string();
  return "<td" + attribute + ">" + HtmlEscape(text) + "</td>";
}

std::string HeaderRow(const char* name, const std::string& value, const char* cls = nullptr) {
  // The heading is written as given, unescaped; only the value goes through Cell and so through
  // HtmlEscape.
  return "<tr><th style=\"width: 22%;\">" + std::string(name) + "</th>" + Cell(value, cls) + "</tr>\n";
}

std::string Seconds(std::int64_t milliseconds) {
  // For example, 1500 ms becomes ValueText(1.5) followed by " 秒".
  return ValueText(static_cast<double>(milliseconds) / 1000.0) + " 秒";
}

std::string Limit(const std::optional<double>& limit) { return limit ? ValueText(*limit) : "—"; }

std::string HeaderTable(const RadioReport& report) {
  const PlanRunEntry& run = report.run;
  std::string html = "<table class=\"header\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n";
  html += HeaderRow("机器码", report.machineCode);
  // The type and slot rows appear only when known. The row for an unfinished step appears only
  // when the run has an error text, and it is shown in the fail colour.
  if (!report.typeText.empty()) html += HeaderRow("机型", report.typeText);
  html += HeaderRow("测试计划", run.planName + "（版本 " + run.planVersion + "）");
  html += HeaderRow("计划 SHA-256", run.planSha256, "hash");
  html += HeaderRow("工位", run.bench);
  if (!run.slot.empty()) html += HeaderRow("槽位", run.slot);
  html += HeaderRow("串口", run.port);
  html += HeaderRow("操作员", run.operatorName);
  html += HeaderRow("测试时间", LocalText(run.startedAt));
  html += HeaderRow("用时", Seconds(run.durationMs));
  html += "<tr><th>结论</th>" + VerdictCell(run.verdict, "verdict") + "</tr>\n";
  if (!run.error.empty()) html += HeaderRow("未完成的步骤", run.error, "fail");
  return html + "</table>\n";
}

std::string MeasurementTable(const PlanRunEntry& run) {
  // With no measurements a sentence replaces the table, so the heading above never stands alone.
  if (run.measurements.empty()) return "<p>本次测试没有测量值。</p>\n";
  std::string html =
      "<table class=\"measurements\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n"
      "<thead><tr><th>步骤</th><th>类别</th><th>测量项</th><th>数值</th><th>下限</th><th>上限</th><th>单位</th>"
      "<th>判定</th></tr></thead>\n<tbody>\n";
  for (const MeasurementRecord& m : run.measurements) {
    html += "<tr class=\"measurement\">" + Cell(std::to_string(m.step), "number") + Cell(m.stepKind) + Cell(m.name) +
            Cell(ValueText(m.value), "number") + Cell(Limit(m.low), "number") + Cell(Limit(m.high), "number") +
            Cell(m.unit) + VerdictCell(m.verdict) + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string EarlierTable(const std::vector<PlanRunEntry>& earlier) {
  // No earlier runs means no heading and no table at all.
  if (earlier.empty()) return {};
  std::string html =
      "<h2>此前的测试</h2>\n"
      "<table class=\"earlier\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n"
      "<thead><tr><th>测试时间</th><th>测试计划</th><th>工位</th><th>操作员</th><th>结论</th></tr></thead>\n"
      "<tbody>\n";
  for (const PlanRunEntry& run : earlier) {
    html += "<tr class=\"earlier-run\">" + Cell(LocalText(run.startedAt)) +
            Cell(run.planName + "（版本 " + run.planVersion + "）") + Cell(run.bench) + Cell(run.operatorName) +
            VerdictCell(run.verdict) + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

}  // namespace

// Escapes the five characters that have meaning in HTML, so the result can go both into element
// text and into quoted attribute values.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RadioReportName(const std::string& machineCode) { return machineCode + "-测试报告"; }

std::string RadioReportHtml(const RadioReport& report) {
  const std::string title = "测试报告 " + report.machineCode;
  std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     HtmlEscape(title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
  html += "<h1>电台测试报告</h1>\n" + HeaderTable(report);
  html += "<h2>测量结果</h2>\n" + MeasurementTable(report.run);
  html += EarlierTable(report.earlier);
  // The footer ties the page to the program version, the time of generation and the store's id of
  // the run.
  html += "<p class=\"footer\">trainradio " + HtmlEscape(kVersion) + " 生成于 " + HtmlEscape(report.generatedAt) +
          "；测试记录第 " + std::to_string(report.run.id) + " 条。</p>\n";
  return html + "</body>\n</html>\n";
}

StoreStatus LoadRadioReport(RecordStore& store, const std::string& machineCode, RadioReport& report, bool& found) {
  found = false;
  // The code is checked first because it is then used as the prefix filter; anything but 7 digits
  // is refused as bad input.
  if (!MachineCodeValue(machineCode)) return {StoreError::kBadInput, "机器码必须是 7 位数字：" + machineCode};
  RecordFilter filter;
  filter.codePrefix = machineCode;
  filter.limit = kEarlierRunsShown + 1;
  std::vector<PlanRunEntry> runs;
  // A failure is returned as it is. No runs returns success with found still false and the report
  // untouched.
  if (StoreStatus status = store.PlanRuns(filter, runs); !status.ok() || runs.empty()) return status;
  std::vector<JournalEntry> journal;
  // Only one journal entry is needed, for the type text.
  filter.limit = 1;
  if (StoreStatus status = store.Journal(filter, journal); !status.ok()) return status;
  report = {};
  report.machineCode = machineCode;
  if (!journal.empty()) {
    // Trailing blanks are cut. For "TypeA\t\t" the last non-blank index is 4, so the text is cut
    // after it; an all-blank text gives npos, which plus one is 0 and empties it.
    report.typeText = journal.front().typeText;
    // List texts end in tabs that line the list up; a report has no use for them.
    report.typeText.erase(report.typeText.find_last_not_of(" \t") + 1);
  }
  // The first run the store returns is the one reported, and the remaining runs become the earlier
  // list.
  report.run = std::move(runs.front());
  report.earlier.assign(std::make_move_iterator(runs.begin() + 1), std::make_move_iterator(runs.end()));
  report.generatedAt = LocalText(NowUtcText());
  found = true;
  return {};
}

}  // namespace trainradio::records
