/*
 * Builds the records dialog's layout in a single template: the tab strip first, then the records
 * tab's controls, then the statistics tab's controls appended from StatisticsControls.
 * RecordsTabControls names the records-tab set that ShowTab hides or shows.
 */
#include "app/records_window_template.h"

#include "app/records_statistics_template.h"

namespace trainradio {

// A function-local static, built once on the first call and returned by reference. It leaves out
// the tab strip and the close button, so those stay visible on both tabs.
const std::vector<int>& RecordsTabControls() {
  static const std::vector<int> ids = {kIdRecordsCodeLabel,   kIdRecordsCodeFilter, kIdRecordsShowTests,
                                       kIdRecordsFilterButton, kIdRecordsExportButton, kIdRecordsReportButton,
                                       kIdRecordsCount,        kIdRecordsList,        kIdRecordsSource,
                                       kIdRecordsLegend};
  return ids;
}

ui::DialogTemplate RecordsWindowTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kRecordsDialogId;
  t.caption = kRecordsCaption;
  t.width = 640;
  t.height = 400;
  t.kind = ui::DialogKind::kPopup;
  t.controls = {
      // First, so that the tabs' controls lie on top of it.
      {kIdRecordsTabs, ControlKind::kTab, "", {4, 4, 632, 372}, style::kNone, {kRecordsTab, kStatisticsTab}},
      {kIdRecordsCodeLabel, ControlKind::kLabel, "机器码:", {12, 28, 32, 9}},
      {kIdRecordsCodeFilter, ControlKind::kEdit, "", {46, 26, 50, 13}, style::kNumber, {}, 0, 7},
      {kIdRecordsShowTests, ControlKind::kCheckBox, "测试记录", {102, 27, 52, 11}, style::kAutoCheck},
      {kIdRecordsFilterButton, ControlKind::kDefaultButton, "筛选", {158, 25, 46, 14}},
      {kIdRecordsExportButton, ControlKind::kButton, "导出...", {210, 25, 46, 14}},
      {kIdRecordsReportButton, ControlKind::kButton, "打印报告", {262, 25, 50, 14}},
      {kIdRecordsCount, ControlKind::kLabel, "", {320, 28, 300, 9}},
      {kIdRecordsLegend, ControlKind::kLabel, kRecordsJournalLegend, {12, 43, 616, 9}},
      {kIdRecordsList, ControlKind::kListBox, "", {12, 54, 616, 300}, style::kVScroll | style::kHScroll},
      {kIdRecordsSource, ControlKind::kLabel, "", {12, 360, 560, 9}},
      {ui::kIdCancel, ControlKind::kButton, "关闭", {586, 381, 50, 14}},
  };
  // Appended after the records controls, so both tabs' controls exist at once and only visibility
  // separates them.
  for (const ui::ControlTemplate& c : StatisticsControls()) t.controls.push_back(c);
  return t;
}

}  // namespace trainradio
