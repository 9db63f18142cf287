/*
 * Drives the user-information page. Each button first passes Ready, which checks the port and the
 * fields it sends, and each write also passes MaySend. The button then builds a payload with the
 * user_info codec and hands a chain to Start. Start locks the sending buttons, adds the write
 * guards and runs the chain on exchange_, whose answer handlers decode frames into the controls.
 * given_ records, per part and for dispatch per channel, where the shown values came from, and
 * fileFields_ tracks which parameter-file fields changed since they were last read or sent.
 * storedCommon_ keeps the last common answer so the common write carries its other bytes over.
 */
#include "terminal/user_info_page.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/gbk.h"
#include "terminal/basic_info_codec.h"
#include "terminal/terminal_backup.h"
#include "terminal/terminal_image_exchange.h"
#include "terminal/terminal_steps.h"

namespace trainradio {

namespace {

using user_info::RadioType;

// Same bounds as the file's "DH" and "PH" rules, used by the write checks and as the wrap limits
// of their spins.
constexpr std::uint32_t kDispatchNumberMax = 255;
constexpr std::uint32_t kStaffNumberMax = 15;
// Millisecond ranges checked before a key write; the largest, 10000, fits the 16-bit KeySettings
// fields, so the casts in OnWriteKeys lose nothing.
constexpr std::uint32_t kLongPressMin = 800;
constexpr std::uint32_t kLongPressMax = 3000;
constexpr std::uint32_t kCombinationMin = 300;
constexpr std::uint32_t kCombinationMax = 600;
constexpr std::uint32_t kTestIntervalMin = 2000;
constexpr std::uint32_t kTestIntervalMax = 10000;

// Start texts of the time edits, each inside its range above.
constexpr const char* kStartLongPress = "1000";
constexpr const char* kStartCombination = "500";
constexpr const char* kStartTestInterval = "6000";

// Radio buttons in the order that decides the type code of a write: the first
// checked of locomotive, section chief, conventional; handheld otherwise.
constexpr std::array<std::pair<int, RadioType>, 4> kRadioButtons = {{
    {kIdLocomotiveRadio, RadioType::kLocomotive},
    {kIdSectionChiefRadio, RadioType::kSectionChief},
    {kIdConventionalRadio, RadioType::kConventional},
    {kIdHandheldRadio, RadioType::kHandheld},
}};

// Locked only while a chain runs; the key buttons are also locked while key settings are disabled,
// see EnableButtons.
constexpr std::array<int, 4> kChainButtons = {kIdUserReadButton, kIdUserWriteButton, kIdReadDispatchButton,
                                              kIdWriteDispatchButton};
constexpr std::array<int, 2> kKeyButtons = {kIdReadKeysButton, kIdWriteKeysButton};
constexpr std::array<int, 3> kTimeEdits = {kIdLongPressEdit, kIdCombinationEdit, kIdTestIntervalEdit};

// The fields of the parameter file, by the chain that reads and writes them.
// The identity code follows the dispatch and staff numbers, so it is in both.
const std::vector<int> kIdentityFields = {kIdIdentityCodeEdit, kIdOwnerNameEdit, kIdOwnerInfoEdit,
                                          kIdAuthenticationCheck};
// Its first entry repeats the identity code of kIdentityFields; FileFieldIds skips it.
const std::vector<int> kDispatchFields = {kIdIdentityCodeEdit, kIdDispatchNumberEdit, kIdStaffNumberEdit,
                                          kIdHandheldRadio,    kIdLocomotiveRadio,    kIdSectionChiefRadio,
                                          kIdConventionalRadio};

// Both lists with the shared identity code once: four identity ids plus the six dispatch ids after
// it, ten in all.
std::vector<int> FileFieldIds() {
  std::vector<int> ids = kIdentityFields;
  ids.insert(ids.end(), kDispatchFields.begin() + 1, kDispatchFields.end());
  return ids;
}

int RadioButtonOf(RadioType type) {
  for (const auto& [id, t] : kRadioButtons) {
    if (t == type) return id;
  }
  // Reached only for a value outside the four enumerators, since kRadioButtons lists each of them.
  return kIdHandheldRadio;
}

}  // namespace

UserInfoPage::UserInfoPage(ProgramState& state)
    : RadioPage(state, UserInfoPageTemplate(), FileFieldIds()) {
  OnCommand(kIdUserReadButton, [this] { OnReadData(); });
  OnCommand(kIdUserWriteButton, [this] { OnWriteData(); });
  OnCommand(kIdReadDispatchButton, [this] { OnReadDispatch(); });
  OnCommand(kIdWriteDispatchButton, [this] { OnWriteDispatch(); });
  OnCommand(kIdReadKeysButton, [this] { OnReadKeys(); });
  OnCommand(kIdWriteKeysButton, [this] { OnWriteKeys(); });
  // All four type buttons share one handler, which looks only at whether handheld is checked.
  for (const auto& [id, type] : kRadioButtons) OnCommand(id, [this] { OnRadioType(); });

  // Typing either number rewrites the identity code, so the code shown follows the two edits.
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

}

void UserInfoPage::OnInitDialog() {
  SetText(kIdLongPressEdit, kStartLongPress);
  SetText(kIdCombinationEdit, kStartCombination);
  SetText(kIdTestIntervalEdit, kStartTestInterval);
  SetCheck(kIdAuthenticationCheck, true);
  // Zeroed so no earlier answer lingers; the common write reads the block again before sending it.
  storedCommon_.fill(0);
  SetText(kIdChannelEdit, "1");
  SetText(kIdDispatchNumberEdit, "1");
  SetText(kIdStaffNumberEdit, "1");
  // SelectRadioType does not touch the key settings, so they are enabled separately to match the
  // handheld choice.
  SelectRadioType(RadioType::kHandheld);
  EnableKeySettings(true);
  // Marks the start values as the clean state, so they do not count as changes to the parameter
  // file.
  fileFields_.MarkClean();
}

// --- buttons -----------------------------------------------------------------

void UserInfoPage::OnReadData() {
  if (!Ready()) return;
  // The part is forgotten and the fields cleared before reading, so a failed read shows the
  // cleared fields rather than the old identity.
  given_.Forget(TerminalPart::kIdentity);
  SetText(kIdIdentityCodeEdit, "");
  SetText(kIdOwnerNameEdit, "");
  SetText(kIdOwnerInfoEdit, "");
  SetCheck(kIdAuthenticationCheck, true);
  Chain chain;
  // Version, then the common block, whose stored copy and flag feed the authentication check, then
  // the identity itself.
  chain.steps = {
      VersionStep(state_),
      CommonReadStep([this](const CheckedFrame& f) {
        StoreCommon(f);
        SetCheck(kIdAuthenticationCheck, user_info::DecodeAuthenticationFlag(FrameBytes(f)));
      }),
      {.request = user_info::kReadIdentity,
       .response = user_info::kIdentityResponse,
       .onAnswer =
           [this](const CheckedFrame& f) {
             ShowIdentity(f);
             given_.Give(TerminalPart::kIdentity, PartSource::kRadio);
           },
       .successText = "身份信息读取成功!"},
  };
  // Only a chain that ended well marks the identity fields clean.
  Start(std::move(chain), [this] { fileFields_.MarkClean(kIdentityFields); });
}

void UserInfoPage::OnWriteData() {
  // Fields are checked before MaySend, so the question is never asked about values that could not
  // be sent.
  if (!Ready([this](ui::FieldProblems& problems) { CheckIdentity(problems); })) return;
  if (!MaySend(TerminalPart::kIdentity)) return;
  user_info::Identity identity;
  // EditNumber reads leading digits only; the range check has already capped the code at 0xFFFFFF.
  identity.code = EditNumber(kIdIdentityCodeEdit);
  // Owner texts are held as UTF-8 in the edits and sent as GBK.
  identity.ownerName = Utf8ToGbk(GetText(kIdOwnerNameEdit));
  identity.ownerInfo = Utf8ToGbk(GetText(kIdOwnerInfoEdit));
  const std::optional<Bytes> identityPayload = user_info::WriteIdentityPayload(identity);
  if (!identityPayload) return;  // the checks let no such value through
  Chain chain;
  // The common block is read first so storedCommon_ holds the radio's current bytes 6..15, and the
  // write then changes only the authentication bit in them; its payload is a lambda so it reads
  // storedCommon_ after that step, not when the chain is built.
  chain.steps = {
      CommonReadStep([this](const CheckedFrame& f) { StoreCommon(f); }),
      {.request = basic_info::kWriteCommon,
       .payload = [this] { return user_info::WriteCommonPayload(storedCommon_, IsChecked(kIdAuthenticationCheck)); },
       .response = basic_info::kCommonWritten,
       .successText = "公共参数设置成功!"},
      FixedStep(user_info::kWriteIdentity, *identityPayload, "身份信息设置成功!"),
  };
  // Names the common block and the identity as the parts this write changes, for the backup taken
  // before it.
  ImageReadPlan changes = VersionOnlyPlan();
  changes.common = true;
  changes.identity = true;
  // The identity fields are taken as the chain is built; on success only that snapshot is marked
  // clean and the identity counts as given by the radio.
  Start(
      std::move(chain),
      [this, sent = fileFields_.Take(kIdentityFields)] {
        fileFields_.MarkClean(sent);
        given_.Give(TerminalPart::kIdentity, PartSource::kRadio);
      },
      changes);
}

void UserInfoPage::OnReadDispatch() {
  if (!Ready([this](ui::FieldProblems& problems) { CheckChannel(problems); })) return;
  const int channel = static_cast<int>(EditNumber(kIdChannelEdit));
  // Nullopt only for a channel outside 1 to 256.
  const std::optional<Bytes> payload = user_info::ReadDispatchPayload(channel);
  if (!payload) return;
  // Defaults are shown and the part forgotten before the read; a failed read leaves them so.
  given_.Forget(TerminalPart::kDispatch);
  SetText(kIdDispatchNumberEdit, "1");
  SetText(kIdStaffNumberEdit, "1");
  SelectRadioType(RadioType::kHandheld);
  EnableKeySettings(true);
  // Captures the channel so the given record names the channel that was asked for.
  const AnswerHandler shown = [this, channel](const CheckedFrame& f) {
    ShowDispatch(f);
    given_.Give(TerminalPart::kDispatch, PartSource::kRadio, channel);
  };
  StartOne(user_info::kReadDispatch, *payload, "列调参数读取成功!", shown,
           [this] { fileFields_.MarkClean(kDispatchFields); });
}

void UserInfoPage::OnWriteDispatch() {
  const bool ready = Ready([this](ui::FieldProblems& problems) {
    CheckChannel(problems);
    // These ranges make the one-byte casts below lossless.
    problems.CheckRange(*this, kIdDispatchNumberEdit, "调号", 1, kDispatchNumberMax);
    problems.CheckRange(*this, kIdStaffNumberEdit, "编号", 1, kStaffNumberMax);
  });
  if (!ready) return;
  user_info::DispatchParameters p;
  p.dispatchNumber = static_cast<std::uint8_t>(EditNumber(kIdDispatchNumberEdit));
  p.staffNumber = static_cast<std::uint8_t>(EditNumber(kIdStaffNumberEdit));
  p.type = CheckedRadioType();
  p.channel = static_cast<int>(EditNumber(kIdChannelEdit));
  const std::optional<Bytes> payload = user_info::WriteDispatchPayload(p);
  // The payload is built first, so MaySend asks about the channel being written only for a value
  // that can be sent.
  if (!payload || !MaySend(TerminalPart::kDispatch, p.channel)) return;
  ImageReadPlan changes = VersionOnlyPlan();
  // Only the written channel is named for the backup.
  changes.channels = {p.channel};
  // As in OnWriteData, only the dispatch fields taken here are marked clean on success.
  const auto written = [this, sent = fileFields_.Take(kDispatchFields), channel = p.channel] {
    fileFields_.MarkClean(sent);
    given_.Give(TerminalPart::kDispatch, PartSource::kRadio, channel);
  };
  StartOne(user_info::kWriteDispatch, *payload, "列调参数设置成功!", {}, written, changes);
}

void UserInfoPage::OnReadKeys() {
  if (!Ready()) return;
  // Forgotten and cleared before the read, as for the identity.
  given_.Forget(TerminalPart::kKeys);
  for (const int id : kTimeEdits) SetText(id, "");
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    SetCheck(KeyBoxId(k), false);
    SetCheck(TestBoxId(k), false);
  }
  // No success callback: the key settings are not among the parameter-file fields.
  StartOne(user_info::kReadKeys, user_info::ReadKeysPayload(), "按键设置读取成功!", [this](const CheckedFrame& f) {
    ShowKeys(f);
    given_.Give(TerminalPart::kKeys, PartSource::kRadio);
  });
}

