/*
 * Builds the doctor dialog's layout: a read-only multiline text above a row with the re-run button
 * and the default close button.
 */
#include "app/doctor_dialog_template.h"

namespace trainradio {

ui::DialogTemplate DoctorDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kDoctorDialogId;
  t.caption = kDoctorCaption;
  t.width = 360;
  t.height = 200;
  t.kind = ui::DialogKind::kPopup;
  // Right edges line up at 353 (7 + 346 and 299 + 54), which leaves a margin of 7 inside the width
  // of 360.
  t.controls = {
      {kIdDoctorText, ControlKind::kEdit, "", {7, 7, 346, 166}, style::kMultiLine | style::kReadOnly},
      {kIdDoctorAgainButton, ControlKind::kButton, "重新诊断", {238, 180, 54, 14}},
      {kIdDoctorCloseButton, ControlKind::kDefaultButton, "关闭", {299, 180, 54, 14}},
  };
  return t;
}

}  // namespace trainradio
