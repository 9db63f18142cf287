/*
 * Builds the password dialog's layout: a prompt label, a masked edit, and the default OK button
 * beside cancel.
 */
#include "app/password_dialog_template.h"

namespace trainradio {

ui::DialogTemplate PasswordDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kPasswordDialogId;
  t.caption = "密码框";
  t.width = 187;
  t.height = 100;
  t.kind = ui::DialogKind::kPopup;
  // The label and the edit span 20 to 167, leaving 20 on each side of the width of 187.
  t.controls = {
      {ui::kIdStatic, ControlKind::kLabel, "请输入验证密码:", {20, 18, 147, 10}},
      {kIdPasswordEdit, ControlKind::kEdit, "", {20, 32, 147, 14}, style::kPassword},
      {kIdPasswordOkButton, ControlKind::kDefaultButton, "确定", {35, 70, 50, 14}},
      {kIdPasswordCancelButton, ControlKind::kButton, "取消", {102, 70, 50, 14}},
  };
  return t;
}

}  // namespace trainradio
