/*
 * Checks that FieldProblems gathers every failed field check and reports them together. With
 * nothing added, Report returns true and shows no box. Otherwise it returns false, shows one
 * information box listing each problem in the order it was added, and focuses the first problem
 * that names a control. Each test fills the two edits of a child template, then runs range and
 * frequency checks on them.
 */
#include "ui/field_problems.h"

#include <gtest/gtest.h>

#include "ui/headless_host.h"

namespace trainradio::ui {
namespace {

DialogTemplate TwoEdits() {
  DialogTemplate t;
  t.id = 9100;
  t.caption = "fields";
  t.width = 100;
  t.height = 50;
  t.kind = DialogKind::kChild;
  // Two edits with ids 101 and 102 and no initial text, so each test sets the values it checks.
  t.controls = {{101, ControlKind::kEdit, "", {0, 0, 40, 12}}, {102, ControlKind::kEdit, "", {0, 20, 40, 12}}};
  return t;
}

class FieldProblemsTest : public ::testing::Test {
 protected:
  FieldProblemsTest() {
    window.Create(nullptr);
    window.Show(true);
  }
  HeadlessHost host;
  Window window{host, TwoEdits()};
};

TEST_F(FieldProblemsTest, NothingWrongShowsNothing) {
  window.SetText(101, "60");
  window.SetText(102, "4505250");
  FieldProblems problems;
  problems.CheckRange(window, 101, "PTT 时限", 0, 255);
  // 4505250 passes because it is 36042 × 125, a whole step.
  problems.CheckFrequency(window, 102, "信道1 发射频率");
  EXPECT_TRUE(problems.Report(window));
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(FieldProblemsTest, EveryBadFieldInOneNoticeAndTheFirstGetsTheFocus) {
  window.SetText(101, "99999");
  // 4576100 / 125 = 36608.8, so the notice offers the neighbours 36608 × 125 = 4576000 and 36609 ×
  // 125 = 4576125.
  window.SetText(102, "4576100");
  FieldProblems problems;
  problems.Add(0, "文件", "缺少键");  // a problem without a control is listed, not focused
  problems.CheckRange(window, 101, "PTT 时限", 0, 255);
  problems.CheckFrequency(window, 102, "信道6 发射频率");
  EXPECT_FALSE(problems.Report(window));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  EXPECT_EQ(host.messageBoxes()[0].flags & mb::kIconMask, mb::kIconInformation);
  EXPECT_EQ(host.messageBoxes()[0].text,
            "以下数据不正确，没有向电台发送任何数据：\n文件：缺少键\nPTT 时限：99999 超出范围，应为 0~255\n"
            "信道6 发射频率：4576100 不在12.5kHz频点上，可用 4576000 或 4576125");
  EXPECT_EQ(host.focusControl(), 101);
}

}  // namespace
}  // namespace trainradio::ui