void UserInfoPage::OnWriteKeys() {
  const bool ready = Ready([this](ui::FieldProblems& problems) {
    problems.CheckRange(*this, kIdLongPressEdit, "长按键时限", kLongPressMin, kLongPressMax);
    problems.CheckRange(*this, kIdCombinationEdit, "组合键时限", kCombinationMin, kCombinationMax);
    problems.CheckRange(*this, kIdTestIntervalEdit, "测机间隔", kTestIntervalMin, kTestIntervalMax);
  });
  if (!ready || !MaySend(TerminalPart::kKeys)) return;
  user_info::KeySettings keys;
  keys.longPressMs = static_cast<std::uint16_t>(EditNumber(kIdLongPressEdit));
  keys.combinationMs = static_cast<std::uint16_t>(EditNumber(kIdCombinationEdit));
  keys.testIntervalMs = static_cast<std::uint16_t>(EditNumber(kIdTestIntervalEdit));
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    keys.keyBox[k] = IsChecked(KeyBoxId(k));
    keys.testBox[k] = IsChecked(TestBoxId(k));
  }
  ImageReadPlan changes = VersionOnlyPlan();
  changes.keys = true;
  StartOne(user_info::kWriteKeys, user_info::WriteKeysPayload(keys), "按键设置成功!", {},
           [this] { given_.Give(TerminalPart::kKeys, PartSource::kRadio); }, changes);
}

