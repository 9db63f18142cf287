#include "terminal/basic_info_page.h"

#include "exchange/version_text.h"

#include <algorithm>
#include <any>

#include "core/frequency.h"
#include "core/gbk.h"
#include "terminal/basic_info_file.h"
#include "terminal/basic_info_layout.h"
#include "ui/data_exchange.h"

namespace trainradio {

namespace bi = basic_info;

namespace {

constexpr int kVoiceButtons[] = {kIdVoiceOn, kIdVoiceOff};
constexpr int kPowerButtons[] = {kIdPowerLow, kIdPowerHigh, kIdPowerManual};
constexpr int kLowestGroup = 1;
constexpr int kHighestGroup = 8;
constexpr int kChannelsPerGroup = 16;
constexpr int kSpinGroupMax = 10;
constexpr int kSecondsMax = 255;

constexpr const char* kReadText = "数据读取成功";
constexpr const char* kSetText = "数据设置成功";

// The index of the checked button of a radio group, -1 for none; show checks
// the button of the index and unchecks the others.
template <std::size_t N>
void ExchangeRadio(ui::Window& w, const int (&ids)[N], int& choice, ui::Exchange direction) {
  if (direction == ui::Exchange::kCollect) {
    choice = -1;
    for (std::size_t i = 0; i < N; ++i) {
      if (w.IsChecked(ids[i])) {
        choice = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  for (std::size_t i = 0; i < N; ++i) w.SetCheck(ids[i], static_cast<int>(i) == choice);
}

}  // namespace

BasicInfoPage::BasicInfoPage(ProgramState& state)
    : ui::Window(state.host, BasicInfoPageTemplate()), state_(state), exchange_(*this, state) {
  OnCommand(kIdReadButton, [this] { OnReadButton(); });
  OnCommand(kIdWriteButton, [this] { OnWriteButton(); });
  OnTimer(kResponseTimer, [this] { exchange_.ReportTimeout(); });
  OnTimer(kButtonLockTimer, [this] {
    Enable(kIdReadButton, true);
    Enable(kIdWriteButton, true);
    KillTimer(kButtonLockTimer);
  });
  OnNotify(kIdChannelGroupSpin, ui::Notify::kSpinDelta, [this](ui::NotifyArgs& a) { OnSpinChannelGroup(a); });
  OnNotify(kIdChannelGroup, ui::Notify::kEditChange, [this](ui::NotifyArgs&) { OnChannelGroupChanged(); });
  // These spins take their buddy's number before they step, as the platform's do.
  for (const auto& [spin, edit] : {std::pair{kIdPttLimitSpin, kIdPttLimit}, std::pair{kIdSleepDelaySpin, kIdSleepDelay}}) {
    OnNotify(spin, ui::Notify::kSpinDelta, [this, spin = spin, edit = edit](ui::NotifyArgs&) {
      SetPos(spin, GetInt(edit));
    });
  }
  OnMessage(ui::kWmParameterFile, [this](const ui::Message& m) { return OnParameterFile(m); });
}

void BasicInfoPage::OnInitDialog() {
  ShowVariables();
  SetRange(kIdChannelGroupSpin, kLowestGroup, kSpinGroupMax);
  SetRange(kIdPttLimitSpin, 0, kSecondsMax);
  SetRange(kIdSleepDelaySpin, 0, kSecondsMax);
  SetRange(kIdManualPower, 0, bi::kManualPowerMax);
  SetPos(kIdManualPower, 0);
  for (const auto& table : bi::kCodeTables) SetCurSel(table.controlId, table.startIndex);
  SetCheck(kIdToneOnPttRelease, true);
  SetCheck(kIdToneOnChannelSwitch, true);
  SetCheck(kIdToneOnPowerOn, true);
  for (const auto& row : kChannelRowIds) SetCheck(row.digital, true);
  SetCheck(kIdSingleFrequency, false);
}

bool BasicInfoPage::Collect() {
  const auto c = ui::Exchange::kCollect;
  if (!ui::ExchangeInt(*this, kIdChannelGroup, vars_.channelGroup, c)) return false;
  ExchangeRadio(*this, kVoiceButtons, vars_.voiceChoice, c);
  ExchangeRadio(*this, kPowerButtons, vars_.powerChoice, c);
  if (!ui::ExchangeInt(*this, kIdPttLimit, vars_.pttLimit, c)) return false;
  if (!ui::ExchangeInt(*this, kIdSleepDelay, vars_.sleepDelay, c)) return false;
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    if (!ui::ExchangeText(*this, kChannelRowIds[r].send, vars_.sendFrequency[r], kFrequencyTextLimit, c)) {
      return false;
    }
    if (!ui::ExchangeText(*this, kChannelRowIds[r].receive, vars_.receiveFrequency[r], kFrequencyTextLimit,
                          c)) {
      return false;
    }
  }
  return true;
}

void BasicInfoPage::ShowVariables() {
  const auto s = ui::Exchange::kShow;
  ui::ExchangeInt(*this, kIdChannelGroup, vars_.channelGroup, s);
  ExchangeRadio(*this, kVoiceButtons, vars_.voiceChoice, s);
  ExchangeRadio(*this, kPowerButtons, vars_.powerChoice, s);
  ui::ExchangeInt(*this, kIdPttLimit, vars_.pttLimit, s);
  ui::ExchangeInt(*this, kIdSleepDelay, vars_.sleepDelay, s);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    ui::ExchangeText(*this, kChannelRowIds[r].send, vars_.sendFrequency[r], kFrequencyTextLimit, s);
    ui::ExchangeText(*this, kChannelRowIds[r].receive, vars_.receiveFrequency[r], kFrequencyTextLimit, s);
  }
}

void BasicInfoPage::RenumberRows(int group) {
  if (group < kLowestGroup || group > kHighestGroup) return;
  for (int r = 0; r < kChannelRows; ++r) {
    SetText(kChannelRowIds[static_cast<std::size_t>(r)].label,
            std::to_string(kChannelsPerGroup * (group - 1) + r + 1));
  }
}

void BasicInfoPage::OnChannelGroupChanged() { RenumberRows(GetInt(kIdChannelGroup)); }

void BasicInfoPage::OnSpinChannelGroup(ui::NotifyArgs& args) {
  int group = GetInt(kIdChannelGroup) + args.delta;
  if (group > kHighestGroup) group = kLowestGroup;
  if (group < kLowestGroup) group = kHighestGroup;
  SetText(kIdChannelGroup, std::to_string(group));
}

void BasicInfoPage::LockButtons(int milliseconds) {
  SetTimer(kButtonLockTimer, milliseconds);
  Enable(kIdReadButton, false);
  Enable(kIdWriteButton, false);
}

void BasicInfoPage::ResetForRead() {
  Collect();
  vars_.voiceChoice = 0;
  vars_.powerChoice = 0;
  vars_.pttLimit = 60;
  vars_.sleepDelay = 0;
  vars_.sendFrequency.fill("0");
  vars_.receiveFrequency.fill("0");
  for (const auto& row : kChannelRowIds) SetCheck(row.digital, false);
  ShowVariables();
  SetCheck(kIdToneOnPttRelease, false);
  SetCheck(kIdToneOnChannelSwitch, false);
  SetCheck(kIdToneOnPowerOn, false);
  for (const auto& table : bi::kCodeTables) SetCurSel(table.controlId, table.startIndex);
  SetCheck(kIdSingleFrequency, false);
}

void BasicInfoPage::OnReadButton() {
  state_.ActiveTerminalPage = TerminalPage::kBasic;
  LockButtons(kReadLockMs);
  direction_ = BasicChainDirection::kRead;
  ResetForRead();
  SendVersionRead();
}

void BasicInfoPage::OnWriteButton() {
  if (MessageBox(kConfirmWriteText, kQuestionCaption, ui::mb::kOkCancel | ui::mb::kIconQuestion) != ui::kIdOk) {
    return;
  }
  state_.ActiveTerminalPage = TerminalPage::kBasic;
  LockButtons(kWriteLockMs);
  direction_ = BasicChainDirection::kWrite;
  SendCommonRead();
}

// --- requests ----------------------------------------------------------------

namespace {

// Payload of a request whose last byte before the check is at `end` - 1.
Bytes Payload(std::size_t end) { return Bytes(end - frame::kOffsetPayload, 0); }

// Byte `offset` of the frame inside a payload that starts at byte 4.
std::uint8_t* At(Bytes& payload, std::size_t offset) {
  return payload.data() + (offset - frame::kOffsetPayload);
}

}  // namespace

bool BasicInfoPage::ChannelGroupValid() {
  Collect();
  if (vars_.channelGroup >= kLowestGroup && vars_.channelGroup <= kHighestGroup) return true;
  MessageBox(kGroupErrorText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
  return false;
}

void BasicInfoPage::SendVersionRead() {
  const Bytes payload{0x00, 0x01};
  exchange_.Send(bi::kReadVersion, payload);
}

void BasicInfoPage::SendCommonRead() { exchange_.Send(bi::kReadCommon); }

void BasicInfoPage::SendCommonWrite() {
  Collect();
  Bytes p = Payload(bi::kCommonBlockEnd);
  *At(p, bi::kOffsetBlockFixed0) = 0x00;
  *At(p, bi::kOffsetBlockFixed1) = 0x01;
  *At(p, bi::kOffsetPttLimit) = static_cast<std::uint8_t>(vars_.pttLimit);
  *At(p, bi::kOffsetSleepDelay) = static_cast<std::uint8_t>(vars_.sleepDelay);
  std::uint8_t flags = bi::kFlagAlwaysSet;
  if (IsChecked(kIdVoiceOn)) flags |= bi::kFlagVoiceCompanding;
  if (IsChecked(kIdToneOnPttRelease)) flags |= bi::kFlagToneOnPttRelease;
  if (IsChecked(kIdToneOnChannelSwitch)) flags |= bi::kFlagToneOnChannelSwitch;
  if (IsChecked(kIdToneOnPowerOn)) flags |= bi::kFlagToneOnPowerOn;
  if (IsChecked(kIdSingleFrequency)) flags |= bi::kFlagSingleFrequency;
  if (rememberedBit7_) flags |= bi::kFlagAuthentication;
  *At(p, bi::kOffsetFlags) = flags;
  std::uint8_t power = bi::kPowerManualCode;
  if (IsChecked(kIdPowerLow)) power = bi::kPowerLowCode;
  else if (IsChecked(kIdPowerHigh)) power = bi::kPowerHighCode;
  *At(p, bi::kOffsetTransmitPower) = power;
  for (const auto& table : bi::kCodeTables) {
    const int sel = CurSel(table.controlId);
    const bool selected = sel >= 0 && static_cast<std::size_t>(sel) < table.count;
    *At(p, table.offset) = selected ? table.codes[static_cast<std::size_t>(sel)] : 0x00;
  }
  exchange_.Send(bi::kWriteCommon, p);
}

void BasicInfoPage::SendFrequencyRead() {
  if (!ChannelGroupValid()) return;
  Bytes p = Payload(bi::kOffsetGroup + 1);
  *At(p, bi::kOffsetGroup) = static_cast<std::uint8_t>(vars_.channelGroup);
  exchange_.Send(bi::kReadFrequencies, p);
}

void BasicInfoPage::SendFunctionRead() {
  if (!ChannelGroupValid()) return;
  Bytes p = Payload(bi::kOffsetGroup + 1);
  *At(p, bi::kOffsetGroup) = static_cast<std::uint8_t>(vars_.channelGroup);
  exchange_.Send(bi::kReadFunctions, p);
}

void BasicInfoPage::SendFrequencyWrite() {
  if (!ChannelGroupValid()) return;
  // Transmit texts of all rows first, then the receive texts.
  for (const auto* texts : {&vars_.sendFrequency, &vars_.receiveFrequency}) {
    for (std::size_t r = 0; r < kChannelRows; ++r) {
      if (!FrequencyOnStep((*texts)[r])) {
        MessageBox(std::to_string(r + 1) + kFrequencyErrorSuffix, kNoticeCaption,
                   ui::mb::kOk | ui::mb::kIconInformation);
        return;
      }
    }
  }
  Bytes p = Payload(bi::kFrequencyRequestEnd);
  *At(p, bi::kOffsetGroup) = static_cast<std::uint8_t>(vars_.channelGroup);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    PutFrequencyCode(FrequencyCode(vars_.sendFrequency[r]), At(p, bi::SendFrequencyOffset(r)));
    PutFrequencyCode(FrequencyCode(vars_.receiveFrequency[r]), At(p, bi::ReceiveFrequencyOffset(r)));
  }
  exchange_.Send(bi::kWriteFrequencies, p);
}

void BasicInfoPage::SendFunctionWrite() {
  Collect();
  Bytes p = Payload(bi::kFunctionRequestEnd);
  *At(p, bi::kOffsetGroup) = static_cast<std::uint8_t>(vars_.channelGroup);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    *At(p, bi::FunctionOffset(r)) = IsChecked(kChannelRowIds[r].digital) ? bi::kFunctionDigital : 0x00;
  }
  exchange_.Send(bi::kWriteFunctions, p);
}

void BasicInfoPage::SendManualPowerRead() {
  const Bytes payload{0x00, 0x00};
  exchange_.Send(bi::kReadManualPower, payload);
}

void BasicInfoPage::SendManualPowerWrite() {
  Bytes p = Payload(bi::kManualPowerRequestEnd);
  const int pos = std::clamp(GetPos(kIdManualPower), 0, bi::kManualPowerMax);
  *At(p, bi::kOffsetManualPower) = static_cast<std::uint8_t>(bi::kManualPowerMax - pos);
  exchange_.Send(bi::kWriteManualPower, p);
}

// --- responses ---------------------------------------------------------------

void BasicInfoPage::DecodeResponse(const CheckedFrame& frame) {
  switch (frame.code()) {
    case bi::kVersionResponse:
      DecodeVersion(frame);
      exchange_.ReportSuccess(frame.code(), "读取版本信息成功!", std::string(kReadText));
      SendCommonRead();
      break;
    case bi::kCommonResponse:
      if (direction_ == BasicChainDirection::kWrite) {
        direction_ = BasicChainDirection::kRead;
        rememberedBit7_ = (bi::GetByte(frame.ComRece.data(), bi::kOffsetFlags) & bi::kFlagAuthentication) != 0;
        exchange_.ReportSuccess(frame.code(), "公共参数读取成功!", std::nullopt);
        SendCommonWrite();
      } else {
        DecodeCommonParameters(frame);
        exchange_.ReportSuccess(frame.code(), "公共参数读取成功!", std::string(kReadText));
        state_.host.Sleep(kPauseBeforeFrequenciesMs);
        SendFrequencyRead();
      }
      break;
    case bi::kFrequenciesResponse:
      DecodeFrequencies(frame);
      exchange_.ReportSuccess(frame.code(), "信道频率读取成功!", std::string(kReadText));
      SendFunctionRead();
      break;
    case bi::kFunctionsResponse:
      DecodeFunctions(frame);
      exchange_.ReportSuccess(frame.code(), "信道功能读取成功!", std::string(kReadText));
      SendManualPowerRead();
      break;
    case bi::kManualPowerResponse:
      SetPos(kIdManualPower, bi::kManualPowerMax - bi::GetByte(frame.ComRece.data(), bi::kOffsetManualPower));
      exchange_.ReportSuccess(frame.code(), "人工功率读取成功!", std::string(kReadText));
      break;
    case bi::kCommonWritten:
      exchange_.ReportSuccess(frame.code(), "公共参数设置成功!", std::string(kSetText));
      SendFrequencyWrite();
      break;
    case bi::kFrequenciesWritten:
      exchange_.ReportSuccess(frame.code(), "信道频率设置成功!", std::string(kSetText));
      SendFunctionWrite();
      break;
    case bi::kFunctionsWritten:
      exchange_.ReportSuccess(frame.code(), "信道功能设置成功!", std::string(kSetText));
      SendManualPowerWrite();
      break;
    case bi::kManualPowerWritten:
      exchange_.ReportSuccess(frame.code(), "人工功率设置成功!", std::string(kSetText));
      break;
    default:
      break;
  }
}

void BasicInfoPage::DecodeVersion(const CheckedFrame& frame) {
  state_.SetStatusText(kStatusVersion, VersionText(ByteView(frame.ComRece.data(), frame.ComRece.size())));
}

void BasicInfoPage::DecodeCommonParameters(const CheckedFrame& frame) {
  const std::uint8_t* f = frame.ComRece.data();
  vars_.pttLimit = bi::GetByte(f, bi::kOffsetPttLimit);
  vars_.sleepDelay = bi::GetByte(f, bi::kOffsetSleepDelay);
  const std::uint8_t flags = bi::GetByte(f, bi::kOffsetFlags);
  vars_.voiceChoice = (flags & bi::kFlagVoiceCompanding) != 0 ? 0 : 1;
  SetCheck(kIdToneOnPttRelease, (flags & bi::kFlagToneOnPttRelease) != 0);
  SetCheck(kIdToneOnChannelSwitch, (flags & bi::kFlagToneOnChannelSwitch) != 0);
  SetCheck(kIdToneOnPowerOn, (flags & bi::kFlagToneOnPowerOn) != 0);
  // A clear bit leaves the box alone: the read chain unchecked it at its start.
  if ((flags & bi::kFlagSingleFrequency) != 0) SetCheck(kIdSingleFrequency, true);
  const std::uint8_t power = bi::GetByte(f, bi::kOffsetTransmitPower);
  vars_.powerChoice = power == bi::kPowerLowCode ? 0 : power == bi::kPowerHighCode ? 1 : 2;
  for (const auto& table : bi::kCodeTables) {
    const int item = bi::ItemForCode(table, bi::GetByte(f, table.offset));
    if (item >= 0) SetCurSel(table.controlId, item);
  }
  ShowVariables();
}

void BasicInfoPage::DecodeChannelGroup(const CheckedFrame& frame) {
  Collect();
  vars_.channelGroup = bi::GetByte(frame.ComRece.data(), bi::kOffsetGroup);
  // Setting the text renumbers the row labels.
  ui::ExchangeInt(*this, kIdChannelGroup, vars_.channelGroup, ui::Exchange::kShow);
}

void BasicInfoPage::DecodeFrequencies(const CheckedFrame& frame) {
  DecodeChannelGroup(frame);
  const std::uint8_t* f = frame.ComRece.data();
  auto text = [f](std::size_t offset) {
    std::uint32_t code = GetFrequencyCode(f + offset);
    if (code == bi::kUnprogrammedFrequency) code = 0;
    return FrequencyText(code);
  };
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    SetText(kChannelRowIds[r].send, text(bi::SendFrequencyOffset(r)));
    SetText(kChannelRowIds[r].receive, text(bi::ReceiveFrequencyOffset(r)));
  }
}

void BasicInfoPage::DecodeFunctions(const CheckedFrame& frame) {
  DecodeChannelGroup(frame);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    const std::uint8_t function = bi::GetByte(frame.ComRece.data(), bi::FunctionOffset(r));
    SetCheck(kChannelRowIds[r].digital, (function & bi::kFunctionDigital) != 0);
  }
}

// --- parameter file ----------------------------------------------------------

std::int64_t BasicInfoPage::OnParameterFile(const ui::Message& message) {
  const auto* path = std::any_cast<std::string>(&message.payload);
  if (path == nullptr) return 0;
  const bool save = message.wParam == 1;
  Collect();
  IniProfile file(*path);
  const ProfileResult result = save ? SaveBasicInfo(*this, file) : LoadBasicInfo(*this, file);
  if (!result.ok()) {
    // The user page would confirm a file that is not there: stop the message here.
    MessageBox(std::string(save ? kFileSaveFailedText : kFileOpenFailedText) + "\n" + result.message,
               kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
    return 0;
  }
  if (!save) ShowVariables();
  state_.host.Post(userPageWindow_, message);
  return 0;
}

}  // namespace trainradio
