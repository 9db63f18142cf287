#include "terminal/user_info_page.h"

#include <algorithm>
#include <any>

#include "core/gbk.h"
#include "core/ini_profile.h"
#include "terminal/user_info_file.h"

namespace trainradio {

namespace {

using user_info::RadioType;

constexpr std::uint32_t kDispatchNumberMax = 255;
constexpr std::uint32_t kStaffNumberMax = 15;
constexpr std::uint32_t kLongPressMin = 800;
constexpr std::uint32_t kLongPressMax = 3000;
constexpr std::uint32_t kCombinationMin = 300;
constexpr std::uint32_t kCombinationMax = 600;
constexpr std::uint32_t kTestIntervalMin = 2000;
constexpr std::uint32_t kTestIntervalMax = 10000;

constexpr const char* kStartLongPress = "1000";
constexpr const char* kStartCombination = "500";
constexpr const char* kStartTestInterval = "6000";

constexpr std::uint64_t kFileSave = 1;

// Radio buttons in the order that decides the type code of a write: the first
// checked of locomotive, section chief, conventional; handheld otherwise.
constexpr std::array<std::pair<int, RadioType>, 4> kRadioButtons = {{
    {kIdLocomotiveRadio, RadioType::kLocomotive},
    {kIdSectionChiefRadio, RadioType::kSectionChief},
    {kIdConventionalRadio, RadioType::kConventional},
    {kIdHandheldRadio, RadioType::kHandheld},
}};

constexpr std::array<int, 3> kTimeEdits = {kIdLongPressEdit, kIdCombinationEdit, kIdTestIntervalEdit};

constexpr const char* kFileSavedText = "文件保存成功!";
constexpr const char* kFileOpenedText = "文件打开成功!";
constexpr const char* kSaveFailedHeading = "文件保存失败!";
constexpr const char* kOpenFailedHeading = "文件打开失败!";

constexpr const char* kLogVersionRead = "读取版本信息成功!";
constexpr const char* kLogCommonRead = "公共参数读取成功!";
constexpr const char* kLogCommonSet = "公共参数设置成功!";
constexpr const char* kLogIdentityRead = "身份信息读取成功!";
constexpr const char* kLogIdentitySet = "身份信息设置成功!";
constexpr const char* kLogDispatchRead = "列调参数读取成功!";
constexpr const char* kLogDispatchSet = "列调参数设置成功!";
constexpr const char* kLogKeysRead = "按键设置读取成功!";
constexpr const char* kLogKeysSet = "按键设置成功!";

int RadioButtonOf(RadioType type) {
  for (const auto& [id, t] : kRadioButtons) {
    if (t == type) return id;
  }
  return kIdHandheldRadio;
}

}  // namespace

std::string ChannelRangeText(int maximum) {
  return "信道号设置不正确,请设置为1-" + std::to_string(maximum) + "!";
}

UserInfoPage::UserInfoPage(ProgramState& state)
    : ui::Window(state.host, UserInfoPageTemplate()), state_(state), exchange_(*this, state) {
  OnCommand(kIdUserReadButton, [this] { OnReadData(); });
  OnCommand(kIdUserWriteButton, [this] { OnWriteData(); });
  OnCommand(kIdReadDispatchButton, [this] { OnReadDispatch(); });
  OnCommand(kIdWriteDispatchButton, [this] { OnWriteDispatch(); });
  OnCommand(kIdReadKeysButton, [this] { OnReadKeys(); });
  OnCommand(kIdWriteKeysButton, [this] { OnWriteKeys(); });
  for (const auto& [id, type] : kRadioButtons) OnCommand(id, [this] { OnRadioType(); });

  OnNotify(kIdDispatchNumberEdit, ui::Notify::kEditChange, [this](ui::NotifyArgs&) { FormIdentityCode(); });
  OnNotify(kIdStaffNumberEdit, ui::Notify::kEditChange, [this](ui::NotifyArgs&) { FormIdentityCode(); });
  // The channel maximum is the one of the type checked at the moment of the press.
  OnNotify(kIdChannelSpin, ui::Notify::kSpinDelta, [this](ui::NotifyArgs& args) {
    StepWithWrap(kIdChannelEdit, args.delta, user_info::ChannelMaximum(CheckedRadioType()));
  });
  OnNotify(kIdDispatchNumberSpin, ui::Notify::kSpinDelta,
           [this](ui::NotifyArgs& args) { StepWithWrap(kIdDispatchNumberEdit, args.delta, kDispatchNumberMax); });
  OnNotify(kIdStaffNumberSpin, ui::Notify::kSpinDelta,
           [this](ui::NotifyArgs& args) { StepWithWrap(kIdStaffNumberEdit, args.delta, kStaffNumberMax); });

  OnTimer(kResponseTimerId, [this] { exchange_.ReportTimeout(); });
  OnMessage(ui::kWmFrameReceived, [this](const ui::Message& message) -> std::int64_t {
    if (auto frame = exchange_.Receive(message)) DecodeResponse(*frame);
    return 0;
  });
  OnMessage(ui::kWmParameterFile, [this](const ui::Message& message) { return OnParameterFile(message); });
}

void UserInfoPage::OnInitDialog() {
  SetText(kIdLongPressEdit, kStartLongPress);
  SetText(kIdCombinationEdit, kStartCombination);
  SetText(kIdTestIntervalEdit, kStartTestInterval);
  SetCheck(kIdAuthenticationCheck, true);
  chainDirection_ = UserChainDirection::kRead;
  storedCommon_.fill(0);
  SetText(kIdChannelEdit, "1");
  SetText(kIdDispatchNumberEdit, "1");
  SetText(kIdStaffNumberEdit, "1");
  SelectRadioType(RadioType::kHandheld);
  EnableKeySettings(true);
}

// --- buttons -----------------------------------------------------------------

void UserInfoPage::OnReadData() {
  state_.ActiveTerminalPage = TerminalPage::kUser;
  SetText(kIdIdentityCodeEdit, "");
  SetText(kIdOwnerNameEdit, "");
  SetText(kIdOwnerInfoEdit, "");
  SetCheck(kIdAuthenticationCheck, true);
  chainDirection_ = UserChainDirection::kRead;
  exchange_.Send(user_info::kReadVersion, user_info::ReadVersionPayload());
}

void UserInfoPage::OnWriteData() {
  state_.ActiveTerminalPage = TerminalPage::kUser;
  chainDirection_ = UserChainDirection::kWrite;
  exchange_.Send(user_info::kReadCommon);
}

void UserInfoPage::OnReadDispatch() {
  state_.ActiveTerminalPage = TerminalPage::kUser;
  const int channel = CheckedChannel();
  if (channel == 0) return;
  SetText(kIdDispatchNumberEdit, "1");
  SetText(kIdStaffNumberEdit, "1");
  SelectRadioType(RadioType::kHandheld);
  EnableKeySettings(true);
  exchange_.Send(user_info::kReadDispatch, user_info::ReadDispatchPayload(channel));
}

void UserInfoPage::OnWriteDispatch() {
  state_.ActiveTerminalPage = TerminalPage::kUser;
  const int channel = CheckedChannel();
  if (channel == 0) return;
  std::uint32_t dispatchNumber = 0;
  std::uint32_t staffNumber = 0;
  if (!CheckRange(kIdDispatchNumberEdit, 1, kDispatchNumberMax, kDispatchNumberRangeText, dispatchNumber)) return;
  if (!CheckRange(kIdStaffNumberEdit, 1, kStaffNumberMax, kStaffNumberRangeText, staffNumber)) return;
  user_info::DispatchParameters p;
  p.dispatchNumber = static_cast<std::uint8_t>(dispatchNumber);
  p.staffNumber = static_cast<std::uint8_t>(staffNumber);
  p.type = CheckedRadioType();
  p.channel = channel;
  exchange_.Send(user_info::kWriteDispatch, user_info::WriteDispatchPayload(p));
}

void UserInfoPage::OnReadKeys() {
  state_.ActiveTerminalPage = TerminalPage::kUser;
  for (const int id : kTimeEdits) SetText(id, "");
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    SetCheck(KeyBoxId(k), false);
    SetCheck(TestBoxId(k), false);
  }
  exchange_.Send(user_info::kReadKeys, user_info::ReadKeysPayload());
}

