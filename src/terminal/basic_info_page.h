#pragma once
// Basic information of a single-channel radio: common parameters, the sixteen
// channels of one channel group, the manual power; read and written in chains
// of requests, kept in the terminal-settings parameter file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "terminal/terminal_frame_router.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kBasicInfoPageId = 183;
inline constexpr int kChannelRows = 16;

// Controls of the page.
inline constexpr int kIdVoiceOn = 1174;
inline constexpr int kIdVoiceOff = 1175;
inline constexpr int kIdPowerLow = 1124;
inline constexpr int kIdPowerHigh = 1127;
inline constexpr int kIdPowerManual = 1129;
inline constexpr int kIdToneOnPowerOn = 1186;
inline constexpr int kIdToneOnPttRelease = 1185;
inline constexpr int kIdToneOnChannelSwitch = 1184;
inline constexpr int kIdParity = 1393;
inline constexpr int kIdSerialRate = 1394;
inline constexpr int kIdDataBits = 1400;
inline constexpr int kIdStopBits = 1401;
inline constexpr int kIdAirSpeed = 1399;
inline constexpr int kIdPttLimit = 1180;
inline constexpr int kIdPttLimitSpin = 1181;
inline constexpr int kIdSleepDelay = 1182;
inline constexpr int kIdSleepDelaySpin = 1183;
inline constexpr int kIdManualPower = 1664;
inline constexpr int kIdChannelGroup = 1165;
inline constexpr int kIdChannelGroupSpin = 1166;
inline constexpr int kIdSingleFrequency = 1211;
inline constexpr int kIdReadButton = 2090;
inline constexpr int kIdWriteButton = 2091;

// One channel row: number label, transmit and receive edits, digital box.
struct ChannelRowIds {
  int label;
  int send;
  int receive;
  int digital;
};
inline constexpr std::array<ChannelRowIds, kChannelRows> kChannelRowIds{{
    {1616, 1187, 1188, 1257}, {1617, 1189, 1190, 1265}, {1618, 1191, 1192, 1273},
    {1619, 1193, 1194, 1281}, {1620, 1195, 1196, 1289}, {1621, 1197, 1198, 1297},
    {1622, 1199, 1200, 1313}, {1623, 1201, 1202, 1321}, {1624, 1203, 1204, 1329},
    {1625, 1205, 1206, 1337}, {1626, 1207, 1208, 1345}, {1627, 1209, 1210, 1353},
    {1628, 2219, 2220, 1361}, {1629, 2221, 1222, 1369}, {1630, 1223, 1224, 1377},
    {1631, 1225, 1226, 1385},
}};

inline constexpr int kResponseTimer = kResponseTimerId;  // 2000 ms, the command exchange's
inline constexpr int kButtonLockTimer = 2;
inline constexpr int kReadLockMs = 1500;
inline constexpr int kWriteLockMs = 3000;
inline constexpr int kPauseBeforeFrequenciesMs = 100;
inline constexpr int kFrequencyTextLimit = 7;

inline constexpr const char* kGroupErrorText = "信道组号设置错误,请设为1-8!";
inline constexpr const char* kFrequencyErrorSuffix = "信道频率设置不正确!";
inline constexpr const char* kConfirmWriteText = "确认写录数据?";
inline constexpr const char* kQuestionCaption = "提问";

ui::DialogTemplate BasicInfoPageTemplate();

// The page's variables, exchanged with their controls by Collect and Show.
struct BasicInfoVariables {
  int channelGroup = 1;
  int voiceChoice = 0;  // 0 on, 1 off; anything else: no button checked
  int powerChoice = 0;  // 0 low, 1 high, 2 manual
  int pttLimit = 60;
  int sleepDelay = 0;
  std::array<std::string, kChannelRows> sendFrequency;
  std::array<std::string, kChannelRows> receiveFrequency;

  BasicInfoVariables() {
    sendFrequency.fill("0");
    receiveFrequency.fill("0");
  }
};

enum class BasicChainDirection { kRead, kWrite };

class BasicInfoPage : public ui::Window, public TerminalResponseDecoder {
 public:
  explicit BasicInfoPage(ProgramState& state);

  // Where the file message goes after this page has handled it.
  void SetUserPageWindow(ui::WindowHandle window) { userPageWindow_ = window; }

  // Response decoder: handles 0x9A, 0x23, 0x17, 0x1F, 0x7B, 0x21, 0x15, 0x1D
  // and 0x79 and sends the next request of the chain; other codes change nothing.
  void DecodeResponse(const CheckedFrame& frame) override;

  // Controls into variables. Stops at the first field refused (with the
  // framework's message) and returns false; the rest keep their values.
  bool Collect();
  // Variables into controls.
  void ShowVariables();

  BasicInfoVariables& variables() { return vars_; }
  const BasicInfoVariables& variables() const { return vars_; }
  BasicChainDirection chainDirection() const { return direction_; }
  bool rememberedAuthenticationBit() const { return rememberedBit7_; }

 protected:
  void OnInitDialog() override;
  // A page never closes itself: Enter and Escape are ignored.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void OnReadButton();
  void OnWriteButton();
  void OnSpinChannelGroup(ui::NotifyArgs& args);
  void OnChannelGroupChanged();
  std::int64_t OnParameterFile(const ui::Message& message);
  void LockButtons(int milliseconds);
  void ResetForRead();
  void RenumberRows(int group);

  // Requests.
  void SendVersionRead();
  void SendCommonRead();
  void SendCommonWrite();
  void SendFrequencyRead();
  void SendFrequencyWrite();
  void SendFunctionRead();
  void SendFunctionWrite();
  void SendManualPowerRead();
  void SendManualPowerWrite();
  // Collects and refuses a channel group outside 1 to 8 with a message.
  bool ChannelGroupValid();

  // Responses.
  void DecodeVersion(const CheckedFrame& frame);
  void DecodeCommonParameters(const CheckedFrame& frame);
  void DecodeChannelGroup(const CheckedFrame& frame);
  void DecodeFrequencies(const CheckedFrame& frame);
  void DecodeFunctions(const CheckedFrame& frame);

  ProgramState& state_;
  CommandExchange exchange_;
  BasicInfoVariables vars_;
  BasicChainDirection direction_ = BasicChainDirection::kRead;
  bool rememberedBit7_ = false;
  ui::WindowHandle userPageWindow_ = ui::kNoWindow;
};

}  // namespace trainradio