// Key settings, and with them the key buttons, are enabled only while handheld is checked.
void UserInfoPage::OnRadioType() { EnableKeySettings(IsChecked(kIdHandheldRadio)); }

bool UserInfoPage::Ready(const std::function<void(ui::FieldProblems&)>& check) {
  // Every button but the radio buttons makes this the active page first.
  state_.ActiveTerminalPage = TerminalPage::kUser;
  // The port is checked first, so a closed port gives no field notices.
  if (!exchange_.PortReady()) return false;
  ui::FieldProblems problems;
  // An empty check, as for the read buttons, lets every field through.
  if (check) check(problems);
  return problems.Report(*this);
}

void UserInfoPage::CheckChannel(ui::FieldProblems& problems) const {
  // The maximum follows the type checked now, so the same channel may pass for one type and be
  // refused for another.
  problems.CheckRange(*this, kIdChannelEdit, "信道", 1,
                      static_cast<std::uint64_t>(user_info::ChannelMaximum(CheckedRadioType())));
}

void UserInfoPage::CheckIdentity(ui::FieldProblems& problems) const {
  problems.CheckRange(*this, kIdIdentityCodeEdit, "身份码", 0, user_info::kIdentityCodeMax);
  for (const auto& [id, label, bytes] : {std::tuple{kIdOwnerNameEdit, "机主姓名", user_info::kOwnerNameBytes},
                                          std::tuple{kIdOwnerInfoEdit, "机主身份信息", user_info::kOwnerInfoBytes}}) {
    // The same byte rules as the file's "UserName" and "UserInfo" keys, so the page and the file
    // refuse the same texts.
    if (auto problem = KeyRule::Text(bytes).Problem(GetText(id))) problems.Add(id, label, *problem);
  }
}

