#pragma once
// The records window's resources: its template, control ids and caption.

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

inline constexpr const char* kRecordsCaption = "生产记录";

ui::DialogTemplate RecordsWindowTemplate();

}  // namespace trainradio
