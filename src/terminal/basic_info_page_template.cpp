/*
 * Builds the page's dialog template in code as an ordered list of control templates, each with an
 * id, a kind, text, a rect in dialog units and style flags. Small helpers fill the common fields;
 * the drop-downs take their items from the code tables and each spin is linked to its edit. The
 * left box holds voice, power, tones, data parameters, PTT, sleep and manual power. The right box
 * holds the group, the single-frequency box, one row of controls per channel, and the read and
 * write buttons.
 */
#include "terminal/basic_info_page_template.h"

#include <string>

#include "terminal/basic_info_layout.h"

namespace trainradio {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::Rect;
namespace st = ui::style;

// Fields not set here keep their ControlTemplate defaults.
ControlTemplate Make(int id, ControlKind kind, std::string text, Rect rect, std::uint32_t style = st::kNone) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  c.rect = rect;
  c.style = style;
  return c;
}

ControlTemplate Label(std::string text, Rect rect, std::uint32_t style = st::kNone) {
  return Make(ui::kIdStatic, ControlKind::kLabel, std::move(text), rect, style);
}

// Items are copied in table order, so an item index matches what CodeForItem and ItemForCode
// expect.
ControlTemplate DropDown(const basic_info::CodeTable& table, Rect rect, std::uint32_t style = st::kNone) {
  ControlTemplate c = Make(table.controlId, ControlKind::kDropDownList, "", rect, style);
  for (std::size_t i = 0; i < table.count; ++i) c.items.emplace_back(table.items[i]);
  return c;
}

// The buddy ties the spin to the edit whose number it steps.
ControlTemplate Spin(int id, int buddy, Rect rect, std::uint32_t style) {
  ControlTemplate c = Make(id, ControlKind::kSpin, "", rect, style);
  c.buddy = buddy;
  return c;
}

// The PTT, sleep and group edits keep a limit of 0, while the frequency edits get
// kFrequencyTextLimit.
ControlTemplate NumberEdit(int id, Rect rect, int limit = 0) {
  ControlTemplate c = Make(id, ControlKind::kEdit, "", rect, st::kNumber | st::kCenter);
  c.limit = limit;
  return c;
}

}  // namespace

