// Layout checks of the terminal-settings templates: what a person would
// otherwise find on the rendered dialog (overlaps, clipped texts, duplicates).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/template_geometry.h"

#include "terminal/basic_info_page.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio {
namespace {

using ui::ControlKind;

using testing::Inside;
using testing::Overlap;
using testing::TextWidth;

// Each parameter is a function that builds one dialog template, so the same layout checks run over
// every template in the instantiation below.
class TemplateLayoutTest : public ::testing::TestWithParam<ui::DialogTemplate (*)()> {};

// Each control must lie inside the dialog, carry a unique id unless it is a static label, and be
// wide enough for its text plus the room its kind adds. It is then compared with every later
// control, so each pair is checked once.
TEST_P(TemplateLayoutTest, ControlsFitAndDoNotOverlap) {
  const ui::DialogTemplate t = GetParam()();
  const ui::Rect dialog{0, 0, t.width, t.height};
  std::set<int> ids;
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const auto& a = t.controls[i];
    SCOPED_TRACE(std::to_string(a.id) + " " + a.text);
    EXPECT_TRUE(Inside(a.rect, dialog));
    if (a.id != ui::kIdStatic) {
      EXPECT_TRUE(ids.insert(a.id).second) << "duplicate id";
    }
    // Padding depends on the kind of control. For text width 40, a check box or radio button needs
    // a width of at least 52, a button 48 and a group box 52; other kinds get no padding.
    int needed = TextWidth(a.text);
    if (a.kind == ControlKind::kCheckBox || a.kind == ControlKind::kRadioButton) needed += 12;
    if (a.kind == ControlKind::kButton) needed += 8;
    if (a.kind == ControlKind::kGroupBox) needed += 12;
    EXPECT_LE(needed, a.rect.width) << "text clipped";
    for (const auto& item : a.items) EXPECT_LE(TextWidth(item) + 12, a.rect.width) << item;
    for (std::size_t j = i + 1; j < t.controls.size(); ++j) {
      const auto& b = t.controls[j];
      if (!Overlap(a.rect, b.rect)) continue;
      const bool boxes = a.kind == ControlKind::kGroupBox || b.kind == ControlKind::kGroupBox;
      // A group box may only hold whole controls (or lie wholly in another box).
      EXPECT_TRUE(boxes && (Inside(a.rect, b.rect) || Inside(b.rect, a.rect)))
          << "overlaps " << b.id << " " << b.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, TemplateLayoutTest,
                         ::testing::Values(&BasicInfoPageTemplate, &TerminalSettingsDialogTemplate));

TEST(BasicInfoTemplate, ChannelRowsAndSpinsAsTheRadioPageNeedsThem) {
  const ui::DialogTemplate t = BasicInfoPageTemplate();
  // Looks a control up by id. A missing id fails the test but still returns the first control so
  // the caller has a reference to read, which needs the template to hold at least one control.
  auto find = [&t](int id) -> const ui::ControlTemplate& {
    for (const auto& c : t.controls) {
      if (c.id == id) return c;
    }
    ADD_FAILURE() << "no control " << id;
    return t.controls.front();
  };
  for (const auto& row : kChannelRowIds) {
    EXPECT_EQ(find(row.send).limit, 7);
    EXPECT_TRUE(find(row.receive).style & ui::style::kNumber);
    EXPECT_EQ(find(row.digital).kind, ControlKind::kCheckBox);
  }
  // The channel-group spin wraps and does not set its buddy's number, while the PTT-limit spin
  // does set it and is tied to the PTT-limit field.
  EXPECT_EQ(find(kIdChannelGroupSpin).style & ui::style::kSetBuddyInt, 0u);
  EXPECT_TRUE(find(kIdChannelGroupSpin).style & ui::style::kWrap);
  EXPECT_TRUE(find(kIdPttLimitSpin).style & ui::style::kSetBuddyInt);
  EXPECT_EQ(find(kIdPttLimitSpin).buddy, kIdPttLimit);
  EXPECT_EQ(find(kIdSleepDelaySpin).buddy, kIdSleepDelay);
  EXPECT_TRUE(find(kIdAirSpeed).style & ui::style::kHidden);
  EXPECT_EQ(t.kind, ui::DialogKind::kChild);
}

TEST(BasicInfoTemplate, EveryDropDownListsTheItemsOfItsOwnCodeTable) {
  int lists = 0;
  for (const auto& c : BasicInfoPageTemplate().controls) {
    if (c.kind != ControlKind::kDropDownList) continue;
    SCOPED_TRACE(c.id);
    ++lists;
    const basic_info::CodeTable* table = basic_info::FindCodeTable(c.id);
    ASSERT_NE(table, nullptr);
    // The counts must match before the items are compared one by one, so a short list ends the
    // test instead of being read past its end.
    ASSERT_EQ(c.items.size(), table->count);
    for (std::size_t i = 0; i < table->count; ++i) EXPECT_EQ(c.items[i], table->items[i]);
  }
  // Every drop-down has already been matched to a table, so this fails when the template has more
  // or fewer drop-downs than there are tables.
  EXPECT_EQ(lists, static_cast<int>(basic_info::kCodeTables.size()));
  // A control without a table is no table's: no other list stands in for it.
  EXPECT_EQ(basic_info::FindCodeTable(kIdPttLimit), nullptr);
}

}  // namespace
}  // namespace trainradio
