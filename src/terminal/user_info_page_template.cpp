/*
 * Builds the data-only template for the user page: a 410×285 child page with a personal-data
 * group, a dispatch-parameter group and a key-settings group. Each group helper appends its
 * controls in turn to the template's single control vector. The small builders (Label, Edit, Spin,
 * Button, Group) fill in ControlTemplate fields so that each group reads as a layout table in
 * dialog units. The key matrix is computed from column and row steps over the key list, which
 * kColumnStarts splits into three columns. Shortcuts are attached last, because SetShortcut can
 * only find controls that are already in the vector.
 */
#include "terminal/user_info_page_template.h"

namespace trainradio {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::Rect;
namespace style = ui::style;

// Fits the page area of the container's tab control.
constexpr int kPageWidth = 410;
constexpr int kPageHeight = 285;

// Shared heights in dialog units. A check box in the key matrix uses kLabelHeight and the same y
// as its name label, so the two sit on one line.
constexpr int kEditHeight = 13;
constexpr int kLabelHeight = 10;
constexpr int kButtonHeight = 14;
// A spin is placed flush against the right edge of its edit. For example, the channel edit at x
// 241 is 40 wide, so its spin starts at 281.
constexpr int kSpinWidth = 11;

// Every numeric edit on the page uses this style: only digits can be typed, and the text is
// centred. The identity code adds kReadOnly on top of it.
constexpr std::uint32_t kNumberEdit = style::kNumber | style::kCenter;

// First key of each matrix column, and one past the last.
constexpr std::array<std::size_t, 4> kColumnStarts = {0, 8, 15, user_info::kKeyCount};

// The id defaults to kIdStatic, so plain captions need no id. The time labels and the key-matrix
// labels pass their own ids from the header.
ControlTemplate Label(const char* text, Rect rect, int id = ui::kIdStatic,
                      std::uint32_t styleBits = style::kNone) {
  return {id, ControlKind::kLabel, text, rect, styleBits};
}

// The edit starts empty. A limit of 0 leaves typing unlimited; only the identity code, owner
// fields and time edits pass a limit.
ControlTemplate Edit(int id, Rect rect, std::uint32_t styleBits, int limit = 0) {
  ControlTemplate c{id, ControlKind::kEdit, "", rect, styleBits};
  c.limit = limit;
  return c;
}

ControlTemplate Spin(int id, int buddy, Rect rect) {
  // The page writes the edit itself and wraps by the radio type, so the spin
  // neither sets its buddy nor wraps on its own.
  ControlTemplate c{id, ControlKind::kSpin, "", rect, style::kNone};
  // The buddy names the edit that the spin belongs to. Each call here passes the id of the edit
  // pushed just before it.
  c.buddy = buddy;
  return c;
}

// The optional style lets the dispatch read button carry kGroup.
ControlTemplate Button(int id, const char* text, Rect rect, std::uint32_t styleBits = style::kNone) {
  return {id, ControlKind::kButton, text, rect, styleBits};
}

ControlTemplate Group(int id, const char* text, Rect rect) { return {id, ControlKind::kGroupBox, text, rect}; }

// The group spans x 5 to 203. Its 54-wide labels start at x 12 and end at 66, so the edits begin
// at 68, and the rows are 18 units apart.
void AddPersonalGroup(std::vector<ControlTemplate>& c) {
  c.push_back(Group(ui::kIdStatic, "个人信息", {5, 5, 198, 130}));
  c.push_back(Label("身份码:", {12, 20, 54, kLabelHeight}));
  // The identity code is read-only with a 5-byte limit. Because it is read-only, InputFieldIds
  // leaves it out, so it never counts as a changed field.
  c.push_back(Edit(kIdIdentityCodeEdit, {68, 18, 60, kEditHeight}, kNumberEdit | style::kReadOnly, 5));
  c.push_back(Label("机主姓名:", {12, 38, 54, kLabelHeight}));
  // Byte limits come from the user_info codec sizes. They are cast to int because
  // ControlTemplate::limit is an int.
  c.push_back(Edit(kIdOwnerNameEdit, {68, 36, 128, kEditHeight}, style::kNone,
                   static_cast<int>(user_info::kOwnerNameBytes)));
  c.push_back(Label("机主身份信息:", {12, 56, 54, kLabelHeight}));
  c.push_back(Edit(kIdOwnerInfoEdit, {68, 54, 128, 40}, style::kMultiLine | style::kVScroll,
                   static_cast<int>(user_info::kOwnerInfoBytes)));
  // The template creates the authentication box hidden. kAutoCheck makes it toggle itself on
  // click.
  c.push_back({kIdAuthenticationCheck, ControlKind::kCheckBox, "鉴权(使能)", {12, 98, 60, kLabelHeight},
               style::kHidden | style::kAutoCheck});
  // The two buttons sit at 36–96 and 108–168, roughly centred in the 5–203 group.
  c.push_back(Button(kIdUserReadButton, "读取数据", {36, 112, 60, kButtonHeight}));
  c.push_back(Button(kIdUserWriteButton, "写录数据", {108, 112, 60, kButtonHeight}));
}

// The group starts 5 units right of the personal group (which ends at 203) and ends at 405,
// leaving the same 5-unit margin to kPageWidth.
void AddDispatchGroup(std::vector<ControlTemplate>& c) {
  c.push_back(Group(ui::kIdStatic, "列调参数", {208, 5, 197, 130}));
  c.push_back(Label("信道:", {215, 22, 24, kLabelHeight}));
  c.push_back(Edit(kIdChannelEdit, {241, 20, 40, kEditHeight}, kNumberEdit));
  c.push_back(Spin(kIdChannelSpin, kIdChannelEdit, {281, 20, kSpinWidth, kEditHeight}));
  c.push_back(Label("调号:", {215, 42, 24, kLabelHeight}));
  c.push_back(Edit(kIdDispatchNumberEdit, {241, 40, 40, kEditHeight}, kNumberEdit));
  c.push_back(Spin(kIdDispatchNumberSpin, kIdDispatchNumberEdit, {281, 40, kSpinWidth, kEditHeight}));
  c.push_back(Label("编号:", {305, 42, 24, kLabelHeight}));
  c.push_back(Edit(kIdStaffNumberEdit, {331, 40, 40, kEditHeight}, kNumberEdit));
  c.push_back(Spin(kIdStaffNumberSpin, kIdStaffNumberEdit, {371, 40, kSpinWidth, kEditHeight}));
  c.push_back(Label("电台类型:", {215, 64, 40, kLabelHeight}));
  const std::uint32_t radio = style::kAutoCheck;
  // kGroup on the first radio button starts a group that takes in the four buttons pushed in order
  // after it.
  c.push_back({kIdHandheldRadio, ControlKind::kRadioButton, "手持台", {259, 63, 50, kLabelHeight},
               radio | style::kGroup});
  c.push_back({kIdLocomotiveRadio, ControlKind::kRadioButton, "机车台", {319, 63, 50, kLabelHeight}, radio});
  c.push_back({kIdSectionChiefRadio, ControlKind::kRadioButton, "区长台", {259, 79, 50, kLabelHeight}, radio});
  c.push_back({kIdConventionalRadio, ControlKind::kRadioButton, "常规台", {319, 79, 50, kLabelHeight}, radio});
  // kGroup ends the radio group.
  c.push_back(Button(kIdReadDispatchButton, "读取列调参数", {222, 112, 80, kButtonHeight}, style::kGroup));
  c.push_back(Button(kIdWriteDispatchButton, "写录列调参数", {312, 112, 80, kButtonHeight}));
}

// The group spans y 140 to 275, leaving 10 units above kPageHeight.
void AddKeyGroup(std::vector<ControlTemplate>& c) {
  c.push_back(Group(kIdKeyGroup, "按键设置", {5, 140, 400, 135}));
  const std::array<std::pair<int, const char*>, 3> timeLabels = {{
      {kIdLongPressLabel, "长按键时限(毫秒):"},
      {kIdCombinationLabel, "组合键时限(毫秒):"},
      {kIdTestIntervalLabel, "测机间隔(毫秒):"},
  }};
  const std::array<int, 3> timeEdits = {kIdLongPressEdit, kIdCombinationEdit, kIdTestIntervalEdit};
  for (std::size_t i = 0; i < timeEdits.size(); ++i) {
    // The rows fall at y 156, 176 and 196. Each label sits 2 units lower so that its 10-high text
    // is roughly centred beside the 13-high edit.
    const int y = 156 + 20 * static_cast<int>(i);
    c.push_back(Label(timeLabels[i].second, {12, y + 2, 74, kLabelHeight}, timeLabels[i].first));
    // Each time edit is numeric, with a typing limit of 5 bytes.
    c.push_back(Edit(timeEdits[i], {88, y, 40, kEditHeight}, kNumberEdit, 5));
  }
  // The buttons at y 222 sit below the last time edit, which ends at 196 + 13 = 209.
  c.push_back(Button(kIdReadKeysButton, "读取按键", {14, 222, 54, kButtonHeight}));
  c.push_back(Button(kIdWriteKeysButton, "写录按键", {74, 222, 54, kButtonHeight}));

  // Three aligned columns, each: key name, "按键" box, "测机" box.
  constexpr int kFirstColumnX = 136;
  constexpr int kColumnStep = 88;
  constexpr int kHeadY = 154;
  constexpr int kFirstRowY = 168;
  constexpr int kRowStep = 12;
  constexpr int kNameWidth = 40;
  constexpr int kBoxHeadX = 42;  // relative to the column
  constexpr int kTestHeadX = 64;
  constexpr int kHeadWidth = 20;
  constexpr int kBoxWidth = 12;  // the square and a little room beside it
  constexpr int kBoxInset = (kHeadWidth - kBoxWidth) / 2;  // centres a box under its head
  // The columns start at x 136, 224 and 312. In the last column the test box lands at 312 + 64 + 4
  // = 380 and ends at 392, inside the group's right edge at 405.
  for (std::size_t col = 0; col < kIdKeyNameHeads.size(); ++col) {
    const int x = kFirstColumnX + kColumnStep * static_cast<int>(col);
    c.push_back(Label("键名", {x, kHeadY, kNameWidth, kLabelHeight}, kIdKeyNameHeads[col]));
    c.push_back(Label("按键", {x + kBoxHeadX, kHeadY, kHeadWidth, kLabelHeight}, kIdKeyBoxHeads[col],
                      style::kCenter));
    c.push_back(Label("测机", {x + kTestHeadX, kHeadY, kHeadWidth, kLabelHeight}, kIdTestBoxHeads[col],
                      style::kCenter));
    // The half-open range picks this column's keys: keys 0–7, then 8–14, then 15 up to kKeyCount.
    for (std::size_t k = kColumnStarts[col]; k < kColumnStarts[col + 1]; ++k) {
      // Rows restart at kFirstRowY in each column. Row 7 of column one lands at 168 + 7 × 12 = 252
      // and ends at 262, above the group bottom at 275.
      const int y = kFirstRowY + kRowStep * static_cast<int>(k - kColumnStarts[col]);
      c.push_back(Label(kKeyNames[k], {x, y, kNameWidth, kLabelHeight}, kIdKeyNameLabels[k]));
      // The check boxes have no text, because the column heads name them. Their ids come from the
      // key index through KeyBoxId and TestBoxId, so the page can map a box back to its key.
      c.push_back({KeyBoxId(k), ControlKind::kCheckBox, "", {x + kBoxHeadX + kBoxInset, y, kBoxWidth, kLabelHeight},
                   style::kAutoCheck});
      c.push_back({TestBoxId(k), ControlKind::kCheckBox, "", {x + kTestHeadX + kBoxInset, y, kBoxWidth, kLabelHeight},
                   style::kAutoCheck});
    }
  }
}

}  // namespace

// Builds a new template on each call and marks it kChild, so it has no frame and is placed as a
// page inside another window. The read and write buttons of the personal group get the shared
// Ctrl+R and Ctrl+W keys. The dispatch and key-setting buttons get no shortcut.
ui::DialogTemplate UserInfoPageTemplate() {
  ui::DialogTemplate t;
  t.id = kUserInfoPageId;
  t.width = kPageWidth;
  t.height = kPageHeight;
  t.kind = ui::DialogKind::kChild;
  AddPersonalGroup(t.controls);
  AddDispatchGroup(t.controls);
  AddKeyGroup(t.controls);
  // This must follow the group helpers, because SetShortcut only sets the keys on matching
  // controls already in t.controls.
  ui::SetShortcut(t, kIdUserReadButton, ui::kReadKeys);
  ui::SetShortcut(t, kIdUserWriteButton, ui::kWriteKeys);
  return t;
}

}  // namespace trainradio
