/*
 * Reads an optional sign and the leading decimal digits after spaces or tabs, and checks that a
 * tail holds only blanks; the scan stops at the first other character.
 */
#include "ui/int_text.h"

namespace trainradio::ui {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Any magnitude at or above this is out of the int range either way.
constexpr long long kMagnitudeStop = 10000000000LL;

}  // namespace

LeadingInt ScanLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  LeadingInt out;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    out.any = true;
    // Digits keep being consumed, but stop adding once the magnitude reaches kMagnitudeStop, so a
    // long run cannot overflow.
    if (out.value < kMagnitudeStop) out.value = out.value * 10 + (text[i] - '0');
    ++i;
  }
  if (negative) out.value = -out.value;
  // With no digits, any is false and end still counts the blanks and sign read.
  out.end = i;
  return out;
}

bool OnlyBlanksFrom(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!IsBlank(text[i])) return false;
  }
  return true;
}

}  // namespace trainradio::ui
