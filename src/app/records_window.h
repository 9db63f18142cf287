#pragma once
// The factory records: the latest machine codes issued on every bench that
// shares the journal (or the latest test records), a filter by machine code,
// export as CSV and a radio's report; on the second tab "统计", the yield and
// process figures of the test plan runs (RecordsStatistics).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/records_statistics.h"
#include "app/records_window_template.h"
#include "records/record_store.h"
#include "records/result_rows.h"
#include "ui/host.h"
#include "ui/window.h"

namespace trainradio {

class RecordsWindow : public ui::Window {
 public:
  // How many of the latest codes the list shows; export writes all that match.
  static constexpr int kShownRecords = 500;

  // Where the report's file dialog opens, and where the folder chosen is
  // remembered (the program's last file folder); without them it opens in
  // the documents folder and nothing is remembered.
  struct Folders {
    std::function<std::string()> last;
    std::function<void(const std::string& folder)> remember;
  };

  // `sourceNote` follows the database's name, e.g. who decided it.
  RecordsWindow(ui::Host& host, const records::StoreConfig& config, std::string sourceNote = {},
                Folders folders = {});

  // The list as one line per code, newest first.
  static std::string Line(const records::JournalEntry& entry);
  // Where the export and report dialogs open: the folder last chosen, else documents.
  std::string StartFolder() const;

  // The records tab with the test records of the machine codes starting with
  // `codePrefix` (a radio, a batch): what choosing a chart's point opens.
  void OpenRecords(const std::string& codePrefix);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void Refresh();
  // The test records (test actions, operations, plan runs) the filter lets
  // through, oldest first: with a limit, the latest of each kind.
  records::StoreStatus LoadResults(int limit, std::vector<records::ResultRow>& rows) const;
  // The latest of them in the list, newest first.
  records::StoreStatus ShowResults();
  void ShowTab(int index);
  void Export();
  // "打印报告": the selected radio's test report as a PDF file.
  void PrintReport();
  // The radio the report is for: the selected line's, else a whole code in
  // the filter; "" when neither.
  std::string ChosenCode() const;
  records::RecordFilter Filter(int limit) const;
  void Notice(const std::string& text, unsigned icon);

  std::unique_ptr<records::RecordStore> store_;
  // A second connection: the statistics ask it for the yields meanwhile.
  std::unique_ptr<records::RecordStore> side_;
  std::string sourceNote_;
  Folders folders_;
  std::vector<std::string> shownCodes_;  // the machine code of each line of the list
  RecordsStatistics statistics_;
};

}  // namespace trainradio