void UserInfoPage::OnWriteKeys() {
  state_.ActiveTerminalPage = TerminalPage::kUser;
  std::uint32_t longPress = 0;
  std::uint32_t combination = 0;
  std::uint32_t testInterval = 0;
  if (!CheckRange(kIdLongPressEdit, kLongPressMin, kLongPressMax, kLongPressRangeText, longPress)) return;
  if (!CheckRange(kIdCombinationEdit, kCombinationMin, kCombinationMax, kCombinationRangeText, combination)) {
    return;
  }
  if (!CheckRange(kIdTestIntervalEdit, kTestIntervalMin, kTestIntervalMax, kTestIntervalRangeText,
                  testInterval)) {
    return;
  }
  user_info::KeySettings keys;
  keys.longPressMs = static_cast<std::uint16_t>(longPress);
  keys.combinationMs = static_cast<std::uint16_t>(combination);
  keys.testIntervalMs = static_cast<std::uint16_t>(testInterval);
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    keys.keyBox[k] = IsChecked(KeyBoxId(k));
    keys.testBox[k] = IsChecked(TestBoxId(k));
  }
  exchange_.Send(user_info::kWriteKeys, user_info::WriteKeysPayload(keys));
}

void UserInfoPage::OnRadioType() { EnableKeySettings(IsChecked(kIdHandheldRadio)); }

