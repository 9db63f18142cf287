/*
 * Builds the production-test page's child-dialog template as an ordered list of control
 * descriptions. Small helpers fill in each control kind with its default style, so every edit made
 * through Edit is numeric and every radio auto-checks. Tables of rows feed loops that place
 * repeated controls by stepping a y coordinate, one group box at a time: header and file buttons,
 * band frequencies, basic parameters, machine type and numbering, transmit test, power, readings
 * and other buttons. Control ids and fixed texts come from the header, and shortcut keys are
 * attached to four buttons at the end.
 */
#include "protest/protest_page_template.h"

#include "protest/machine_types.h"

namespace trainradio::protest {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
namespace style = ui::style;

constexpr std::uint32_t kNumberEdit = style::kNumber;

ControlTemplate Label(const char* text, ui::Rect rect, int id = ui::kIdStatic, std::uint32_t st = 0) {
  return {id, ControlKind::kLabel, text, rect, st};
}
ControlTemplate Group(const char* text, ui::Rect rect) {
  return {ui::kIdStatic, ControlKind::kGroupBox, text, rect, style::kGroup};
}
ControlTemplate Button(int id, const char* text, ui::Rect rect, std::uint32_t st = 0) {
  return {id, ControlKind::kButton, text, rect, st};
}
// limit goes into the template as given; the band edits use 7, year 2, batch 1 and the sequence
// and range edits 4.
ControlTemplate Edit(int id, const char* text, ui::Rect rect, int limit, std::uint32_t st = 0) {
  ControlTemplate c{id, ControlKind::kEdit, text, rect, kNumberEdit | st};
  c.limit = limit;
  return c;
}
ControlTemplate Radio(int id, const char* text, ui::Rect rect, std::uint32_t st = 0) {
  return {id, ControlKind::kRadioButton, text, rect, style::kAutoCheck | st};
}
// The buddy is the edit the up-down is paired with, given by its id.
ControlTemplate Spin(int id, int buddy, ui::Rect rect) {
  ControlTemplate c{id, ControlKind::kSpin, "", rect, style::kWrap | style::kSetBuddyInt};
  c.buddy = buddy;
  return c;
}

constexpr int kBandLimit = 7;

struct BandRow {
  int label;
  const char* caption;
  int transmit, receive;
  const char* defaultText;
  int switchButton;  // 0: none
};

// Rows are placed 16 units apart from y = 55, so low, mid, high, default and test sit at 55, 71,
// 87, 103 and 119; both edits of a row start with its defaultText, and only the default row has no
// switch button.
constexpr BandRow kBandRows[] = {
    {kIdLowLabel, "低点频率", kIdLowTransmitEdit, kIdLowReceiveEdit, "4000000", kIdLowSwitchButton},
    {kIdMidLabel, "中点频率", kIdMidTransmitEdit, kIdMidReceiveEdit, "4200000", kIdMidSwitchButton},
    {kIdHighLabel, "高点频率", kIdHighTransmitEdit, kIdHighReceiveEdit, "4400000", kIdHighSwitchButton},
    {kIdDefaultLabel, "默认频率", kIdDefaultTransmitEdit, kIdDefaultReceiveEdit, "4200000", 0},
    {kIdTestLabel, "测试频率", kIdTestTransmitEdit, kIdTestReceiveEdit, "4505250", kIdTestSwitchButton},
};

// Parameter edits in two columns: caption, edit, up-down.
struct ParameterCell {
  const char* caption;
  int edit, spin;
  int x, y;
};
// Two columns at x 228 and 324, rows 18 apart; this is layout order, which differs from the
// kParameterControls order that the data follows.
constexpr ParameterCell kParameterCells[] = {
    {"功率控制", kIdPowerControlEdit, kIdPowerControlSpin, 228, 46},
    {"数字频偏", kIdDigitalDeviationEdit, kIdDigitalDeviationSpin, 228, 64},
    {"提示音量", kIdPromptVolumeEdit, kIdPromptVolumeSpin, 228, 82},
    {"模拟频偏", kIdAnalogueDeviationEdit, kIdAnalogueDeviationSpin, 228, 100},
    {"平衡调制", kIdBalancedModulationEdit, kIdBalancedModulationSpin, 324, 46},
    {"灵敏度", kIdSensitivityEdit, kIdSensitivitySpin, 324, 64},
    {"频率调整", kIdFrequencyAdjustEdit, kIdFrequencyAdjustSpin, 324, 82},
};

struct ReadingRow {
  const char* caption;
  int id;
};
// Each row gives a caption label and an empty label with the reading's id, which ShowReadings
// fills.
constexpr ReadingRow kReadingRows[] = {
    {"场强电压:", kIdFieldStrengthReading}, {"电源电量:", kIdSupplyReading},
    {"数据质量:", kIdDataQualityReading},   {"SQ门限值:", kIdSquelchReading},
    {"驻波数据:", kIdStandingWaveReading},
};

struct OtherButton {
  int id;
  const char* caption;
};
// Stacked 17 units apart from y = 229 in the right-hand group.
constexpr OtherButton kOtherButtons[] = {
    {kIdSquelchButton, "SQ门限"},        {kIdSquelchDefaultButton, "SQ默认门限"},
    {kIdFirstBarButton, "第一格场强"},   {kIdFifthBarButton, "第五格场强"},
    {kIdDefaultFieldButton, "默认场强"},
};

}  // namespace

