#include "protest/protest_page.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/frequency.h"
#include "core/gbk.h"
#include "protest/machine_types.h"
#include "protest/protest_parameter_file.h"
#include "protest/serial_number_file.h"

namespace trainradio::protest {

namespace {

constexpr int kParameterMax = 255;
constexpr int kTestSwitchPauseMs = 500;
constexpr int kSpinPauseMs = 100;
constexpr int kYearDigits = 2;
constexpr int kBatchDigits = 1;

constexpr const char* kFileFilter = "配置文件(*.ini)|*.ini||";
constexpr const char* kFileExtension = "ini";
constexpr const char* kProposedFileName = "ProTest";

constexpr unsigned kNoticeFlags = ui::mb::kOk | ui::mb::kIconInformation;
constexpr unsigned kFailureFlags = ui::mb::kOk | ui::mb::kIconWarning;
constexpr unsigned kQuestionFlags = ui::mb::kOkCancel | ui::mb::kIconQuestion;

// The pair of band edits (transmit, receive) of a point; the test pair for
// none and test.
std::pair<int, int> PairOf(BandPoint point) {
  switch (point) {
    case BandPoint::kLow: return {kIdLowTransmitEdit, kIdLowReceiveEdit};
    case BandPoint::kMid: return {kIdMidTransmitEdit, kIdMidReceiveEdit};
    case BandPoint::kHigh: return {kIdHighTransmitEdit, kIdHighReceiveEdit};
    default: return {kIdTestTransmitEdit, kIdTestReceiveEdit};
  }
}

// Index of a point's transmit frequency in the band (receive is the next one).
std::size_t BandIndexOf(BandPoint point) {
  switch (point) {
    case BandPoint::kMid: return 2;
    case BandPoint::kHigh: return 4;
    default: return 0;
  }
}

int NumberOf(const std::string& text) {
  return static_cast<int>(std::min<std::uint64_t>(LeadingNumber(text), INT_MAX));
}

std::string Format04(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", value);
  return text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

ProTestPage::ProTestPage(ProgramState& state)
    : ui::Window(state.host, ProTestPageTemplate()), state_(state), exchange_(*this, state) {
  CheckRadio(kIdDigital1Radio, kIdAnalogueRadio, kIdDigital1Radio);
  SetPowerButtons(true);

  OnCommand(kIdLowSwitchButton, [this] { SwitchTo(BandPoint::kLow); });
  OnCommand(kIdMidSwitchButton, [this] { SwitchTo(BandPoint::kMid); });
  OnCommand(kIdHighSwitchButton, [this] { SwitchTo(BandPoint::kHigh); });
  OnCommand(kIdTestSwitchButton, [this] { SwitchToTest(); });
  OnCommand(kIdReadBandButton, [this] { ReadBand(); });
  OnCommand(kIdWriteBandButton, [this] { WriteBand(); });
  OnCommand(kIdReadBasicButton, [this] { ReadMachine(); });
  OnCommand(kIdWriteBasicButton, [this] { WriteBasic(); });
  OnCommand(kIdReadReadingsButton, [this] { ReadReadings(); });
  OnCommand(kIdInitMachineButton, [this] { InitialiseMachine(); });
  OnCommand(kIdSetRangeButton, [this] { SetSequenceRange(); });
  OnNotify(kIdMachineTypeList, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { MachineTypeChanged(); });
  for (const int radio : {kIdDigital1Radio, kIdDigital2Radio, kIdAnalogueRadio}) {
    OnCommand(radio, [this] { TransmitModeChanged(); });
  }
  OnCommand(kIdTransmitOnButton, [this] { TransmitTest(true); });
  OnCommand(kIdTransmitOffButton, [this] { TransmitTest(false); });
  OnCommand(kIdLowPowerRadio, [this] { PowerButtonClicked(); });
  OnCommand(kIdHighPowerRadio, [this] { PowerButtonClicked(); });
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    OnNotify(kParameterControls[field].spin, ui::Notify::kSpinDelta,
             [this, field](ui::NotifyArgs& args) { Spin(field, args); });
  }
  OnCommand(kIdFirstBarButton,
            [this] { Confirm("确认设置第一格场强为-116dBm?", code::kSetFieldStrength, kFieldStrengthFirstBar); });
  OnCommand(kIdFifthBarButton,
            [this] { Confirm("确认设置第五格场强为-90dBm?", code::kSetFieldStrength, kFieldStrengthFifthBar); });
  OnCommand(kIdDefaultFieldButton,
            [this] { Confirm("确认设置场强为缺省值?", code::kSetFieldStrength, kFieldStrengthDefault); });
  OnCommand(kIdSquelchButton, [this] { Confirm("确认设置SQ门限?", code::kSetSquelch, kSquelchPresent); });
  OnCommand(kIdSquelchDefaultButton,
            [this] { Confirm("确认设置SQ默认门限?", code::kSetSquelch, kSquelchDefault); });
  OnCommand(kIdReadAllButton, [this] { ReadAll(); });
  OnCommand(kIdWriteAllButton, [this] { WriteAll(); });
  OnCommand(kIdOpenFileButton, [this] { OpenParameterFile(); });
  OnCommand(kIdSaveFileButton, [this] { SaveParameterFile(); });
  OnMessage(ui::kWmFrameReceived, [this](const ui::Message& m) { return FrameReceived(m); });
  OnTimer(kResponseTimerId, [this] { Timeout(); });
}

void ProTestPage::OnInitDialog() {
  TakeControls();
  sets_ = {};
  for (const auto& control : kParameterControls) SetRange(control.spin, 0, kParameterMax);
  SetPowerButtons(true);
  bandPoint_ = BandPoint::kNone;
  running_ = false;
  SetText(kIdMachineTypeLabel, kNoMachineTypeText);
  const std::string year = std::to_string(host().Now().year);
  data_.year = year.size() > 2 ? year.substr(2, 2) : year;
  LoadNumbering();
  ShowData();
  UpdateHighlight();
}

// --- page data -------------------------------------------------------------

void ProTestPage::TakeControls() {
  for (std::size_t i = 0; i < kBandCount; ++i) data_.band[i] = GetText(kBandEditIds[i]);
  data_.testTransmit = GetText(kIdTestTransmitEdit);
  data_.testReceive = GetText(kIdTestReceiveEdit);
  for (std::size_t i = 0; i < kFieldCount; ++i) data_.parameters[i] = GetText(kParameterControls[i].edit);
  data_.year = GetText(kIdYearEdit);
  data_.batch = GetText(kIdBatchEdit);
  data_.sequence = GetText(kIdSequenceEdit);
  data_.rangeStart = GetText(kIdRangeStartEdit);
  data_.rangeEnd = GetText(kIdRangeEndEdit);
  data_.machineCode = GetText(kIdMachineCodeEdit);
  switch (CheckedRadio(kIdDigital1Radio, kIdAnalogueRadio)) {
    case kIdDigital1Radio: data_.transmitMode = TransmitMode::kDigital1; break;
    case kIdDigital2Radio: data_.transmitMode = TransmitMode::kDigital2; break;
    case kIdAnalogueRadio: data_.transmitMode = TransmitMode::kAnalogue; break;
    default: data_.transmitMode = TransmitMode::kNone; break;
  }
}

void ProTestPage::ShowData() {
  for (std::size_t i = 0; i < kBandCount; ++i) SetText(kBandEditIds[i], data_.band[i]);
  SetText(kIdTestTransmitEdit, data_.testTransmit);
  SetText(kIdTestReceiveEdit, data_.testReceive);
  for (std::size_t i = 0; i < kFieldCount; ++i) SetText(kParameterControls[i].edit, data_.parameters[i]);
  SetText(kIdYearEdit, data_.year);
  SetText(kIdBatchEdit, data_.batch);
  SetText(kIdSequenceEdit, data_.sequence);
  SetText(kIdRangeStartEdit, data_.rangeStart);
  SetText(kIdRangeEndEdit, data_.rangeEnd);
  SetText(kIdMachineCodeEdit, data_.machineCode);
  int radio = 0;
  if (data_.transmitMode == TransmitMode::kDigital1) radio = kIdDigital1Radio;
  if (data_.transmitMode == TransmitMode::kDigital2) radio = kIdDigital2Radio;
  if (data_.transmitMode == TransmitMode::kAnalogue) radio = kIdAnalogueRadio;
  CheckRadio(kIdDigital1Radio, kIdAnalogueRadio, radio);
}

std::uint8_t ProTestPage::PowerLevel() const { return IsChecked(kIdLowPowerRadio) ? kPowerLow : kPowerHigh; }

void ProTestPage::SetPowerButtons(bool low) {
  SetCheck(kIdLowPowerRadio, low);
  SetCheck(kIdHighPowerRadio, !low);
}

void ProTestPage::UpdateHighlight() {
  const auto [transmit, receive] = PairOf(bandPoint_);
  for (const int id : {kIdLowTransmitEdit, kIdLowReceiveEdit, kIdMidTransmitEdit, kIdMidReceiveEdit,
                       kIdHighTransmitEdit, kIdHighReceiveEdit, kIdTestTransmitEdit, kIdTestReceiveEdit}) {
    const bool current = id == transmit || id == receive;
    SetTextColor(id, current ? std::optional<std::uint32_t>(kHighlightColor) : std::nullopt);
  }
}

void ProTestPage::Notice(const std::string& text) { MessageBox(text, kNoticeCaption, kNoticeFlags); }

// --- radio requests ---------------------------------------------------------

void ProTestPage::SwitchTo(BandPoint point) {
  bandPoint_ = point;
  UpdateHighlight();
  if (fileMark()) {
    ShowStoredSet();
    return;
  }
  TakeControls();
  const std::size_t index = BandIndexOf(point);
  const std::string& transmit = data_.band[index];
  const std::string& receive = data_.band[index + 1];
  if (!FrequencyOnStep(transmit)) {
    MessageBox("发射频率设置不正确!", kNoticeCaption, ui::mb::kOk);
    return;
  }
  if (!FrequencyOnStep(receive)) {
    MessageBox("接收频率设置不正确!", kNoticeCaption, ui::mb::kOk);
    return;
  }
  exchange_.Send(code::kSwitchBand, SwitchPayload(point, transmit, receive));
}

void ProTestPage::SwitchToTest() {
  TakeControls();
  if (!FrequencyOnStep(data_.testTransmit)) {
    MessageBox("发射频率设置不正确!", kNoticeCaption, ui::mb::kOk);
    return;
  }
  if (!FrequencyOnStep(data_.testReceive)) {
    MessageBox("接收频率设置不正确!", kNoticeCaption, ui::mb::kOk);
    return;
  }
  exchange_.Send(code::kSwitchBand, SwitchPayload(BandPoint::kTest, data_.testTransmit, data_.testReceive));
  bandPoint_ = BandPoint::kTest;
  UpdateHighlight();
  host().Sleep(kTestSwitchPauseMs);
}

void ProTestPage::ReadBand() {
  TakeControls();
  for (auto& text : data_.band) text.clear();
  ShowData();
  exchange_.Send(code::kReadBand, EmptyPayload());
}

void ProTestPage::WriteBand() {
  TakeControls();
  exchange_.Send(code::kWriteBand, WriteBandPayload(data_.band));
}

void ProTestPage::ReadBasic() {
  TakeControls();
  if (!fileMark()) {
    for (auto& text : data_.parameters) text = "0";
    ShowData();
  }
  exchange_.Send(code::kReadBasic, ReadBasicPayload(PowerLevel(), bandPoint_));
}

void ProTestPage::WriteBasic() {
  TakeControls();
  exchange_.Send(code::kWriteBasic, WriteBasicPayload(data_.parameters, PowerLevel(), bandPoint_));
}

void ProTestPage::ReadMachine() {
  TakeControls();
  data_.year.clear();
  data_.batch.clear();
  data_.sequence.clear();
  data_.machineCode.clear();
  ShowData();
  exchange_.Send(code::kReadMachine, EmptyPayload());
}

void ProTestPage::ReadReadings() {
  for (const int id : {kIdFieldStrengthReading, kIdSupplyReading, kIdDataQualityReading, kIdSquelchReading,
                       kIdStandingWaveReading}) {
    SetText(id, "");
  }
  exchange_.Send(code::kReadReadings, EmptyPayload());
}

void ProTestPage::TransmitTest(bool on) {
  lastTransmitOn_ = on;
  TakeControls();
  transmitterOn_ = on;
  exchange_.Send(code::kTransmitTest, TransmitPayload(data_.transmitMode, on));
}

void ProTestPage::TransmitModeChanged() {
  TakeControls();
  exchange_.Send(code::kTransmitTest, TransmitPayload(data_.transmitMode, transmitterOn_));
}

void ProTestPage::Confirm(const char* question, std::uint8_t command, std::uint8_t selector) {
  if (MessageBox(question, kNoticeCaption, kQuestionFlags) != ui::kIdOk) return;
  exchange_.Send(command, SelectorPayload(selector));
}

void ProTestPage::PowerButtonClicked() {
  if (fileMark()) {
    ShowStoredSet();
  } else {
    ReadBasic();
  }
}

void ProTestPage::Spin(std::size_t field, ui::NotifyArgs& args) {
  TakeControls();
  const long long number = static_cast<long long>(NumberOf(data_.parameters[field]));
  long long value = args.delta > 0 ? number + 1 : number - 1;
  if (value < 0) value = kParameterMax;
  if (value > kParameterMax) value = 0;
  data_.parameters[field] = std::to_string(value);
  ShowData();
  WriteBasic();
  host().Sleep(kSpinPauseMs);
  // The edit already holds the new value; keep the up-down's own position in
  // step instead of letting it count from a position the user never saw.
  args.cancel = true;
  SetPos(kParameterControls[field].spin, static_cast<int>(value));
}

void ProTestPage::ShowStoredSet() {
  TakeControls();
  const int index = SetIndex(bandPoint_, PowerLevel());
  if (fileMark() && index >= 0) {
    const ParameterSet& set = sets_[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      data_.parameters[i] = std::to_string(set.slots[kParameterFields[i].slot]);
    }
  }
  ShowData();
}

void ProTestPage::ReadAll() {
  running_ = true;
  SetFileMark(false);
  SetPowerButtons(true);
  ReadBand();
}

void ProTestPage::WriteAll() {
  running_ = true;
  SetFileMark(true);
  SetPowerButtons(true);
  TakeControls();
  for (auto& text : data_.parameters) text = "0";
  ShowData();
  exchange_.Send(code::kWriteBand, WriteBandPayload(data_.band));
}

// --- machine type and numbering --------------------------------------------

void ProTestPage::LoadNumbering() {
  ProfileResult result;
  const SerialNumbering numbering = SerialNumberFile(state_.serialNumberFilePath).Load(&result);
  if (!result.ok()) MessageBox(result.message, kNoticeCaption, kFailureFlags);
  SetCurSel(kIdMachineTypeList, numbering.typeIndex);
  data_.batch = numbering.batch;
  data_.sequence = numbering.nextSequence;
  data_.rangeStart = numbering.rangeStart;
  data_.rangeEnd = numbering.rangeEnd;
}

void ProTestPage::InitialiseMachine() {
  TakeControls();
  const int typeIndex = CurSel(kIdMachineTypeList);
  if (typeIndex < 0 || typeIndex >= static_cast<int>(kMachineTypeCount)) {
    Notice("请选择机器类型!");
    return;
  }
  if (GbkLength(data_.year) != kYearDigits) {
    Notice("生产年份输入不正确,请输入2位年份!");
    return;
  }
  if (GbkLength(data_.batch) != kBatchDigits) {
    Notice("生产批次输入不正确,请输入1位数字!");
    return;
  }
  ClaimRequest request;
  request.typeIndex = typeIndex;
  request.sequence = NumberOf(data_.sequence);
  request.batch = data_.batch;
  request.rangeStart = NumberOf(data_.rangeStart);
  request.rangeEnd = NumberOf(data_.rangeEnd);
  if (request.sequence < request.rangeStart || request.sequence > request.rangeEnd) {
    Notice("产品序号不在设置范围内!");
    return;
  }
  // The number is on disk before the radio can hear of it.
  const ClaimResult claim = SerialNumberFile(state_.serialNumberFilePath).Claim(request);
  if (claim.error == ClaimError::kOutOfRange) {
    // Another program used the shown number; show which one would be next.
    if (claim.sequence > request.sequence) {
      data_.sequence = Format04(claim.sequence);
      ShowData();
    }
    Notice("产品序号不在设置范围内!");
    return;
  }
  if (!claim.ok()) {
    MessageBox(claim.message, kNoticeCaption, kFailureFlags);
    return;
  }
  data_.sequence = Format04(claim.sequence);
  data_.machineCode = data_.year + data_.batch + data_.sequence;
  const std::uint8_t typeCode = MachineTypes()[static_cast<std::size_t>(typeIndex)].code;
  exchange_.Send(code::kInitMachine,
                 InitMachinePayload(typeCode, static_cast<std::uint32_t>(LeadingNumber(data_.machineCode))));
  data_.sequence = Format04(claim.sequence < INT_MAX ? claim.sequence + 1 : claim.sequence);
  ShowData();
}

void ProTestPage::SetSequenceRange() {
  TakeControls();
  const ProfileResult result = SerialNumberFile(state_.serialNumberFilePath)
                                   .SaveRange(data_.rangeStart, data_.rangeEnd, data_.sequence, data_.batch,
                                              CurSel(kIdMachineTypeList));
  if (!result.ok()) MessageBox(result.message, kNoticeCaption, kFailureFlags);
}

void ProTestPage::MachineTypeChanged() {
  TakeControls();
  const int index = CurSel(kIdMachineTypeList);
  if (index >= 0) SetText(kIdMachineTypeLabel, TrimRight(ItemText(kIdMachineTypeList, index)));
  ShowData();
}

// --- parameter file ----------------------------------------------------------

namespace {

// The file dialog of the parameter file; only a save asks before replacing.
ui::FileDialogRequest ParameterFileRequest(bool save) {
  ui::FileDialogRequest request;
  request.save = save;
  request.filter = kFileFilter;
  request.defaultExtension = kFileExtension;
  request.proposedName = kProposedFileName;
  request.overwritePrompt = save;
  return request;
}

}  // namespace

void ProTestPage::OpenParameterFile() {
  const auto path = host().FileDialog(this, ParameterFileRequest(false));
  if (!path) return;
  TakeControls();
  const ProfileResult result = LoadParameterFile(*path, data_.band, sets_);
  if (!result.ok()) {
    MessageBox(result.message, kNoticeCaption, kFailureFlags);
    return;
  }
  ShowData();
  ShowStoredSet();
}

void ProTestPage::SaveParameterFile() {
  const auto path = host().FileDialog(this, ParameterFileRequest(true));
  if (!path) return;
  // Save what the edits show, as every other action does.
  TakeControls();
  const ProfileResult result = protest::SaveParameterFile(*path, data_.band, sets_);
  if (!result.ok()) MessageBox(result.message, kNoticeCaption, kFailureFlags);
}

// --- responses ---------------------------------------------------------------

std::int64_t ProTestPage::FrameReceived(const ui::Message& message) {
  if (const auto frame = exchange_.Receive(message)) Decode(*frame);
  return 0;
}

void ProTestPage::Decode(const CheckedFrame& frame) {
  const FrameBuffer& f = frame.ComRece;
  const std::uint8_t response = frame.code();
  switch (response) {
    case code::kSwitchBandDone:
      exchange_.ReportSuccess(response, "切换频率成功!");
      ReadBasic();
      break;

    case code::kBandRead: {
      const BandTexts band = DecodeBand(f);
      for (std::size_t i = 0; i < kBandCount; ++i) SetText(kBandEditIds[i], band[i]);
      exchange_.ReportSuccess(response, "读取频段成功!");
      if (running_) {
        SwitchTo(BandPoint::kLow);
      } else {
        ReadBasic();
      }
      break;
    }

    case code::kBandWritten:
      exchange_.ReportSuccess(response, "更改频段成功!");
      if (running_) {
        SwitchTo(BandPoint::kLow);
        WriteBasic();
      }
      break;

    case code::kBasicRead: {
      const BasicBlock block = DecodeBasic(f);
      for (std::size_t i = 0; i < kFieldCount; ++i) SetText(kParameterControls[i].edit, block.texts[i]);
      SetPowerButtons(block.powerLevel == kPowerLow);
      bandPoint_ = BandPointFromCode(block.bandPointCode);
      UpdateHighlight();
      if (bandPoint_ != BandPoint::kNone && (block.powerLevel == kPowerHigh || block.powerLevel == kPowerLow)) {
        sets_[static_cast<std::size_t>(SetIndex(bandPoint_, block.powerLevel))] = block.set;
      }
      exchange_.ReportSuccess(response, "基本参数读取成功!");
      if (!running_) break;
      if (bandPoint_ == BandPoint::kLow) {
        SwitchTo(BandPoint::kMid);
      } else if (bandPoint_ == BandPoint::kMid) {
        SwitchTo(BandPoint::kHigh);
      } else if (bandPoint_ == BandPoint::kHigh) {
        if (IsChecked(kIdLowPowerRadio)) {
          SetPowerButtons(false);
          ReadBand();
        } else {
          running_ = false;
          Notice("全部数据读取成功!");
        }
      }
      break;
    }

    case code::kBasicWritten:
      exchange_.ReportSuccess(response, "基本参数设置成功!");
      if (!running_) break;
      if (bandPoint_ == BandPoint::kLow) {
        SwitchTo(BandPoint::kMid);
        WriteBasic();
      } else if (bandPoint_ == BandPoint::kMid) {
        SwitchTo(BandPoint::kHigh);
        WriteBasic();
      } else if (bandPoint_ == BandPoint::kHigh) {
        if (IsChecked(kIdLowPowerRadio)) {
          SetPowerButtons(false);
          SwitchTo(BandPoint::kLow);
          WriteBasic();
        } else {
          running_ = false;
          SetFileMark(false);
          Notice("全部数据改写成功!");
        }
      }
      break;

    case code::kReadingsRead: {
      const Readings r = DecodeReadings(f);
      SetText(kIdFieldStrengthReading, r.fieldStrength);
      SetText(kIdSupplyReading, r.supply);
      SetText(kIdDataQualityReading, r.dataQuality);
      SetText(kIdSquelchReading, r.squelch);
      SetText(kIdStandingWaveReading, r.standingWave);
      exchange_.ReportSuccess(response, "监测参数读取成功!");
      break;
    }

    case code::kTransmitDone:
      exchange_.ReportSuccess(response, lastTransmitOn_ ? "电台发射打开完成!" : "电台发射关闭完成!");
      break;

    case code::kMachineRead: {
      const MachineInfo info = DecodeMachine(f);
      TakeControls();
      const int index = MachineTypeIndex(info.typeCode);
      if (index >= 0) SetCurSel(kIdMachineTypeList, index);
      const int selected = CurSel(kIdMachineTypeList);
      if (selected >= 0) SetText(kIdMachineTypeLabel, TrimRight(ItemText(kIdMachineTypeList, selected)));
      data_.machineCode = info.machineCode;
      data_.year = info.machineCode.substr(0, 2);
      data_.batch = info.machineCode.substr(2, 1);
      data_.sequence = info.machineCode.substr(3, 4);
      ShowData();
      state_.SetStatusText(kStatusVersion, info.version);
      exchange_.ReportSuccess(response, "读取机型和版本信息成功!");
      ReadBand();
      break;
    }

    case code::kMachineInitialised:
      exchange_.ReportSuccess(response, "初始化机型成功!");
      break;
    case code::kFieldStrengthSet:
      exchange_.ReportSuccess(response, "场强档位设置成功!");
      break;
    case code::kSquelchSet:
      exchange_.ReportSuccess(response, "SQ门限设置成功!");
      break;
    default:
      break;
  }
}

void ProTestPage::Timeout() {
  exchange_.ReportTimeout([this] {
    running_ = false;
    SetFileMark(false);
  });
}

}  // namespace trainradio::protest
