#pragma once
// The password dialog's resources: its template and control ids.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kPasswordDialogId = 158;

inline constexpr int kIdPasswordEdit = 2094;
inline constexpr int kIdPasswordOkButton = 2097;
inline constexpr int kIdPasswordCancelButton = 1005;

ui::DialogTemplate PasswordDialogTemplate();

}  // namespace trainradio
