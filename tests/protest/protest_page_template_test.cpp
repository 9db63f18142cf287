#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protest/protest_page.h"

namespace trainradio::protest {
namespace {

using ui::ControlKind;

// Width in dialog units of the dialog font: 8 per Chinese character, 4 per Latin one.
int TextWidth(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c != '\t') width += len >= 3 ? 8 : 4;
    i += len;
  }
  return width;
}

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool Inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

TEST(ProTestPageTemplate, IsAChildPageWithUniqueIds) {
  const ui::DialogTemplate t = ProTestPageTemplate();
  EXPECT_EQ(t.id, 150);
  EXPECT_EQ(t.kind, ui::DialogKind::kChild);
  std::set<int> ids;
  for (const auto& c : t.controls) {
    if (c.id != ui::kIdStatic) {
      EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    }
  }
  for (const auto& control : kParameterControls) {
    bool found = false;
    for (const auto& c : t.controls) {
      if (c.id != control.spin) continue;
      found = true;
      EXPECT_EQ(c.kind, ControlKind::kSpin);
      EXPECT_EQ(c.buddy, control.edit);
    }
    EXPECT_TRUE(found) << control.spin;
  }
}

// The page is drawn for people to read: nothing clipped, nothing on top of
// anything else, every control inside its group.
TEST(ProTestPageTemplate, LayoutFitsItsTexts) {
  const ui::DialogTemplate t = ProTestPageTemplate();
  const ui::Rect page{0, 0, t.width, t.height};
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const auto& c = t.controls[i];
    SCOPED_TRACE(c.text + " " + std::to_string(c.id));
    EXPECT_TRUE(Inside(c.rect, page));
    int need = TextWidth(c.text);
    if (c.kind == ControlKind::kButton || c.kind == ControlKind::kGroupBox) need += 8;
    if (c.kind == ControlKind::kCheckBox || c.kind == ControlKind::kRadioButton) need += 12;
    if (c.kind == ControlKind::kEdit) need = std::max(need, 4 * c.limit) + 4;
    if (c.kind == ControlKind::kDropDownList) {
      for (const auto& item : c.items) need = std::max(need, TextWidth(item) + 12);
    }
    EXPECT_LE(need, c.rect.width);
    if (c.kind == ControlKind::kGroupBox) continue;
    for (std::size_t j = i + 1; j < t.controls.size(); ++j) {
      const auto& other = t.controls[j];
      if (other.kind == ControlKind::kGroupBox) continue;
      EXPECT_FALSE(Overlap(c.rect, other.rect)) << "overlaps " << other.text << " " << other.id;
    }
    for (const auto& group : t.controls) {
      if (group.kind != ControlKind::kGroupBox || !Overlap(c.rect, group.rect)) continue;
      EXPECT_TRUE(Inside(c.rect, group.rect)) << "sticks out of " << group.text;
    }
  }
}

}  // namespace
}  // namespace trainradio::protest
