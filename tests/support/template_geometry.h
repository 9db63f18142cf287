#pragma once
// Geometry of dialog templates for layout tests: what a person would otherwise
// find on the rendered dialog (overlaps, clipped texts, controls outside their
// group).

#include <string>

#include "ui/geometry.h"

namespace trainradio::testing {

// Width of a text in dialog units of the dialog font: 8 per Chinese character,
// 4 per Latin one; tabs take no room.
inline int TextWidth(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c != '\t') width += len >= 3 ? 8 : 4;
    i += len;
  }
  return width;
}

inline bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

inline bool Inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

}  // namespace trainradio::testing
