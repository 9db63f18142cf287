/*
 * Moves values between a window's controls and variables in either direction. Show writes the
 * value into the control (and sets the typing limit for bounded text). Collect reads the control
 * and returns false after a warning box if the text fails its check.
 */
#include "ui/data_exchange.h"

#include <climits>

#include "core/gbk.h"
#include "ui/host.h"
#include "ui/int_text.h"

namespace trainradio::ui {

namespace {

// Parses a whole integer. For example, " 42 " parses, but "4 2" fails because the scan stops after
// the 4 and more than blanks follow.
bool ParseWholeInt(const std::string& text, int& out) {
  const LeadingInt scanned = ScanLeadingInt(text);
  if (!scanned.any || !OnlyBlanksFrom(text, scanned.end)) return false;
  // The scan holds a value wider than int, so a value such as 3000000000 is refused here rather
  // than wrapping.
  if (scanned.value > INT_MAX || scanned.value < INT_MIN) return false;
  out = static_cast<int>(scanned.value);
  return true;
}

}  // namespace

bool ExchangeInt(Window& window, int id, int& value, Exchange direction) {
  if (direction == Exchange::kShow) {
    window.SetText(id, std::to_string(value));
    return true;
  }
  int parsed = 0;
  // On failure the variable keeps its old value.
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
  // The length is counted in GBK bytes, the same unit as the typing limit set on Show.
  if (GbkLength(value) > static_cast<std::size_t>(maxBytes)) {
    std::string text = kTooLongTextTemplate;
    // Replaces the "%1" in the template with the limit; a limit of 32 gives "…不多于 32 个…".
    text.replace(text.find("%1"), 2, std::to_string(maxBytes));
    window.MessageBox(text, window.host().applicationTitle(), mb::kOk | mb::kIconWarning);
    return false;
  }
  return true;
}

// This overload has no check, so it cannot fail.
void ExchangeText(Window& window, int id, std::string& value, Exchange direction) {
  if (direction == Exchange::kShow) {
    window.SetText(id, value);
  } else {
    value = window.GetText(id);
  }
}

}  // namespace trainradio::ui
