#pragma once
// The "统计" tab of the records window: for the period, batch, plan and
// bench chosen, the yield by day and by bench and slot, the Pareto of failing
// measurements, and for the measurement chosen its figures, histogram and run
// chart. Works on the window's controls (StatisticsControls) and its store;
// every figure comes from the database (records::YieldStatistics).

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/record_store.h"
#include "records/yield_statistics.h"
#include "ui/window.h"

namespace trainradio {

class RecordsStatistics {
 public:
  // How many days the period reaches back at first, today included.
  static constexpr int kDefaultDays = 30;

  // Binds the tab's controls of `window`. `side` is a second store of the
  // same database: the yields are asked of it while `store` reads the values
  // (it may be `store` itself). `openRecords` shows the test records of a
  // machine code or batch (the records tab filtered to it).
  RecordsStatistics(ui::Window& window, records::RecordStore& store, records::RecordStore& side,
                    std::function<void(const std::string& codePrefix)> openRecords);

  // Shows or hides the tab's controls; the first showing fills the choosers,
  // the period (the last kDefaultDays days) and the figures.
  void Show(bool visible);

  // The runs the controls choose; nullopt (after saying why) when a date
  // cannot be read.
  std::optional<records::YieldFilter> Filter();

  // Asks the database again for the figures of the runs chosen ("统计").
  void Refresh();

 private:
  void FillChoices();
  void ShowSummary(const records::YieldTotals& totals);
  void ShowMeasurement();
  void ExportReport();
  void PointChosen(int chartId, const ui::NotifyArgs& args);
  bool Failed(const records::StoreStatus& status);

  ui::Window& window_;
  records::RecordStore& store_;
  records::RecordStore& side_;
  std::function<void(const std::string&)> openRecords_;
  bool filled_ = false;
  // What each chooser's entries stand for, after the first ("全部…").
  std::vector<std::string> batches_;
  std::vector<std::string> plans_;
  std::vector<std::pair<std::string, std::optional<std::string>>> benches_;
  // The figures shown: the filter they are of and each measurement's.
  records::YieldFilter shownFilter_;
  std::vector<records::MeasurementStats> measurements_;
};

}  // namespace trainradio
