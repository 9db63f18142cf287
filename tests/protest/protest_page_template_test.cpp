/*
 * Checks the production-test page's dialog template without showing it. It must be a child page
 * with id 150, and no control id may repeat except the shared static id. Each parameter spin must
 * exist with its edit as buddy. Every control must lie on the page and be wide enough for its
 * text. No two controls other than group boxes may overlap, and a control that touches a group box
 * must sit wholly inside it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/template_geometry.h"

#include "protest/protest_page.h"

namespace trainradio::protest {
namespace {

using ui::ControlKind;

using testing::Inside;
using testing::Overlap;
using testing::TextWidth;

TEST(ProTestPageTemplate, IsAChildPageWithUniqueIds) {
  const ui::DialogTemplate t = ProTestPageTemplate();
  EXPECT_EQ(t.id, 150);
  EXPECT_EQ(t.kind, ui::DialogKind::kChild);
  std::set<int> ids;
  for (const auto& c : t.controls) {
    // Static labels all share kIdStatic, so they are left out of the uniqueness check.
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
    // The width a control needs is its text width plus a margin for its kind. For an edit it is
    // the wider of its text and 4 units per allowed character, plus 4: a limit of 7 needs 32. For
    // a drop-down it is the widest item plus 12.
    int need = TextWidth(c.text);
    if (c.kind == ControlKind::kButton || c.kind == ControlKind::kGroupBox) need += 8;
    if (c.kind == ControlKind::kCheckBox || c.kind == ControlKind::kRadioButton) need += 12;
    if (c.kind == ControlKind::kEdit) need = std::max(need, 4 * c.limit) + 4;
    if (c.kind == ControlKind::kDropDownList) {
      for (const auto& item : c.items) need = std::max(need, TextWidth(item) + 12);
    }
    EXPECT_LE(need, c.rect.width);
    // Group boxes enclose other controls, so they skip the pairwise overlap check and are used
    // only by the containment check below.
    if (c.kind == ControlKind::kGroupBox) continue;
    // Starting at i + 1 compares each pair of controls once.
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