// --- chains -------------------------------------------------------------------

void UserInfoPage::Start(Chain chain, std::function<void()> succeeded, std::optional<ImageReadPlan> changes) {
  // Both handlers replace any the chain came with; a failure unlocks the buttons but skips
  // `succeeded`.
  chain.onFailed = [this] {
    busy_ = false;
    EnableButtons();
  };
  chain.onDone = [this, succeeded = std::move(succeeded)] {
    busy_ = false;
    EnableButtons();
    if (succeeded) succeeded();
  };
  // The write guards are added after the handlers are set, with `changes` naming what a write
  // alters.
  chain = WithWriteGuards(std::move(chain), exchange_, state_, *this, changes);
  // Buttons lock before Run, so no other sending button can be pressed while the chain runs.
  busy_ = true;
  EnableButtons();
  if (exchange_.Run(std::move(chain))) return;
  // Run refused the chain, so the buttons are unlocked here.
  busy_ = false;
  EnableButtons();
}

void UserInfoPage::StartOne(std::uint8_t request, Bytes payload, const char* successText, AnswerHandler onAnswer,
                            std::function<void()> succeeded, std::optional<ImageReadPlan> changes) {
  Chain chain;
  chain.steps = {FixedStep(request, std::move(payload), successText, std::move(onAnswer))};
  Start(std::move(chain), std::move(succeeded), std::move(changes));
}

