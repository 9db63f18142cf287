/*
 * Compares two words byte by byte, folding only ASCII capitals, so non-ASCII bytes must match
 * exactly; FromWord and ReadingNamed build on it.
 */
#include "plans/plan_words.h"

namespace trainradio::plans {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace trainradio::plans
