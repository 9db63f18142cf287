#include "app/records_window.h"

#include <utility>

#include "records/csv_export.h"
#include "records/record_time.h"

namespace trainradio {

namespace {

constexpr const char* kNoticeCaption = "提示";

ui::FileDialogRequest CsvRequest() {
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = "CSV 文件(*.csv)|*.csv||";
  request.defaultExtension = "csv";
  request.proposedName = "records";
  return request;
}

}  // namespace

RecordsWindow::RecordsWindow(ui::Host& host, const records::StoreConfig& config, std::string sourceNote)
    : ui::Window(host, RecordsWindowTemplate()),
      store_(records::MakeRecordStore(config)),
      sourceNote_(std::move(sourceNote)) {
  OnCommand(kIdRecordsFilterButton, [this] { Refresh(); });
  OnCommand(kIdRecordsExportButton, [this] { Export(); });
}

std::string RecordsWindow::Line(const records::JournalEntry& e) {
  return e.machineCode + "   " + records::LocalText(e.claimedAt) + "   " + records::OutcomeText(e.outcome) +
         "   工位 " + e.bench + "   " + e.operatorName + "   " + e.port + "   " + e.typeText;
}

void RecordsWindow::OnInitDialog() {
  SetText(kIdRecordsSource, "记录数据库: " + store_->Describe() + sourceNote_);
  Refresh();
}

// Enter in the filter box filters; it does not close the window.
void RecordsWindow::OnOK() { Refresh(); }

records::RecordFilter RecordsWindow::Filter(int limit) const {
  records::RecordFilter filter;
  filter.codePrefix = GetText(kIdRecordsCodeFilter);
  filter.limit = limit;
  return filter;
}

void RecordsWindow::Notice(const std::string& text, unsigned icon) {
  MessageBox(text, kNoticeCaption, ui::mb::kOk | icon);
}

void RecordsWindow::Refresh() {
  ClearItems(kIdRecordsList);
  std::vector<records::JournalEntry> journal;
  const records::StoreStatus status = store_->Journal(Filter(kShownRecords), journal);
  if (!status.ok()) {
    SetText(kIdRecordsCount, "无法读取记录");
    Notice(status.message, ui::mb::kIconWarning);
    return;
  }
  for (const records::JournalEntry& e : journal) AddItem(kIdRecordsList, Line(e));
  std::string count = "共 " + std::to_string(journal.size()) + " 条";
  if (journal.size() == static_cast<std::size_t>(kShownRecords)) count = "最近 " + std::to_string(kShownRecords) + " 条";
  SetText(kIdRecordsCount, count);
}

void RecordsWindow::Export() {
  const auto path = host().FileDialog(this, CsvRequest());
  if (!path) return;
  std::vector<records::JournalEntry> journal;
  records::StoreStatus status = store_->Journal(Filter(0), journal);
  if (status.ok()) status = records::WriteTextFile(*path, records::JournalCsv(journal));
  if (!status.ok()) {
    Notice(status.message, ui::mb::kIconWarning);
    return;
  }
  Notice("已导出 " + std::to_string(journal.size()) + " 条记录到 " + *path, ui::mb::kIconInformation);
}

}  // namespace trainradio