// --- responses ---------------------------------------------------------------

void UserInfoPage::DecodeResponse(const CheckedFrame& frame) {
  switch (frame.code()) {
    case user_info::kVersionResponse: OnVersion(frame); break;
    case user_info::kCommonResponse: OnCommonParameters(frame); break;
    case user_info::kWriteCommonResponse: OnCommonWritten(); break;
    case user_info::kIdentityResponse: OnIdentity(frame); break;
    case user_info::kWriteIdentityResponse: exchange_.ReportSuccess(frame.code(), kLogIdentitySet); break;
    case user_info::kDispatchResponse: OnDispatch(frame); break;
    case user_info::kWriteDispatchResponse: exchange_.ReportSuccess(frame.code(), kLogDispatchSet); break;
    case user_info::kKeysResponse: OnKeys(frame); break;
    case user_info::kWriteKeysResponse: exchange_.ReportSuccess(frame.code(), kLogKeysSet); break;
    default: break;
  }
}

void UserInfoPage::OnVersion(const CheckedFrame& frame) {
  state_.SetStatusText(kStatusVersion, user_info::DecodeVersionText(frame.ComRece));
  exchange_.ReportSuccess(frame.code(), kLogVersionRead);
  exchange_.Send(user_info::kReadCommon);
}

void UserInfoPage::OnCommonParameters(const CheckedFrame& frame) {
  std::copy_n(frame.ComRece.begin(), storedCommon_.size(), storedCommon_.begin());
  if (chainDirection_ == UserChainDirection::kWrite) {
    chainDirection_ = UserChainDirection::kRead;
    exchange_.ReportSuccess(frame.code(), kLogCommonRead, std::nullopt);  // no status text
    exchange_.Send(user_info::kWriteCommon,
                   user_info::WriteCommonPayload(storedCommon_, IsChecked(kIdAuthenticationCheck)));
    return;
  }
  SetCheck(kIdAuthenticationCheck, user_info::DecodeAuthenticationFlag(frame.ComRece));
  exchange_.ReportSuccess(frame.code(), kLogCommonRead, std::nullopt);  // no status text
  exchange_.Send(user_info::kReadIdentity);
}

void UserInfoPage::OnCommonWritten() {
  exchange_.ReportSuccess(user_info::kWriteCommonResponse, kLogCommonSet);
  const std::string name = GetText(kIdOwnerNameEdit);
  const std::string info = GetText(kIdOwnerInfoEdit);
  if (GbkLength(name) > user_info::kOwnerNameBytes) {
    Refuse(kOwnerNameTooLongText, ui::mb::kOk);
    return;
  }
  if (GbkLength(info) > user_info::kOwnerInfoBytes) {
    Refuse(kOwnerInfoTooLongText, ui::mb::kOk);
    return;
  }
  const std::uint32_t code = user_info::LeadingNumberLow24(GetText(kIdIdentityCodeEdit));
  exchange_.Send(user_info::kWriteIdentity,
                 user_info::WriteIdentityPayload(code, Utf8ToGbk(name), Utf8ToGbk(info)));
}

void UserInfoPage::OnIdentity(const CheckedFrame& frame) {
  const user_info::IdentityTexts texts = user_info::DecodeIdentity(frame.ComRece);
  SetText(kIdOwnerNameEdit, texts.ownerName);
  SetText(kIdOwnerInfoEdit, texts.ownerInfo);
  exchange_.ReportSuccess(frame.code(), kLogIdentityRead);
}

void UserInfoPage::OnDispatch(const CheckedFrame& frame) {
  const user_info::DispatchParameters p = user_info::DecodeDispatch(frame.ComRece);
  SetText(kIdDispatchNumberEdit, std::to_string(p.dispatchNumber));
  SetText(kIdStaffNumberEdit, std::to_string(p.staffNumber));
  SelectRadioType(p.type);
  EnableKeySettings(p.type == RadioType::kHandheld);
  exchange_.ReportSuccess(frame.code(), kLogDispatchRead);
}

void UserInfoPage::OnKeys(const CheckedFrame& frame) {
  const user_info::KeySettings keys = user_info::DecodeKeys(frame.ComRece);
  SetText(kIdLongPressEdit, std::to_string(keys.longPressMs));
  SetText(kIdCombinationEdit, std::to_string(keys.combinationMs));
  SetText(kIdTestIntervalEdit, std::to_string(keys.testIntervalMs));
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    SetCheck(KeyBoxId(k), keys.keyBox[k]);
    SetCheck(TestBoxId(k), keys.testBox[k]);
  }
  exchange_.ReportSuccess(frame.code(), kLogKeysRead);
}

// --- parameter file ----------------------------------------------------------

