#pragma once
// The records window's resources: its template, control ids and caption.

#include <vector>

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kRecordsDialogId = 170;
inline constexpr int kIdRecordsCodeFilter = 2601;
inline constexpr int kIdRecordsFilterButton = 2602;
inline constexpr int kIdRecordsExportButton = 2603;
inline constexpr int kIdRecordsList = 2604;
inline constexpr int kIdRecordsSource = 2605;
inline constexpr int kIdRecordsCount = 2606;
inline constexpr int kIdRecordsReportButton = 2607;
inline constexpr int kIdRecordsTabs = 2608;
inline constexpr int kIdRecordsShowTests = 2609;
inline constexpr int kIdRecordsCodeLabel = 2610;
inline constexpr int kIdRecordsLegend = 2611;
inline constexpr const char* kRecordsJournalLegend = "各列：机器码、领取时间、结果、工位、操作员、串口、机型、测试结论";

inline constexpr const char* kRecordsCaption = "生产记录";
inline constexpr const char* kRecordsTab = "记录";
inline constexpr const char* kStatisticsTab = "统计";

// The tabs, in order.
inline constexpr int kRecordsTabIndex = 0;
inline constexpr int kStatisticsTabIndex = 1;

// The controls of the first tab, shown while it is chosen.
const std::vector<int>& RecordsTabControls();

ui::DialogTemplate RecordsWindowTemplate();

}  // namespace trainradio
