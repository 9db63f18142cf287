// Which of the user page's parts someone gave, and the question before a
// write that would send one nobody gave.

#include <algorithm>
#include <iterator>

#include "terminal/user_info_page.h"

namespace trainradio {

namespace {

constexpr int kIdentityIds[] = {kIdOwnerNameEdit, kIdOwnerInfoEdit, kIdAuthenticationCheck};
constexpr int kDispatchIds[] = {kIdDispatchNumberEdit, kIdDispatchNumberSpin, kIdStaffNumberEdit, kIdStaffNumberSpin,
                                kIdHandheldRadio,      kIdLocomotiveRadio,    kIdSectionChiefRadio,
                                kIdConventionalRadio};
constexpr int kTimeIds[] = {kIdLongPressEdit, kIdCombinationEdit, kIdTestIntervalEdit};

// The part a control's value belongs to; nullopt for the channel, the
// identity code (formed from the dispatch numbers) and the buttons.
std::optional<TerminalPart> PartOfControl(int id) {
  const auto in = [id](const auto& ids) { return std::ranges::find(ids, id) != std::end(ids); };
  if (in(kIdentityIds)) return TerminalPart::kIdentity;
  if (in(kDispatchIds)) return TerminalPart::kDispatch;
  if (in(kTimeIds) || (id >= KeyBoxId(0) && id <= TestBoxId(user_info::kKeyCount - 1))) return TerminalPart::kKeys;
  return std::nullopt;
}

// How many of `count` boxes are checked: "全部勾选", "全部不勾选" or "3 个勾选".
std::string CountValue(std::size_t checked, std::size_t count) {
  if (checked == 0) return "全部不勾选";
  if (checked == count) return "全部勾选";
  return std::to_string(checked) + " 个勾选";
}

}  // namespace

void UserInfoPage::OnUserInput(int id) {
  const std::optional<TerminalPart> part = PartOfControl(id);
  if (!part) return;
  // Dispatch parameters edited belong to the channel shown at the time.
  const bool perChannel = *part == TerminalPart::kDispatch;
  given_.Give(*part, PartSource::kEdited,
              perChannel ? std::optional<int>(static_cast<int>(EditNumber(kIdChannelEdit))) : std::nullopt);
}

void UserInfoPage::FileLoaded() {
  given_.Give(TerminalPart::kIdentity, PartSource::kFile);
  // The file names no channel: its values go to whichever the technician picks.
  given_.Give(TerminalPart::kDispatch, PartSource::kFile);
}

bool UserInfoPage::MaySend(TerminalPart part, std::optional<int> channel) {
  if (given_.IsGiven(part, channel)) return true;
  switch (part) {
    case TerminalPart::kIdentity:
      return MaySendUngiven(*this, {{"身份信息", IdentityValue()}});
    case TerminalPart::kDispatch:
      return MaySendUngiven(*this, {{"信道" + std::to_string(channel.value_or(0)) + " 列调参数", DispatchValue()}});
    default:
      return MaySendUngiven(*this, {{"按键设置", KeysValue()}});
  }
}

std::string UserInfoPage::IdentityValue() const {
  const std::string code = GetText(kIdIdentityCodeEdit);
  return "身份码 " + (code.empty() ? std::string("空") : code) + "，机主姓名 " + ShortForm(GetText(kIdOwnerNameEdit)) +
         "，机主身份信息 " + ShortForm(GetText(kIdOwnerInfoEdit)) + "，鉴权" +
         (IsChecked(kIdAuthenticationCheck) ? "使能" : "不使能");
}

std::string UserInfoPage::DispatchValue() const {
  const int typeButton = CheckedRadio(kIdHandheldRadio, kIdConventionalRadio);
  return "调号 " + GetText(kIdDispatchNumberEdit) + "，编号 " + GetText(kIdStaffNumberEdit) + "，" +
         (typeButton != 0 ? GetText(typeButton) : std::string("手持台"));
}

std::string UserInfoPage::KeysValue() const {
  std::size_t keys = 0;
  std::size_t tests = 0;
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    keys += IsChecked(KeyBoxId(k)) ? 1 : 0;
    tests += IsChecked(TestBoxId(k)) ? 1 : 0;
  }
  std::string text = "按键" + CountValue(keys, user_info::kKeyCount);
  if (keys == 0) text += "（所有按键停用）";
  return text + "，测机" + CountValue(tests, user_info::kKeyCount) + "，时限 " + GetText(kIdLongPressEdit) + "/" +
         GetText(kIdCombinationEdit) + "/" + GetText(kIdTestIntervalEdit) + " 毫秒";
}

}  // namespace trainradio