std::int64_t UserInfoPage::OnParameterFile(const ui::Message& message) {
  const auto* path = std::any_cast<std::string>(&message.payload);
  if (path == nullptr) return 0;
  if (message.wParam == kFileSave) {
    SaveFile(*path);
  } else {
    LoadFile(*path);
  }
  return 0;
}

void UserInfoPage::SaveFile(const std::string& path) {
  UserInfoFileValues v;
  v.userCode = GetText(kIdIdentityCodeEdit);
  v.userName = GetText(kIdOwnerNameEdit);
  v.userInfo = GetText(kIdOwnerInfoEdit);
  v.authentication = IsChecked(kIdAuthenticationCheck);
  v.dispatchNumber = GetText(kIdDispatchNumberEdit);
  v.staffNumber = GetText(kIdStaffNumberEdit);
  v.type = IsChecked(kIdHandheldRadio) ? RadioType::kHandheld : RadioType::kSectionChief;
  IniProfile file(path);
  const ProfileResult r = SaveUserInfo(file, v);
  if (!r.ok()) {
    MessageBox(std::string(kSaveFailedHeading) + "\n" + r.message, kNoticeCaption,
               ui::mb::kOk | ui::mb::kIconWarning);
    return;
  }
  MessageBox(kFileSavedText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
}

void UserInfoPage::LoadFile(const std::string& path) {
  const IniProfile file(path);
  ProfileResult r;
  const UserInfoFileValues v = LoadUserInfo(file, &r);
  if (!r.ok()) {
    // An unreadable file would otherwise load as all defaults and be confirmed
    // as opened; the page keeps its values instead.
    MessageBox(std::string(kOpenFailedHeading) + "\n" + r.message, kNoticeCaption,
               ui::mb::kOk | ui::mb::kIconWarning);
    return;
  }
  SetText(kIdIdentityCodeEdit, v.userCode);
  SetText(kIdOwnerNameEdit, v.userName);
  SetText(kIdOwnerInfoEdit, v.userInfo);
  SetCheck(kIdAuthenticationCheck, v.authentication);
  SetText(kIdDispatchNumberEdit, v.dispatchNumber);
  SetText(kIdStaffNumberEdit, v.staffNumber);
  // The key settings stay as they were: only a click or a 0x73 changes them.
  SelectRadioType(v.type);
  MessageBox(kFileOpenedText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
}

// --- helpers -----------------------------------------------------------------

void UserInfoPage::FormIdentityCode() {
  const std::uint64_t d = EditNumber(kIdDispatchNumberEdit);
  const std::uint64_t s = EditNumber(kIdStaffNumberEdit);
  SetText(kIdIdentityCodeEdit, std::to_string((d << 8) | s));
}

void UserInfoPage::StepWithWrap(int editId, int delta, std::int64_t maximum) {
  std::int64_t value = static_cast<std::int64_t>(EditNumber(editId)) + delta;
  if (value > maximum) {
    value = 1;
  } else if (value < 1) {
    value = maximum;
  }
  SetText(editId, std::to_string(value));
}

void UserInfoPage::EnableKeySettings(bool enabled) {
  Enable(kIdReadKeysButton, enabled);
  Enable(kIdWriteKeysButton, enabled);
  for (const int id : kTimeEdits) Enable(id, enabled);
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    Enable(KeyBoxId(k), enabled);
    Enable(TestBoxId(k), enabled);
  }
}

void UserInfoPage::SelectRadioType(RadioType type) {
  CheckRadio(kIdHandheldRadio, kIdConventionalRadio, RadioButtonOf(type));
}

RadioType UserInfoPage::CheckedRadioType() const {
  for (const auto& [id, type] : kRadioButtons) {
    if (IsChecked(id)) return type;
  }
  return RadioType::kHandheld;
}

int UserInfoPage::CheckedChannel() {
  const int maximum = user_info::ChannelMaximum(CheckedRadioType());
  const std::uint32_t channel = EditNumber(kIdChannelEdit);
  if (channel < 1 || channel > static_cast<std::uint32_t>(maximum)) {
    Refuse(ChannelRangeText(maximum), ui::mb::kOk | ui::mb::kIconInformation);
    return 0;
  }
  return static_cast<int>(channel);
}

bool UserInfoPage::CheckRange(int editId, std::uint32_t low, std::uint32_t high, const char* refusal,
                              std::uint32_t& value) {
  value = EditNumber(editId);
  if (value < low || value > high) {
    Refuse(refusal, ui::mb::kOk | ui::mb::kIconInformation);
    return false;
  }
  return true;
}

void UserInfoPage::Refuse(const std::string& text, unsigned flags) { MessageBox(text, kNoticeCaption, flags); }

std::uint32_t UserInfoPage::EditNumber(int editId) const { return user_info::LeadingNumber(GetText(editId)); }

}  // namespace trainradio
