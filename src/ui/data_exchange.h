#pragma once
// Collect (controls into variables) and show (variables into controls) with the
// framework's validation messages.

#include <string>

#include "ui/window.h"

namespace trainradio::ui {

inline constexpr const char* kNeedIntegerText = "请输入一个整数。";
inline constexpr const char* kTooLongTextTemplate = "请输入不多于 %1 个的字符。";

enum class Exchange { kCollect, kShow };

// Integer field. Collect: blanks, optional sign and digits, nothing else; on
// failure shows kNeedIntegerText (owned by the window, with the application
// title as caption and an exclamation icon), leaves `value` as it was and
// returns false. Show: writes the decimal text.
bool ExchangeInt(Window& window, int id, int& value, Exchange direction);

// Text field of at most maxBytes bytes in GBK (the program's 8-bit code page).
// Collect: takes the text; over-long gives the framework's message with %1 =
// maxBytes and returns false (the value keeps the over-long text, as the
// framework does). Show: writes the text and limits typing to maxBytes.
bool ExchangeText(Window& window, int id, std::string& value, int maxBytes, Exchange direction);

// Plain text field without a limit.
void ExchangeText(Window& window, int id, std::string& value, Exchange direction);

}  // namespace trainradio::ui
