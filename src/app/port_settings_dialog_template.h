#pragma once
// The port settings dialog's resources: its template and control ids.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kPortSettingsDialogId = 133;

inline constexpr int kIdPortCom1 = 1000;
inline constexpr int kIdPortCom2 = 1001;
inline constexpr int kIdPortCom3 = 1002;
inline constexpr int kIdPortCom4 = 1003;
inline constexpr int kIdPortOpenButton = 1004;
inline constexpr int kIdPortCancelButton = 1005;
inline constexpr int kIdPortCloseButton = 2006;
inline constexpr int kIdPortBaudCombo = 2407;
// Labels of our own: the device of each COM button, and the reason of a failure.
inline constexpr int kIdPortCom1Device = 2420;
inline constexpr int kIdPortCom4Device = 2423;
inline constexpr int kIdPortFailureText = 2424;
// Per COM button: the adapter it opens (its model), and the other adapters
// present to open instead. Then the doctor for the checked port.
inline constexpr int kIdPortCom1Adapter = 2425;
inline constexpr int kIdPortCom4Adapter = 2428;
inline constexpr int kIdPortDoctorButton = 2429;

ui::DialogTemplate PortSettingsDialogTemplate();

}  // namespace trainradio
