/*
 * Tests FieldBaseline, which records the values of a chosen set of controls on a window when
 * MarkClean is called and later reports which of them now differ. Each parameterized case builds
 * the window from Fields(), selects the first list item, marks a baseline, runs one action and
 * compares ChangedFields and Changed with the expected ids. Separate tests cover the state before
 * the first mark, marks limited to some fields, marking with values snapshotted earlier by Take,
 * and which controls InputFieldIds picks from a template.
 */
#include "ui/field_baseline.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/headless_host.h"

namespace trainradio::ui {
namespace {

// Distinct control ids; kUnwatched is never passed to a baseline, and kReadOnly carries the
// read-only style so InputFieldIds can be checked against it.
constexpr int kEdit = 101;
constexpr int kCheck = 102;
constexpr int kList = 103;
constexpr int kUnwatched = 104;
constexpr int kReadOnly = 105;

DialogTemplate Fields() {
  DialogTemplate t;
  t.id = 9110;
  t.width = 100;
  t.height = 80;
  t.kind = DialogKind::kChild;
  t.controls = {
      {kEdit, ControlKind::kEdit, "4000000", {0, 0, 40, 12}},
      {kCheck, ControlKind::kCheckBox, "数字", {0, 14, 40, 10}, style::kAutoCheck},
      {kList, ControlKind::kDropDownList, "", {0, 26, 40, 40}, style::kNone, {"无", "奇", "偶"}},
      {kUnwatched, ControlKind::kEdit, "", {50, 0, 40, 12}},
      {kReadOnly, ControlKind::kEdit, "", {50, 14, 40, 12}, style::kReadOnly},
      {kIdStatic, ControlKind::kLabel, "频率", {50, 28, 40, 8}},
  };
  return t;
}

struct BaselineCase {
  const char* name;
  std::function<void(Window&)> act;
  std::vector<int> changed;
};

void PrintTo(const BaselineCase& c, std::ostream* os) { *os << c.name; }

class FieldBaselineTest : public ::testing::TestWithParam<BaselineCase> {
 protected:
  // Selecting item 0 gives the list a known value before marking, so choosing item 1 or 2 later
  // counts as a change.
  FieldBaselineTest() {
    window.Create(nullptr);
    window.SetCurSel(kList, 0);
  }
  HeadlessHost host;
  Window window{host, Fields()};
};

TEST_P(FieldBaselineTest, ChangedFieldsAfterWhatTheUserDid) {
  // Id 999 has no control in Fields(); no case expects it in ChangedFields, so an unknown id never
  // shows up as changed.
  FieldBaseline baseline(window, {kEdit, kCheck, kList, 999});
  baseline.MarkClean();
  GetParam().act(window);
  EXPECT_EQ(baseline.ChangedFields(), GetParam().changed);
  EXPECT_EQ(baseline.Changed(), !GetParam().changed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldBaselineTest,
    ::testing::Values(
        BaselineCase{"Nothing", [](Window&) {}, {}},
        BaselineCase{"TypedText", [](Window& w) { w.Type(kEdit, "4200000"); }, {kEdit}},
        BaselineCase{"TypedBackToWhatItWas",
                     [](Window& w) {
                       // Comparison is against the marked value, not the edit history, so typing
                       // the original text back leaves no change.
                       w.Type(kEdit, "4200000");
                       w.Type(kEdit, "4000000");
                     },
                     {}},
        BaselineCase{"ClickedCheckBox", [](Window& w) { w.Click(kCheck); }, {kCheck}},
        BaselineCase{"ChoseListItem", [](Window& w) { w.SelectItem(kList, 2); }, {kList}},
        BaselineCase{"FieldNotWatched", [](Window& w) { w.Type(kUnwatched, "1"); }, {}},
        BaselineCase{"ProgramSetTextIsAChangeToo", [](Window& w) { w.SetText(kEdit, ""); }, {kEdit}},
        BaselineCase{"SeveralInWatchOrder",
                     [](Window& w) {
                       // Expected order is kEdit then kList, the order given at construction, not
                       // the order of the actions.
                       w.SelectItem(kList, 1);
                       w.Type(kEdit, "1");
                     },
                     {kEdit, kList}}),
    [](const ::testing::TestParamInfo<BaselineCase>& p) { return std::string(p.param.name); });

TEST(FieldBaselineMarkTest, NothingCountsAsChangedBeforeTheFirstMark) {
  HeadlessHost host;
  Window window(host, Fields());
  FieldBaseline baseline(window, {kEdit});
  EXPECT_FALSE(baseline.Changed());  // not even before the window exists
  window.Create(nullptr);
  window.Type(kEdit, "1");
  // Before any MarkClean, edits do not count as changes.
  EXPECT_FALSE(baseline.Changed());
  baseline.MarkClean();
  window.Type(kEdit, "2");
  EXPECT_TRUE(baseline.Changed());
}

TEST(FieldBaselineMarkTest, PartialMarksAndValuesTakenBeforeTheyWereSent) {
  HeadlessHost host;
  Window window(host, Fields());
  window.Create(nullptr);
  FieldBaseline baseline(window, {kEdit, kCheck});
  baseline.MarkClean();
  window.Type(kEdit, "4400000");
  window.Click(kCheck);

  // Only the edit was written; the check box still differs.
  baseline.MarkClean(std::vector<int>{kEdit});
  EXPECT_EQ(baseline.ChangedFields(), std::vector<int>{kCheck});
  EXPECT_EQ(baseline.ChangedFields({kEdit}), std::vector<int>{});

  // A write sends what the field held at the press; typing while it runs stays a change.
  const FieldValues sent = baseline.Take({kEdit, kCheck});
  // This typing happens after the Take snapshot, so marking with the snapshot still leaves the new
  // text different.
  window.Type(kEdit, "4500000");
  baseline.MarkClean(sent);
  EXPECT_EQ(baseline.ChangedFields(), std::vector<int>{kEdit});
}

TEST(InputFieldIdsTest, FieldsAUserFillsInButNotReadOnlyEditsOrLabels) {
  // The read-only edit and the label are left out; the unwatched edit is kept because a user can
  // fill it in.
  EXPECT_EQ(InputFieldIds(Fields()), (std::vector<int>{kEdit, kCheck, kList, kUnwatched}));
}

}  // namespace
}  // namespace trainradio::ui