// Layout in dialog units: parameters in the left box, channel rows in the right.
ui::DialogTemplate BasicInfoPageTemplate() {
  ui::DialogTemplate t;
  t.id = kBasicInfoPageId;
  t.width = 410;
  t.height = 290;
  t.kind = ui::DialogKind::kChild;
  auto& c = t.controls;

  c.push_back(Make(ui::kIdStatic, ControlKind::kGroupBox, "", Rect{4, 2, 196, 284}));

  c.push_back(Make(ui::kIdStatic, ControlKind::kGroupBox, "语音压扩", Rect{10, 10, 184, 32}));
  // kGroup on the first button starts a new radio group, so on and off exclude only each other.
  // The power buttons start their own group further down.
  c.push_back(Make(kIdVoiceOn, ControlKind::kRadioButton, "打开", Rect{18, 24, 44, 10},
                   st::kGroup | st::kAutoCheck));
  c.push_back(Make(kIdVoiceOff, ControlKind::kRadioButton, "关闭", Rect{74, 24, 44, 10}, st::kAutoCheck));

  c.push_back(Make(ui::kIdStatic, ControlKind::kGroupBox, "发射功率", Rect{10, 50, 184, 32}, st::kGroup));
  c.push_back(Make(kIdPowerLow, ControlKind::kRadioButton, "低功率", Rect{18, 64, 52, 10},
                   st::kGroup | st::kAutoCheck));
  c.push_back(Make(kIdPowerHigh, ControlKind::kRadioButton, "高功率", Rect{74, 64, 52, 10}, st::kAutoCheck));
  c.push_back(Make(kIdPowerManual, ControlKind::kRadioButton, "人工功率", Rect{130, 64, 60, 10}, st::kAutoCheck));

  c.push_back(Make(ui::kIdStatic, ControlKind::kGroupBox, "提示音", Rect{10, 90, 184, 32}, st::kGroup));
  c.push_back(Make(kIdToneOnPowerOn, ControlKind::kCheckBox, "开机", Rect{18, 104, 44, 10}, st::kAutoCheck));
  c.push_back(Make(kIdToneOnPttRelease, ControlKind::kCheckBox, "PTT松开", Rect{74, 104, 52, 10}, st::kAutoCheck));
  c.push_back(Make(kIdToneOnChannelSwitch, ControlKind::kCheckBox, "频道切换", Rect{130, 104, 60, 10},
                   st::kAutoCheck));

  c.push_back(Make(ui::kIdStatic, ControlKind::kGroupBox, "数传参数", Rect{10, 130, 184, 52}));
  c.push_back(Label("校验方式:", Rect{16, 148, 40, 8}, st::kRight));
  c.push_back(DropDown(basic_info::CodeTableOf<kIdParity>(), Rect{58, 146, 42, 12}));
  c.push_back(Label("串口速率:", Rect{102, 148, 40, 8}, st::kRight));
  c.push_back(DropDown(basic_info::CodeTableOf<kIdSerialRate>(), Rect{144, 146, 44, 12}));
  c.push_back(Label("数据位:", Rect{16, 166, 40, 8}, st::kRight));
  c.push_back(DropDown(basic_info::CodeTableOf<kIdDataBits>(), Rect{58, 164, 42, 12}));
  c.push_back(Label("停止位:", Rect{102, 166, 40, 8}, st::kRight));
  c.push_back(DropDown(basic_info::CodeTableOf<kIdStopBits>(), Rect{144, 164, 44, 12}));
  // Never shown; its selection still travels to the radio and the file.
  c.push_back(Label("空中速率:", Rect{16, 264, 40, 8}, st::kRight | st::kHidden));
  c.push_back(DropDown(basic_info::CodeTableOf<kIdAirSpeed>(), Rect{58, 262, 42, 12}, st::kHidden | st::kDisabled));

  c.push_back(Label("PTT 时限:", Rect{16, 198, 42, 8}, st::kRight));
  c.push_back(NumberEdit(kIdPttLimit, Rect{60, 196, 36, 12}));
  // These spins wrap and write their number into the edit. The page moves their position to the
  // typed value before each step.
  c.push_back(Spin(kIdPttLimitSpin, kIdPttLimit, Rect{96, 196, 10, 12}, st::kWrap | st::kSetBuddyInt));
  c.push_back(Label("秒", Rect{110, 198, 12, 8}));
  c.push_back(Label("休眠时延:", Rect{16, 218, 42, 8}, st::kRight));
  c.push_back(NumberEdit(kIdSleepDelay, Rect{60, 216, 36, 12}));
  c.push_back(Spin(kIdSleepDelaySpin, kIdSleepDelay, Rect{96, 216, 10, 12}, st::kWrap | st::kSetBuddyInt));
  c.push_back(Label("秒", Rect{110, 218, 12, 8}));

  c.push_back(Label("人工功率:", Rect{16, 242, 42, 8}, st::kRight));
  c.push_back(Label("低", Rect{60, 242, 10, 8}));
  c.push_back(Make(kIdManualPower, ControlKind::kTrackBar, "", Rect{72, 238, 100, 16},
                   st::kNoTicks | st::kToolTips));
  c.push_back(Label("高", Rect{174, 242, 10, 8}));

  c.push_back(Make(ui::kIdStatic, ControlKind::kGroupBox, "", Rect{204, 2, 202, 284}));
  c.push_back(Label("信道组号:", Rect{210, 14, 40, 8}, st::kRight));
  c.push_back(NumberEdit(kIdChannelGroup, Rect{252, 12, 30, 12}));
  // There is no kSetBuddyInt here, because the page writes the group text itself and wraps it to
  // 1..8.
  c.push_back(Spin(kIdChannelGroupSpin, kIdChannelGroup, Rect{282, 12, 10, 12}, st::kWrap));
  c.push_back(Make(kIdSingleFrequency, ControlKind::kCheckBox, "单一信道频率", Rect{304, 13, 72, 10},
                   st::kAutoCheck));

  c.push_back(Label("信道编号", Rect{208, 30, 40, 8}, st::kCenter));
  c.push_back(Label("发射频率", Rect{252, 30, 50, 8}, st::kCenter));
  c.push_back(Label("接收频率", Rect{308, 30, 50, 8}, st::kCenter));
  c.push_back(Label("数字", Rect{362, 30, 36, 8}, st::kCenter));
  for (int r = 0; r < kChannelRows; ++r) {
    const ChannelRowIds& ids = kChannelRowIds[static_cast<std::size_t>(r)];
    // Rows sit 14 units apart starting at y=42, so row 2 is at 70.
    const int y = 42 + 14 * r;
    // Labels are two digits, so row 0 shows "01" and row 9 shows "10". RenumberRows replaces them
    // with channel numbers.
    const std::string number = (r < 9 ? "0" : "") + std::to_string(r + 1);
    c.push_back(Make(ids.label, ControlKind::kLabel, number, Rect{212, y + 2, 32, 8}, st::kCenter));
    c.push_back(NumberEdit(ids.send, Rect{252, y, 50, 12}, kFrequencyTextLimit));
    c.push_back(NumberEdit(ids.receive, Rect{308, y, 50, 12}, kFrequencyTextLimit));
    c.push_back(Make(ids.digital, ControlKind::kCheckBox, "", Rect{374, y + 1, 12, 10}, st::kAutoCheck));
  }

  // kGroup starts a new group for the two buttons at the bottom of the right box.
  c.push_back(Make(kIdReadButton, ControlKind::kButton, "读取数据", Rect{228, 268, 60, 14}, st::kGroup));
  c.push_back(Make(kIdWriteButton, ControlKind::kButton, "写录数据", Rect{318, 268, 60, 14}));
  ui::SetShortcut(t, kIdReadButton, ui::kReadKeys);
  ui::SetShortcut(t, kIdWriteButton, ui::kWriteKeys);
  return t;
}

}  // namespace trainradio
