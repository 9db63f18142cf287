#pragma once
// The user-information page of the terminal settings, tab 1 of the container:
// identity, train-dispatch parameters and key settings of the radio, and the
// user keys of the parameter file.

#include <array>
#include <cstdint>
#include <string>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "terminal/terminal_frame_router.h"
#include "terminal/user_info_codec.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kUserInfoPageId = 185;

// Personal information.
inline constexpr int kIdIdentityCodeEdit = 1007;
inline constexpr int kIdOwnerNameEdit = 1056;
inline constexpr int kIdOwnerInfoEdit = 1171;
inline constexpr int kIdAuthenticationCheck = 1214;
inline constexpr int kIdUserReadButton = 2090;
inline constexpr int kIdUserWriteButton = 2091;

// Train-dispatch parameters.
inline constexpr int kIdChannelEdit = 1525;
inline constexpr int kIdChannelSpin = 1526;
inline constexpr int kIdDispatchNumberEdit = 1416;
inline constexpr int kIdDispatchNumberSpin = 1417;
inline constexpr int kIdStaffNumberEdit = 1418;
inline constexpr int kIdStaffNumberSpin = 1419;
inline constexpr int kIdHandheldRadio = 1421;
inline constexpr int kIdLocomotiveRadio = 1425;
inline constexpr int kIdSectionChiefRadio = 1422;
inline constexpr int kIdConventionalRadio = 1426;
inline constexpr int kIdReadDispatchButton = 1423;
inline constexpr int kIdWriteDispatchButton = 1424;

// Key settings.
inline constexpr int kIdKeyGroup = 1632;
inline constexpr int kIdLongPressLabel = 1633;
inline constexpr int kIdCombinationLabel = 1634;
inline constexpr int kIdTestIntervalLabel = 1635;
inline constexpr int kIdLongPressEdit = 1527;
inline constexpr int kIdCombinationEdit = 1528;
inline constexpr int kIdTestIntervalEdit = 1529;
inline constexpr int kIdReadKeysButton = 2094;
inline constexpr int kIdWriteKeysButton = 2095;
inline constexpr int kIdFirstKeyBox = 1215;  // key k: "按键" box 1215 + 2k, "测机" box 1216 + 2k
inline constexpr std::array<int, 3> kIdKeyNameHeads = {1636, 1647, 1657};
inline constexpr std::array<int, 3> kIdKeyBoxHeads = {1637, 1648, 1658};
inline constexpr std::array<int, 3> kIdTestBoxHeads = {1638, 1649, 1659};
// Key-name labels in key order 0..20.
inline constexpr std::array<int, user_info::kKeyCount> kIdKeyNameLabels = {
    1639, 1640, 1641, 1642, 1643, 1644, 1645, 1646,  // column 1
    1650, 1651, 1652, 1653, 1654, 1655, 1656,        // column 2
    1660, 1661, 1662, 1663, 1664, 1665};             // column 3

inline constexpr int KeyBoxId(std::size_t key) { return kIdFirstKeyBox + 2 * static_cast<int>(key); }
inline constexpr int TestBoxId(std::size_t key) { return KeyBoxId(key) + 1; }

// Refusals of the page's checks.
inline constexpr const char* kDispatchNumberRangeText = "调号设置不正确,请设置为1-255!";
inline constexpr const char* kStaffNumberRangeText = "人员编号设置不正确,请设置为1-15!";
inline constexpr const char* kLongPressRangeText = "长按键时限输入不正确,请设置为800~3000!";
inline constexpr const char* kCombinationRangeText = "组合键时限输入不正确,请设置为300~600!";
inline constexpr const char* kTestIntervalRangeText = "测机间隔输入不正确,请设置为2000~10000!";
inline constexpr const char* kOwnerNameTooLongText = "机主姓名设置错误,请设为0-19位!";
inline constexpr const char* kOwnerInfoTooLongText = "机主身份信息设置错误,请设为0-63位!";

// "信道号设置不正确,请设置为1-<maximum>!".
std::string ChannelRangeText(int maximum);

ui::DialogTemplate UserInfoPageTemplate();

enum class UserChainDirection { kRead = 0, kWrite = 1 };

class UserInfoPage : public ui::Window, public TerminalResponseDecoder {
 public:
  explicit UserInfoPage(ProgramState& state);

  // Response decoder: a checked frame handed over by the container (or taken
  // from a frame message while the page itself is the notify window).
  // Unknown codes change nothing.
  void DecodeResponse(const CheckedFrame& frame) override;

  UserChainDirection chainDirection() const { return chainDirection_; }
  const std::array<std::uint8_t, user_info::kStoredCommonSize>& storedCommonResponse() const {
    return storedCommon_;
  }

 protected:
  void OnInitDialog() override;
  // A page never closes itself: Enter and Escape are ignored.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  // Buttons.
  void OnReadData();
  void OnWriteData();
  void OnReadDispatch();
  void OnWriteDispatch();
  void OnReadKeys();
  void OnWriteKeys();
  void OnRadioType();

  // Responses.
  void OnVersion(const CheckedFrame& frame);
  void OnCommonParameters(const CheckedFrame& frame);
  void OnCommonWritten();
  void OnIdentity(const CheckedFrame& frame);
  void OnDispatch(const CheckedFrame& frame);
  void OnKeys(const CheckedFrame& frame);

  // The file message after the basic page: wParam 1 saves, 0 loads; the path
  // travels as a std::string in the payload.
  std::int64_t OnParameterFile(const ui::Message& message);
  void SaveFile(const std::string& path);
  void LoadFile(const std::string& path);

  void FormIdentityCode();
  // Steps an edit by the spin's delta, wrapping into 1..maximum.
  void StepWithWrap(int editId, int delta, std::int64_t maximum);
  void EnableKeySettings(bool enabled);
  void SelectRadioType(user_info::RadioType type);
  user_info::RadioType CheckedRadioType() const;
  // Channel of the edit when it lies in the range of the checked type; else
  // shows the range message and returns 0.
  int CheckedChannel();
  // Number of an edit when it lies in [low, high]; else shows `refusal`.
  bool CheckRange(int editId, std::uint32_t low, std::uint32_t high, const char* refusal,
                  std::uint32_t& value);
  void Refuse(const std::string& text, unsigned flags);
  std::uint32_t EditNumber(int editId) const;

  ProgramState& state_;
  CommandExchange exchange_;
  UserChainDirection chainDirection_ = UserChainDirection::kRead;
  std::array<std::uint8_t, user_info::kStoredCommonSize> storedCommon_{};
};

}  // namespace trainradio
