#pragma once
// The leading whole number of a control's text, scanned the one way both the
// window's own reading and the data exchange use: blanks, an optional sign,
// decimal digits.

#include <cstddef>
#include <string_view>

namespace trainradio::ui {

struct LeadingInt {
  // Signed; a magnitude far beyond the int range stops growing, so callers
  // can clamp or refuse it.
  long long value = 0;
  bool any = false;     // at least one digit was read
  std::size_t end = 0;  // just past the last digit (or the sign and blanks)
};

LeadingInt ScanLeadingInt(std::string_view text);

// True when only blanks follow `from`.
bool OnlyBlanksFrom(std::string_view text, std::size_t from);

}  // namespace trainradio::ui
