#pragma once

// Rules of the control kinds that Window's own parts share.

#include <string>

#include "ui/dialog_template.h"

namespace trainradio::ui::window_detail {

bool IsTextKind(ControlKind kind);
bool IsListKind(ControlKind kind);
bool IsButtonKind(ControlKind kind);
// Cuts UTF-8 text so that its GBK form has at most `bytes` bytes.
std::string CutToGbkBytes(const std::string& text, int bytes);

}  // namespace trainradio::ui::window_detail
