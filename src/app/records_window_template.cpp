#include "app/records_window_template.h"

namespace trainradio {

ui::DialogTemplate RecordsWindowTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kRecordsDialogId;
  t.caption = kRecordsCaption;
  t.width = 420;
  t.height = 260;
  t.kind = ui::DialogKind::kPopup;
  t.controls = {
      {ui::kIdStatic, ControlKind::kLabel, "机器码:", {7, 9, 32, 9}},
      {kIdRecordsCodeFilter, ControlKind::kEdit, "", {40, 7, 50, 13}, style::kNumber, {}, 0, 7},
      {kIdRecordsFilterButton, ControlKind::kDefaultButton, "筛选", {96, 6, 46, 14}},
      {kIdRecordsExportButton, ControlKind::kButton, "导出...", {148, 6, 46, 14}},
      {kIdRecordsReportButton, ControlKind::kButton, "打印报告", {200, 6, 50, 14}},
      {kIdRecordsCount, ControlKind::kLabel, "", {258, 9, 150, 9}},
      {ui::kIdStatic, ControlKind::kLabel, "各列：机器码、领取时间、结果、工位、操作员、串口、机型、测试结论",
       {9, 26, 404, 9}},
      {kIdRecordsList, ControlKind::kListBox, "", {7, 36, 406, 186}, style::kVScroll | style::kHScroll},
      {kIdRecordsSource, ControlKind::kLabel, "", {7, 228, 340, 9}},
      {ui::kIdCancel, ControlKind::kButton, "关闭", {363, 240, 50, 14}},
  };
  return t;
}

}  // namespace trainradio