ui::DialogTemplate ProTestPageTemplate() {
  ui::DialogTemplate t;
  t.id = kProTestTemplateId;
  t.kind = ui::DialogKind::kChild;
  t.width = 430;
  t.height = 322;
  auto& c = t.controls;

  c.push_back(Label("终端类型:生产测试(串口速率:9600)", {5, 3, 420, 10}, ui::kIdStatic, style::kCenter));
  c.push_back(Label(kNoMachineTypeText, {5, 17, 280, 10}, kIdMachineTypeLabel));
  c.push_back(Button(kIdOpenFileButton, "打开文件", {300, 14, 56, 14}));
  c.push_back(Button(kIdSaveFileButton, "存储文件", {364, 14, 56, 14}));

  // Band points.
  c.push_back(Group("语音频偏档位选择", {5, 32, 210, 128}));
  c.push_back(Label("频段", {12, 43, 40, 9}));
  c.push_back(Label("发射频率", {60, 43, 48, 9}));
  c.push_back(Label("接收频率", {114, 43, 48, 9}));
  // Created disabled, so the operator cannot tick it directly.
  c.push_back({kIdFileMarkCheck, ControlKind::kCheckBox, "文件标记", {162, 42, 50, 10}, style::kDisabled});
  int y = 55;
  for (const auto& row : kBandRows) {
    c.push_back(Label(row.caption, {12, y + 2, 44, 9}, row.label));
    c.push_back(Edit(row.transmit, row.defaultText, {60, y, 48, 12}, kBandLimit));
    c.push_back(Edit(row.receive, row.defaultText, {114, y, 48, 12}, kBandLimit));
    // Set one unit higher so the 14-unit button spans the 12-unit edits evenly.
    if (row.switchButton != 0) c.push_back(Button(row.switchButton, "切换", {168, y - 1, 38, 14}));
    y += 16;
  }
  c.push_back(Button(kIdReadBandButton, "读取频段", {12, 139, 46, 14}));
  c.push_back(Button(kIdWriteBandButton, "改写频段", {62, 139, 46, 14}));
  c.push_back(Button(kIdReadAllButton, "全部读取", {112, 139, 46, 14}));
  c.push_back(Button(kIdWriteAllButton, "全部改写", {162, 139, 46, 14}));

  // Basic parameters.
  c.push_back(Group("基本参数", {220, 32, 205, 128}));
  for (const auto& cell : kParameterCells) {
    c.push_back(Label(cell.caption, {cell.x, cell.y + 2, 34, 9}));
    // Parameter edits start at "0" and pass a limit of 0; the up-down sits just right of its edit
    // at x + 66.
    c.push_back(Edit(cell.edit, "0", {cell.x + 36, cell.y, 30, 12}, 0));
    c.push_back(Spin(cell.spin, cell.edit, {cell.x + 66, cell.y, 10, 12}));
  }
  c.push_back(Button(kIdReadBasicButton, "读取基本参数", {236, 138, 72, 14}));
  c.push_back(Button(kIdWriteBasicButton, "改写基本参数", {324, 138, 72, 14}));

  // Machine type and numbering.
  c.push_back(Group("机型设置", {5, 164, 420, 50}));
  c.push_back(Label("机器类型:", {12, 178, 38, 9}));
  // Wide enough for the longest entry with its type code in front.
  ControlTemplate list{kIdMachineTypeList, ControlKind::kDropDownList, "", {52, 176, 200, 14}, style::kVScroll};
  // The list holds one item per machine type, in MachineTypes order.
  for (const auto& type : MachineTypes()) list.items.push_back(MachineTypeListText(type));
  c.push_back(list);
  c.push_back(Label("生产年份:", {258, 178, 38, 9}));
  c.push_back(Edit(kIdYearEdit, "", {296, 176, 20, 12}, 2));
  c.push_back(Label("批次:", {321, 178, 22, 9}));
  c.push_back(Edit(kIdBatchEdit, "", {343, 176, 14, 12}, 1));
  c.push_back(Label("序号:", {362, 178, 22, 9}));
  c.push_back(Edit(kIdSequenceEdit, "", {384, 176, 30, 12}, 4));
  c.push_back(Label("序号范围:", {12, 196, 38, 9}));
  c.push_back(Edit(kIdRangeStartEdit, "", {52, 194, 30, 12}, 4));
  c.push_back(Label("-", {85, 196, 6, 9}));
  c.push_back(Edit(kIdRangeEndEdit, "", {93, 194, 30, 12}, 4));
  c.push_back(Button(kIdSetRangeButton, "设置序号范围", {130, 193, 64, 14}));
  c.push_back(Label("机器码:", {202, 196, 30, 9}));
  // Read-only, so the machine code is only filled in by the page.
  c.push_back(Edit(kIdMachineCodeEdit, "", {234, 194, 50, 12}, 0, style::kReadOnly));
  c.push_back(Button(kIdInitMachineButton, "初始化机型", {292, 193, 56, 14}));

  // Transmit test.
  c.push_back(Group("发射测试", {5, 218, 140, 76}));
  c.push_back(Label("机型选择:", {12, 230, 40, 9}));
  // kGroup on the first radio starts the model group; the power radios start their own group the
  // same way.
  c.push_back(Radio(kIdDigital1Radio, "数字电台1", {12, 243, 56, 10}, style::kGroup));
  c.push_back(Radio(kIdDigital2Radio, "数字电台2", {74, 243, 56, 10}));
  c.push_back(Radio(kIdAnalogueRadio, "模拟电台", {12, 257, 56, 10}));
  // Shown in red while the transmitter may be keyed.
  c.push_back(Label(kOnAirText, {80, 257, 56, 10}, kIdOnAirLabel, style::kHidden));
  // kGroup on the transmit-on button begins a new group, which ends the model radios' group.
  c.push_back(Button(kIdTransmitOnButton, "打开电台发射", {12, 273, 60, 14}, style::kGroup));
  c.push_back(Button(kIdTransmitOffButton, "关闭电台发射", {78, 273, 60, 14}));
  // Placed at y = 300, below the transmit group, which ends at 294.
  c.push_back(Button(kIdPlanRunButton, "按计划测试", {12, 300, 60, 14}));

  // Power output.
  c.push_back(Group("功率输出", {150, 218, 65, 76}));
  c.push_back(Radio(kIdLowPowerRadio, "低功率", {158, 236, 48, 10}, style::kGroup));
  c.push_back(Radio(kIdHighPowerRadio, "高功率", {158, 254, 48, 10}));

  // Readings.
  c.push_back(Group("环境参数", {220, 218, 110, 98}));
  // Reading rows are 12 units apart from y = 230.
  y = 230;
  for (const auto& row : kReadingRows) {
    c.push_back(Label(row.caption, {228, y, 40, 9}));
    c.push_back(Label("", {270, y, 56, 9}, row.id));
    y += 12;
  }
  c.push_back(Button(kIdReadReadingsButton, "读取监测参数", {236, 294, 72, 14}));

  // Other settings.
  c.push_back(Group("其他设置", {335, 218, 90, 98}));
  y = 229;
  for (const auto& button : kOtherButtons) {
    c.push_back(Button(button.id, button.caption, {343, y, 74, 14}));
    y += 17;
  }
  ui::SetShortcut(t, kIdReadBasicButton, ui::kReadKeys);
  ui::SetShortcut(t, kIdWriteBasicButton, ui::kWriteKeys);
  ui::SetShortcut(t, kIdOpenFileButton, ui::kOpenKeys);
  ui::SetShortcut(t, kIdSaveFileButton, ui::kSaveKeys);
  return t;
}

}  // namespace trainradio::protest
