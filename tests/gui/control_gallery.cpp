/*
 * Builds two dialog templates for rendering tests. The gallery holds one or more of each control
 * kind: labels, buttons, drop-down and editable combo boxes, radio buttons, a check box, edits in
 * several styles, a spin, a track bar, a tab and a read-only multi-line log. The second template
 * is a child page with a list box and a multi-line note. ControlGallery passes its template to the
 * Window base when it is constructed. Its OnInitDialog then sets what a template cannot hold:
 * selections, ranges, positions, colours and the status bar. GalleryPage needs no initialisation.
 */
#include "control_gallery.h"

namespace trainradio::gui::testing {

namespace {

using ui::ControlKind;
using ui::kIdStatic;
namespace style = ui::style;

ui::DialogTemplate GalleryTemplate() {
  ui::DialogTemplate t;
  t.id = 9102;
  t.caption = "列调电台配置工具 - 控件一览";
  t.width = 441;
  t.height = 401;
  t.minimizeBox = true;
  t.menu = {
      {"设置(&S)", {{32773, "端口设置(&P)"}, {32785, "监视窗口(&S)"}, {0, ""}, {kGalleryMenuExit, "退  出(&X)"}}},
      {"型号选择(&T)", {{32805, "单信道电台(&L)"}, {0, ""}, {32786, "生产测试(&P)"}}},
      {"帮助(&H)", {{32777, "关于(&A)"}}},
  };
  // Each entry gives id, kind, text and rect {x, y, width, height}, then optional style flags and
  // list items. The spin names the frequency edit in the slot after its items, and the frequency
  // edit's trailing 7 equals the number of digits in its text 4505250.
  t.controls = {
      {kIdStatic, ControlKind::kIcon, "", {7, 6, 21, 20}},
      {kIdStatic, ControlKind::kLabel, "型号选择:", {34, 10, 40, 8}},
      {kGalleryModel, ControlKind::kDropDownList, "", {76, 7, 84, 60}, style::kNone, {"单信道电台", "双信道电台"}},
      {kGalleryPortSettings, ControlKind::kButton, "串口设置", {176, 6, 50, 14}},
      {kGalleryOpenPort, ControlKind::kButton, "打开串口", {231, 6, 50, 14}},
      {kGalleryClosePort, ControlKind::kButton, "关闭串口", {286, 6, 50, 14}, style::kDisabled},
      {kGalleryExit, ControlKind::kDefaultButton, "退出", {384, 6, 50, 14}},

      {kIdStatic, ControlKind::kGroupBox, "串口参数", {7, 28, 210, 100}},
      {kIdStatic, ControlKind::kLabel, "串口号:", {15, 44, 40, 8}},
      {kGalleryPort, ControlKind::kComboBox, "", {60, 42, 60, 80}, style::kNone, {"COM1", "COM2", "COM3", "COM4"}},
      {kIdStatic, ControlKind::kLabel, "波特率:", {15, 62, 40, 8}},
      {kGalleryBaud, ControlKind::kDropDownList, "", {60, 60, 60, 60}, style::kNone, {"9600", "19200"}},
      {kGalleryRadio9600, ControlKind::kRadioButton, "低速", {134, 42, 60, 10}, style::kGroup | style::kAutoCheck},
      {kGalleryRadio19200, ControlKind::kRadioButton, "高速", {134, 56, 60, 10}, style::kAutoCheck},
      {kGalleryAutoReply, ControlKind::kCheckBox, "自动应答", {134, 72, 70, 10}, style::kGroup | style::kAutoCheck},
      {kIdStatic, ControlKind::kLabel, "发射频率:", {15, 80, 42, 8}, style::kRight},
      {kGalleryFrequency, ControlKind::kEdit, "4505250", {60, 78, 52, 12}, style::kNumber, {}, 0, 7},
      {kGalleryFrequencySpin, ControlKind::kSpin, "", {112, 78, 9, 12}, style::kSetBuddyInt, {}, kGalleryFrequency},
      {kIdStatic, ControlKind::kLabel, "单位 100 Hz,步进 12.5 kHz", {15, 98, 195, 8}, style::kCenter},
      {kIdStatic, ControlKind::kLabel, "(频率须为 125 的整数倍)", {15, 110, 195, 8}, style::kCenter},

      {kIdStatic, ControlKind::kGroupBox, "用户信息", {224, 28, 210, 100}},
      {kIdStatic, ControlKind::kLabel, "车主:", {232, 44, 40, 8}},
      {kGalleryOwner, ControlKind::kEdit, "张三", {276, 42, 150, 12}, style::kNone, {}, 0, 19},
      {kIdStatic, ControlKind::kLabel, "机车号:", {232, 60, 40, 8}},
      {kGalleryTrain, ControlKind::kEdit, "HXD3C", {276, 58, 150, 12}, style::kUpperCase},
      {kIdStatic, ControlKind::kLabel, "密码:", {232, 76, 40, 8}},
      {kGalleryPassword, ControlKind::kEdit, "123456", {276, 74, 150, 12}, style::kPassword},
      {kIdStatic, ControlKind::kLabel, "场强/质量:", {232, 92, 42, 8}},
      {kGalleryField, ControlKind::kEdit, "-85", {276, 90, 72, 12}, style::kReadOnly | style::kCenter},
      {kGalleryQuality, ControlKind::kEdit, "12.5", {354, 90, 72, 12}, style::kReadOnly | style::kCenter},
      {kGalleryThreshold, ControlKind::kTrackBar, "", {230, 106, 198, 16}, style::kNoTicks | style::kToolTips},

      {kGalleryTab, ControlKind::kTab, "", {7, 134, 427, 120}, style::kNone, {"基本信息", "用户信息", "高级设置"}},

      {kGalleryRead, ControlKind::kButton, "读取", {7, 260, 50, 14}},
      {kGalleryWrite, ControlKind::kButton, "写入", {62, 260, 50, 14}},
      {kGalleryLog, ControlKind::kEdit, "", {7, 278, 427, 100},
       style::kMultiLine | style::kReadOnly | style::kVScroll},
  };
  return t;
}

// A child-kind template with no caption, sized 410 x 92 to sit inside the gallery's 427 x 120 tab.
// The third list item is wider than the 170-wide list so the horizontal scroll bar is exercised,
// and the note holds a CRLF break for its multi-line, want-return edit.
ui::DialogTemplate PageTemplate() {
  ui::DialogTemplate t;
  t.id = 9182;
  t.kind = ui::DialogKind::kChild;
  t.width = 410;
  t.height = 92;
  t.controls = {
      {kGalleryPageList, ControlKind::kListBox, "", {4, 4, 170, 84}, style::kVScroll | style::kHScroll,
       {"信道 1  4505250 / 4605250", "信道 2  4505375 / 4605375", "信道 3  一个很长很长的信道说明文字,需要横向滚动才能看全"}},
      {kIdStatic, ControlKind::kLabel, "说明:", {182, 6, 40, 8}},
      {kGalleryPageNote, ControlKind::kEdit, "第一行\r\n第二行:中文与 Latin 混排", {182, 18, 222, 70},
       style::kMultiLine | style::kVScroll | style::kWantReturn},
  };
  return t;
}

}  // namespace

ControlGallery::ControlGallery(ui::Host& host) : Window(host, GalleryTemplate()) {}

void ControlGallery::OnInitDialog() {
  // The status bar is added here at run time rather than listed in the template, so its parts and
  // texts can only be set after this call.
  AddControl({kGalleryStatusBar, ControlKind::kStatusBar});
  // Three parts, matching the part indices 0, 1 and 2 used by the SetStatusText calls below.
  SetStatusParts(kGalleryStatusBar, {140, 530, -1});
  SetStatusText(kGalleryStatusBar, 0, "连接信息: COM1 9600");
  SetStatusText(kGalleryStatusBar, 1, "版本: V4.60 单信道");
  SetStatusText(kGalleryStatusBar, 2, "状态信息");
  // Index 0 selects "单信道电台" and, for the baud list, "9600", which agrees with the 9600 radio
  // checked below.
  SetCurSel(kGalleryModel, 0);
  SetCurSel(kGalleryBaud, 0);
  SetText(kGalleryPort, "COM1");
  // Arguments are the first and last radio of the group and the one to check, so "低速" is checked
  // and "高速" cleared.
  CheckRadio(kGalleryRadio9600, kGalleryRadio19200, kGalleryRadio9600);
  SetCheck(kGalleryAutoReply, true);
  // The range 0..9999999 holds any seven-digit value. The position 4505250 equals the edit's
  // initial text and is a multiple of 125: 4505250 / 125 = 36042.
  SetRange(kGalleryFrequencySpin, 0, 9999999);
  SetPos(kGalleryFrequencySpin, 4505250);
  // Position 9 lies inside the 0..15 range set just before it.
  SetRange(kGalleryThreshold, 0, 15);
  SetPos(kGalleryThreshold, 9);
  SetTextColor(kGalleryField, 0x00FF0000);
  SetTextColor(kGalleryQuality, 0x00FF0000);
  SetCurSel(kGalleryTab, 0);
  // Disables the third tab, "高级设置", while the first stays selected.
  SetItemEnabled(kGalleryTab, 2, false);
  // Lines are separated by CRLF, as the multi-line page note also uses.
  SetText(kGalleryLog,
          "2026-12-15 09:30:01.125 发送: 7E 20 00 01 00 5F\r\n"
          "2026-12-15 09:30:01.310 接收: 96 23 00 10 45 05 25 ...\r\n"
          "读取基本信息成功!\r\n"
          "2026-12-15 09:30:03.500 接收: 96 23 00 10\r\n数据校验不正确!\r\n");
}

GalleryPage::GalleryPage(ui::Host& host) : Window(host, PageTemplate()) {}

}  // namespace trainradio::gui::testing
