/*
 * Drives the records dialog: one window with two tabs, whose first tab lists either the shared
 * journal of issued machine codes (each with its latest plan-run verdict) or the merged test
 * records, filtered by a code prefix typed in the edit. Refresh rebuilds the list and shownCodes_
 * together so that a list index maps to a machine code, which ChosenCode relies on for the report.
 * Export and PrintReport read the store afresh and write a CSV or PDF through the host's file
 * dialog, then remember the folder chosen. The statistics tab belongs to statistics_, which shares
 * both stores and calls OpenRecords to jump back to the records tab.
 */
#include "app/records_window.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#include "records/csv_export.h"
#include "records/machine_code.h"
#include "records/radio_report.h"
#include "records/record_time.h"
#include "records/result_rows.h"

namespace trainradio {

namespace {

constexpr const char* kNoticeCaption = "提示";

// The save dialog for Export: the proposed name is fixed and the folder comes from StartFolder.
ui::FileDialogRequest CsvRequest(const std::string& folder) {
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = "CSV 文件(*.csv)|*.csv||";
  request.defaultExtension = "csv";
  request.proposedName = "records";
  request.initialFolder = folder;
  return request;
}

// Like CsvRequest but for a PDF, whose proposed name RadioReportName derives from the radio's
// machine code.
ui::FileDialogRequest PdfDialogRequest(const std::string& machineCode, const std::string& folder) {
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = "PDF 文件(*.pdf)|*.pdf||";
  request.defaultExtension = "pdf";
  request.proposedName = records::RadioReportName(machineCode);
  request.initialFolder = folder;
  return request;
}

}  // namespace

// statistics_ is declared after store_ and side_, so both stores exist when it receives references
// to them. Its callback lets a chart point reopen the records tab through OpenRecords. Toggling
// the checkbox refreshes at once, so the list always matches its state.
RecordsWindow::RecordsWindow(ui::Host& host, const records::StoreConfig& config, std::string sourceNote,
                             Folders folders)
    : ui::Window(host, RecordsWindowTemplate()),
      store_(records::MakeRecordStore(config)),
      side_(records::MakeRecordStore(config)),
      sourceNote_(std::move(sourceNote)),
      folders_(std::move(folders)),
      statistics_(*this, *store_, *side_, [this](const std::string& prefix) { OpenRecords(prefix); }) {
  OnCommand(kIdRecordsFilterButton, [this] { Refresh(); });
  OnCommand(kIdRecordsShowTests, [this] { Refresh(); });
  OnNotify(kIdRecordsTabs, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { ShowTab(CurSel(kIdRecordsTabs)); });
  OnCommand(kIdRecordsExportButton, [this] { Export(); });
  OnCommand(kIdRecordsReportButton, [this] { PrintReport(); });
}

// Joins the journal fields with three spaces. Refresh appends the test verdict as the last column,
// in the order kRecordsJournalLegend names.
std::string RecordsWindow::Line(const records::JournalEntry& e) {
  return e.machineCode + "   " + records::LocalText(e.claimedAt) + "   " + records::OutcomeText(e.outcome) +
         "   工位 " + e.bench + "   " + e.operatorName + "   " + e.port + "   " + e.typeText;
}

// Starts on the records tab and fills the list once. sourceNote_ is appended straight after the
// store's description.
void RecordsWindow::OnInitDialog() {
  SetCurSel(kIdRecordsTabs, kRecordsTabIndex);
  SetText(kIdRecordsSource, "记录数据库: " + store_->Describe() + sourceNote_);
  Refresh();
}

// Enter filters (or counts again on the statistics tab); it does not close the window.
void RecordsWindow::OnOK() {
  if (CurSel(kIdRecordsTabs) == kStatisticsTabIndex) {
    statistics_.Refresh();
  } else {
    Refresh();
  }
}

void RecordsWindow::ShowTab(int index) {
  // Controls outside RecordsTabControls, such as the tab strip and the close button, stay visible
  // on both tabs.
  for (const int id : RecordsTabControls()) ShowControl(id, index == kRecordsTabIndex);
  statistics_.Show(index == kStatisticsTabIndex);
}

void RecordsWindow::OpenRecords(const std::string& codePrefix) {
  SetCurSel(kIdRecordsTabs, kRecordsTabIndex);
  ShowTab(kRecordsTabIndex);
  SetText(kIdRecordsCodeFilter, codePrefix);
  // Checking the test-records box makes Refresh show the merged test rows for the prefix rather
  // than the journal.
  SetCheck(kIdRecordsShowTests, true);
  Refresh();
}

records::RecordFilter RecordsWindow::Filter(int limit) const {
  records::RecordFilter filter;
  filter.codePrefix = GetText(kIdRecordsCodeFilter);
  filter.limit = limit;
  return filter;
}

void RecordsWindow::Notice(const std::string& text, unsigned icon) {
  MessageBox(text, kNoticeCaption, ui::mb::kOk | icon);
}

records::StoreStatus RecordsWindow::LoadResults(int limit, std::vector<records::ResultRow>& rows) const {
  const records::RecordFilter filter = Filter(limit);
  std::vector<records::TestEntry> tests;
  std::vector<records::OperationEntry> operations;
  std::vector<records::PlanRunEntry> runs;
  records::StoreStatus status = store_->Tests(filter, tests);
  if (status.ok()) status = store_->Operations(filter, operations);
  if (status.ok()) status = store_->PlanRuns(filter, runs);
  if (!status.ok()) return status;
  // Only limited reads are reversed. The unlimited read used by Export goes to ResultRows as the
  // store returns it.
  if (limit > 0) {
    // With a limit each list comes newest first; the rows are made oldest first.
    std::reverse(tests.begin(), tests.end());
    std::reverse(operations.begin(), operations.end());
    std::reverse(runs.begin(), runs.end());
  }
  rows = records::ResultRows(tests, operations, runs);
  return status;
}

records::StoreStatus RecordsWindow::ShowResults() {
  std::vector<records::ResultRow> rows;
  const records::StoreStatus status = LoadResults(kShownRecords, rows);
  if (!status.ok()) return status;
  std::size_t shown = 0;
  // Each kind is capped at kShownRecords, so rows can hold up to three times that. Walking from
  // the end shows the newest first and stops after kShownRecords lines. Each code is pushed in
  // step with AddItem, so list indices match shownCodes_.
  for (auto row = rows.rbegin(); row != rows.rend() && shown < static_cast<std::size_t>(kShownRecords); ++row, ++shown) {
    AddItem(kIdRecordsList, records::ResultLine(*row));
    shownCodes_.push_back(row->machineCode);
  }
  std::string count = "共 " + std::to_string(shown) + " 条测试记录";
  // Example: 500 tests and 20 operations give 520 rows, of which 500 are shown, so the count reads
  // as the latest 500 rather than a total.
  if (rows.size() > shown) count = "最近 " + std::to_string(shown) + " 条测试记录";
  SetText(kIdRecordsCount, count);
  return status;
}

void RecordsWindow::Refresh() {
  ClearItems(kIdRecordsList);
  // Cleared together with the list, so an index can never pick a code left over from the previous
  // fill.
  shownCodes_.clear();
  // The legend names the journal's columns; the test results say what they are on each line.
  SetText(kIdRecordsLegend, IsChecked(kIdRecordsShowTests) ? "" : kRecordsJournalLegend);
  if (IsChecked(kIdRecordsShowTests)) {
    if (const records::StoreStatus status = ShowResults(); !status.ok()) {
      SetText(kIdRecordsCount, "无法读取记录");
      Notice(status.message, ui::mb::kIconWarning);
    }
    return;
  }
  std::vector<records::JournalEntry> journal;
  std::vector<records::PlanRunEntry> runs;
  // The journal is capped at kShownRecords, but the plan runs use no limit, so a radio whose run
  // is older than the shown window still gets its verdict.
  records::StoreStatus status = store_->Journal(Filter(kShownRecords), journal);
  // Only the verdicts: a journal of many radios holds half a million values.
  if (status.ok()) status = store_->PlanRuns(Filter(0), runs, false);
  if (!status.ok()) {
    SetText(kIdRecordsCount, "无法读取记录");
    Notice(status.message, ui::mb::kIconWarning);
    return;
  }
  // Runs come oldest first: the last one of a radio is its verdict now.
  std::map<std::string, std::string> verdicts;
  for (const records::PlanRunEntry& run : runs) {
    // Runs without a machine code cannot match a journal line and are skipped. A later run for the
    // same code overwrites the earlier verdict.
    if (run.machineCode) verdicts[*run.machineCode] = records::VerdictText(run.verdict);
  }
  for (const records::JournalEntry& e : journal) {
    const auto verdict = verdicts.find(e.machineCode);
    // A code with no run shows a dash as its verdict.
    AddItem(kIdRecordsList, Line(e) + "   测试 " + (verdict == verdicts.end() ? "—" : verdict->second));
    shownCodes_.push_back(e.machineCode);
  }
  std::string count = "共 " + std::to_string(journal.size()) + " 条";
  // Exactly kShownRecords entries means the cap may have cut older ones, so the text says latest
  // rather than total. With 499 entries it reads as the full count.
  if (journal.size() == static_cast<std::size_t>(kShownRecords)) count = "最近 " + std::to_string(kShownRecords) + " 条";
  SetText(kIdRecordsCount, count);
}

void RecordsWindow::Export() {
  // The dialog comes before any read, so cancelling costs no store query.
  const auto path = host().FileDialog(this, CsvRequest(StartFolder()));
  if (!path) return;
  std::vector<records::JournalEntry> journal;
  std::vector<records::ResultRow> results;
  const bool tests = IsChecked(kIdRecordsShowTests);
  // Exports what the checkbox selects, with limit 0, so every matching record is written rather
  // than only the shown ones.
  records::StoreStatus status = tests ? LoadResults(0, results) : store_->Journal(Filter(0), journal);
  if (status.ok()) {
    status = records::WriteTextFile(*path, tests ? records::TestsCsv(results) : records::JournalCsv(journal));
  }
  if (!status.ok()) {
    Notice(status.message, ui::mb::kIconWarning);
    return;
  }
  // The folder is remembered only after a successful write, and only when a remember callback was
  // given.
  if (folders_.remember) folders_.remember(std::filesystem::path(*path).parent_path().string());
  const std::size_t count = tests ? results.size() : journal.size();
  Notice("已导出 " + std::to_string(count) + " 条记录到 " + *path, ui::mb::kIconInformation);
}

std::string RecordsWindow::StartFolder() const {
  const std::string folder = folders_.last ? folders_.last() : std::string();
  // An empty remembered folder, or no last callback, falls back to the host's documents folder.
  return folder.empty() ? host().DocumentsFolder() : folder;
}

std::string RecordsWindow::ChosenCode() const {
  const int selected = CurSel(kIdRecordsList);
  // A valid selected line wins. Otherwise the typed filter is used only when MachineCodeValue
  // accepts it as a whole code, so a mere prefix yields an empty string.
  if (selected >= 0 && static_cast<std::size_t>(selected) < shownCodes_.size()) return shownCodes_[selected];
  const std::string typed = GetText(kIdRecordsCodeFilter);
  return records::MachineCodeValue(typed) ? typed : std::string();
}

void RecordsWindow::PrintReport() {
  const std::string code = ChosenCode();
  if (code.empty()) {
    Notice("请先在列表中选择一台电台（或在机器码栏输入完整的 7 位机器码）", ui::mb::kIconInformation);
    return;
  }
  records::RadioReport report;
  bool found = false;
  // found stays false when the store holds no plan run for the code, which is reported apart from
  // a read failure.
  if (const records::StoreStatus status = records::LoadRadioReport(*store_, code, report, found); !status.ok()) {
    Notice(status.message, ui::mb::kIconWarning);
    return;
  }
  if (!found) {
    Notice("机器码 " + code + " 没有测试计划的记录", ui::mb::kIconInformation);
    return;
  }
  // The report is loaded before the dialog, so a radio without records never prompts for a file.
  const auto path = host().FileDialog(this, PdfDialogRequest(code, StartFolder()));
  if (!path) return;
  // WritePdf reports failure as a non-empty message rather than a status.
  const std::string error =
      host().WritePdf({*path, records::RadioReportHtml(report), "测试报告 " + code});
  if (!error.empty()) {
    Notice(error, ui::mb::kIconWarning);
    return;
  }
  if (folders_.remember) folders_.remember(std::filesystem::path(*path).parent_path().string());
  Notice("已将 " + code + " 的测试报告保存到 " + *path, ui::mb::kIconInformation);
}

}  // namespace trainradio
