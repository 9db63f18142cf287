#pragma once
// The basic page's resources beside its layout: its template and texts.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kFrequencyTextLimit = 7;

inline constexpr const char* kGroupErrorText = "信道组号设置错误,请设为1-8!";
inline constexpr const char* kConfirmWriteText = "确认写录数据?";
inline constexpr const char* kQuestionCaption = "提问";

ui::DialogTemplate BasicInfoPageTemplate();

}  // namespace trainradio
