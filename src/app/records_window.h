#pragma once
// The factory records: the latest machine codes issued on every bench that
// shares the journal, a filter by machine code, and export as CSV.

#include <memory>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "ui/host.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kRecordsDialogId = 170;
inline constexpr int kIdRecordsCodeFilter = 2601;
inline constexpr int kIdRecordsFilterButton = 2602;
inline constexpr int kIdRecordsExportButton = 2603;
inline constexpr int kIdRecordsList = 2604;
inline constexpr int kIdRecordsSource = 2605;
inline constexpr int kIdRecordsCount = 2606;

inline constexpr const char* kRecordsCaption = "生产记录";

ui::DialogTemplate RecordsWindowTemplate();

class RecordsWindow : public ui::Window {
 public:
  // How many of the latest codes the list shows; export writes all that match.
  static constexpr int kShownRecords = 500;

  // `sourceNote` follows the database's name, e.g. who decided it.
  RecordsWindow(ui::Host& host, const records::StoreConfig& config, std::string sourceNote = {});

  // The list as one line per code, newest first.
  static std::string Line(const records::JournalEntry& entry);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void Refresh();
  void Export();
  records::RecordFilter Filter(int limit) const;
  void Notice(const std::string& text, unsigned icon);

  std::unique_ptr<records::RecordStore> store_;
  std::string sourceNote_;
};

}  // namespace trainradio
