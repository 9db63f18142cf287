/*
 * Builds the plan-run dialog's layout. Across the top are a read-only path box with its choose
 * button, and a plan-name label that shows kNoPlanText until a plan is chosen. Below them sit a
 * scrolling result list, a large centred verdict label, a read-only multi-line reason box, and the
 * start and close buttons.
 */
#include "protest/plan_run_dialog_template.h"

namespace trainradio::protest {

ui::DialogTemplate PlanRunDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kPlanRunDialogId;
  t.caption = kPlanRunCaption;
  t.width = 400;
  t.height = 260;
  t.kind = ui::DialogKind::kPopup;
  // Rectangles run {x, y, width, height}. The rightmost controls end at x 393, inside the 400-wide
  // dialog.
  t.controls = {
      {ui::kIdStatic, ControlKind::kLabel, "测试计划:", {7, 9, 40, 9}},
      {kIdPlanPathEdit, ControlKind::kEdit, "", {49, 7, 282, 12}, style::kReadOnly},
      {kIdPlanChooseButton, ControlKind::kButton, "选择计划...", {337, 6, 56, 14}},
      {kIdPlanNameLabel, ControlKind::kLabel, kNoPlanText, {7, 25, 386, 9}},
      {kIdPlanResultList, ControlKind::kListBox, "", {7, 39, 250, 196}, style::kVScroll | style::kHScroll},
      {kIdPlanVerdictLabel, ControlKind::kLabel, "", {263, 39, 130, 44}, style::kCenter | style::kLarge},
      {kIdPlanReasonEdit, ControlKind::kEdit, "", {263, 89, 130, 146}, style::kMultiLine | style::kReadOnly | style::kVScroll},
      {kIdPlanStartButton, ControlKind::kDefaultButton, "开始测试", {263, 240, 62, 14}},
      {kIdPlanCloseButton, ControlKind::kButton, "关闭", {331, 240, 62, 14}},
  };
  return t;
}

}  // namespace trainradio::protest