bool UserInfoPage::ShowAnswer(const CheckedFrame& frame) {
  switch (frame.code()) {
    // The common answer only sets the authentication check; no part is counted as given for it.
    case basic_info::kCommonResponse:
      StoreCommon(frame);
      SetCheck(kIdAuthenticationCheck, user_info::DecodeAuthenticationFlag(FrameBytes(frame)));
      return true;
    case user_info::kIdentityResponse:
      ShowIdentity(frame);
      given_.Give(TerminalPart::kIdentity, PartSource::kBackup);
      return true;
    case user_info::kDispatchResponse: {
      // The channel is written to its edit before the values, so the shown parameters and the
      // given record both name the answer's channel.
      const int channel = user_info::DecodeDispatch(FrameBytes(frame)).channel;
      SetText(kIdChannelEdit, std::to_string(channel));
      ShowDispatch(frame);
      given_.Give(TerminalPart::kDispatch, PartSource::kBackup, channel);
      return true;
    }
    case user_info::kKeysResponse:
      ShowKeys(frame);
      given_.Give(TerminalPart::kKeys, PartSource::kBackup);
      return true;
    default:
      return false;
  }
}

void UserInfoPage::StoreCommon(const CheckedFrame& frame) {
  // Copies storedCommon_.size(), 512 bytes, so ComRece must hold at least that many.
  std::copy_n(frame.ComRece.begin(), storedCommon_.size(), storedCommon_.begin());
}

void UserInfoPage::ShowIdentity(const CheckedFrame& frame) {
  const user_info::Identity identity = user_info::DecodeIdentity(FrameBytes(frame));
  SetText(kIdIdentityCodeEdit, std::to_string(identity.code));
  SetText(kIdOwnerNameEdit, identity.ownerName);
  SetText(kIdOwnerInfoEdit, identity.ownerInfo);
}

void UserInfoPage::ShowDispatch(const CheckedFrame& frame) {
  const user_info::DispatchParameters p = user_info::DecodeDispatch(FrameBytes(frame));
  SetText(kIdDispatchNumberEdit, std::to_string(p.dispatchNumber));
  SetText(kIdStaffNumberEdit, std::to_string(p.staffNumber));
  SelectRadioType(p.type);
  // Key settings follow the decoded type: enabled for handheld only.
  EnableKeySettings(p.type == RadioType::kHandheld);
}

void UserInfoPage::ShowKeys(const CheckedFrame& frame) {
  const user_info::KeySettings keys = user_info::DecodeKeys(FrameBytes(frame));
  SetText(kIdLongPressEdit, std::to_string(keys.longPressMs));
  SetText(kIdCombinationEdit, std::to_string(keys.combinationMs));
  SetText(kIdTestIntervalEdit, std::to_string(keys.testIntervalMs));
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    SetCheck(KeyBoxId(k), keys.keyBox[k]);
    SetCheck(TestBoxId(k), keys.testBox[k]);
  }
}

