#pragma once
// The doctor's dialog: the findings on one port in a read-only text.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kDoctorDialogId = 141;
inline constexpr int kIdDoctorText = 2440;
inline constexpr int kIdDoctorAgainButton = 2441;
inline constexpr int kIdDoctorCloseButton = 2442;

inline constexpr const char* kDoctorCaption = "串口诊断";
inline constexpr const char* kDoctorRunningText = "正在诊断";

ui::DialogTemplate DoctorDialogTemplate();

}  // namespace trainradio
