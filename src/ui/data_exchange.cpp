#include "ui/data_exchange.h"

#include <climits>

#include "core/gbk.h"
#include "ui/host.h"

namespace trainradio::ui {

namespace {

bool ParseWholeInt(const std::string& text, int& out) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    any = true;
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
    ++i;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (!any || i != text.size()) return false;
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

bool ExchangeInt(Window& window, int id, int& value, Exchange direction) {
  if (direction == Exchange::kShow) {
    window.SetText(id, std::to_string(value));
    return true;
  }
  int parsed = 0;
  if (!ParseWholeInt(window.GetText(id), parsed)) {
    window.MessageBox(kNeedIntegerText, window.host().applicationTitle(), mb::kOk | mb::kIconWarning);
    return false;
  }
  value = parsed;
  return true;
}

bool ExchangeText(Window& window, int id, std::string& value, int maxBytes, Exchange direction) {
  if (direction == Exchange::kShow) {
    window.SetLimit(id, maxBytes);
    window.SetText(id, value);
    return true;
  }
  value = window.GetText(id);
  if (GbkLength(value) > static_cast<std::size_t>(maxBytes)) {
    std::string text = kTooLongTextTemplate;
    text.replace(text.find("%1"), 2, std::to_string(maxBytes));
    window.MessageBox(text, window.host().applicationTitle(), mb::kOk | mb::kIconWarning);
    return false;
  }
  return true;
}

void ExchangeText(Window& window, int id, std::string& value, Exchange direction) {
  if (direction == Exchange::kShow) {
    window.SetText(id, value);
  } else {
    value = window.GetText(id);
  }
}

}  // namespace trainradio::ui