// --- parameter file ----------------------------------------------------------

UserInfoFileValues UserInfoPage::FileValues() const {
  UserInfoFileValues v;
  v.userCode = GetText(kIdIdentityCodeEdit);
  v.userName = GetText(kIdOwnerNameEdit);
  v.userInfo = GetText(kIdOwnerInfoEdit);
  v.authentication = IsChecked(kIdAuthenticationCheck);
  v.dispatchNumber = GetText(kIdDispatchNumberEdit);
  v.staffNumber = GetText(kIdStaffNumberEdit);
  // Any type but handheld is kept as section chief, matching UserInfoFromTexts.
  v.type = IsChecked(kIdHandheldRadio) ? RadioType::kHandheld : RadioType::kSectionChief;
  return v;
}

void UserInfoPage::LoadFileValues(const UserInfoFileValues& v) {
  SetText(kIdIdentityCodeEdit, v.userCode);
  SetText(kIdOwnerNameEdit, v.userName);
  SetText(kIdOwnerInfoEdit, v.userInfo);
  SetCheck(kIdAuthenticationCheck, v.authentication);
  // These form the identity code anew, whatever the file said of it.
  SetText(kIdDispatchNumberEdit, v.dispatchNumber);
  SetText(kIdStaffNumberEdit, v.staffNumber);
  // The file keeps no other type, so only the handheld or section-chief button can end up checked
  // here.
  SelectRadioType(v.type);
}

// --- helpers -----------------------------------------------------------------

void UserInfoPage::FormIdentityCode() {
  const std::uint64_t d = EditNumber(kIdDispatchNumberEdit);
  const std::uint64_t s = EditNumber(kIdStaffNumberEdit);
  // The dispatch number fills the second byte and the staff number the low byte: dispatch 3 and
  // staff 5 give 773 (0x0305), and the maxima 255 and 15 give 65295, within 24 bits.
  SetText(kIdIdentityCodeEdit, std::to_string((d << 8) | s));
}

void UserInfoPage::StepWithWrap(int editId, int delta, std::int64_t maximum) {
  // An empty edit reads as 0, so a step of +1 gives 1.
  std::int64_t value = static_cast<std::int64_t>(EditNumber(editId)) + delta;
  // With maximum 255: 255 + 1 wraps to 1 and 1 - 1 to 255; a typed 300 stepped down gives 299,
  // still above the maximum, so also 1.
  if (value > maximum) {
    value = 1;
  } else if (value < 1) {
    value = maximum;
  }
  SetText(editId, std::to_string(value));
}

void UserInfoPage::EnableKeySettings(bool enabled) {
  // Kept for EnableButtons, which ends this call so the key buttons follow it.
  keySettingsEnabled_ = enabled;
  for (const int id : kTimeEdits) Enable(id, enabled);
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    Enable(KeyBoxId(k), enabled);
    Enable(TestBoxId(k), enabled);
  }
  EnableButtons();
}

void UserInfoPage::EnableButtons() {
  for (const int id : kChainButtons) Enable(id, !busy_);
  // Key buttons need both an idle page and enabled key settings.
  for (const int id : kKeyButtons) Enable(id, !busy_ && keySettingsEnabled_);
}

void UserInfoPage::SelectRadioType(RadioType type) {
  CheckRadio(kIdHandheldRadio, kIdConventionalRadio, RadioButtonOf(type));
}

RadioType UserInfoPage::CheckedRadioType() const {
  // The order of kRadioButtons decides when more than one is checked; none checked gives handheld.
  for (const auto& [id, type] : kRadioButtons) {
    if (IsChecked(id)) return type;
  }
  return RadioType::kHandheld;
}

// Leading digits only: "12ab" reads 12, "-1" and "" read 0, and over-long input saturates at
// UINT32_MAX.
std::uint32_t UserInfoPage::EditNumber(int editId) const { return user_info::LeadingNumber(GetText(editId)); }

}  // namespace trainradio
