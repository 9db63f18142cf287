#pragma once
// The factory records: the latest machine codes issued on every bench that
// shares the journal, a filter by machine code, and export as CSV.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/records_window_template.h"
#include "records/record_store.h"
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

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void Refresh();
  void Export();
  // "打印报告": the selected radio's test report as a PDF file.
  void PrintReport();
  // The radio the report is for: the selected line's, else a whole code in
  // the filter; "" when neither.
  std::string ChosenCode() const;
  records::RecordFilter Filter(int limit) const;
  void Notice(const std::string& text, unsigned icon);

  std::unique_ptr<records::RecordStore> store_;
  std::string sourceNote_;
  Folders folders_;
  std::vector<std::string> shownCodes_;  // the machine code of each line of the list
};

}  // namespace trainradio
