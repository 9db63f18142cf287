#pragma once
// The factory records: the latest machine codes issued on every bench that
// shares the journal, a filter by machine code, and export as CSV.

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
