/*
 * Wires the production-test page's buttons, notifications and window messages to their handlers.
 * It also registers a port listener that switches the transmitter off before the port closes and
 * reacts when the port goes away. data_ is the page's working copy of the edits: handlers call
 * TakeControls to fill it from the controls, change it, then call ShowData to put it back. The
 * remaining helpers choose the power level, highlight the edits of the current band point, show
 * notices and lock the sending controls while a chain runs.
 */
#include "protest/protest_page.h"

#include "core/frequency.h"
#include "exchange/page_files.h"

namespace trainradio::protest {

namespace {

// Used by Notice: an OK button with the information icon.
constexpr unsigned kNoticeFlags = ui::mb::kOk | ui::mb::kIconInformation;

// The pair of band edits (transmit, receive) of a point; the test pair for
// none and test.
std::pair<int, int> PairOf(BandPoint point) {
  switch (point) {
    case BandPoint::kLow: return {kIdLowTransmitEdit, kIdLowReceiveEdit};
    case BandPoint::kMid: return {kIdMidTransmitEdit, kIdMidReceiveEdit};
    case BandPoint::kHigh: return {kIdHighTransmitEdit, kIdHighReceiveEdit};
    // kNone also lands here, so the UpdateHighlight in OnInitDialog, run right after bandPoint_ is
    // set to kNone, colours the test pair.
    default: return {kIdTestTransmitEdit, kIdTestReceiveEdit};
  }
}

}  // namespace

// The file fields are the band edits, which opening a parameter file replaces.
// The parameter edits change with a file only in file-mark mode, while a write
// all runs and no file can be opened.
ProTestPage::ProTestPage(ProgramState& state)
    : RadioPage(state, ProTestPageTemplate(), {kBandEditIds.begin(), kBandEditIds.end()}) {
  // Starts on the first mode of the Digital1…Analogue group, the same mode PageData starts with.
  CheckRadio(kIdDigital1Radio, kIdAnalogueRadio, kIdDigital1Radio);
  SetPowerButtons(true);
  // The first callback runs before the port closes and switches the transmitter off, naming why;
  // the second runs once the port is gone. The id is kept so the destructor can remove both, since
  // they capture this.
  portListener_ = state_.AddPortListener({[this] { SwitchTransmitterOff("关闭串口前"); }, [this] { PortGone(); }});

  OnCommand(kIdLowSwitchButton, [this] { SwitchTo(BandPoint::kLow); });
  OnCommand(kIdMidSwitchButton, [this] { SwitchTo(BandPoint::kMid); });
  OnCommand(kIdHighSwitchButton, [this] { SwitchTo(BandPoint::kHigh); });
  OnCommand(kIdTestSwitchButton, [this] { SwitchToTest(); });
  OnCommand(kIdReadBandButton, [this] { ReadBand(); });
  OnCommand(kIdWriteBandButton, [this] { WriteBand(); });
  OnCommand(kIdReadBasicButton, [this] { ReadBasicButton(); });
  OnCommand(kIdWriteBasicButton, [this] { WriteBasic(); });
  OnCommand(kIdReadReadingsButton, [this] { ReadReadings(); });
  // The sequence counts as typed only when the edit no longer holds what the page filled in
  // itself; otherwise the journal picks the next one.
  OnCommand(kIdInitMachineButton, [this] { Initialise(GetText(kIdSequenceEdit) != filledSequence_); });
  OnCommand(kIdSetRangeButton, [this] { SetSequenceRange(); });
  OnNotify(kIdMachineTypeList, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { MachineTypeChanged(); });
  for (const int radio : {kIdDigital1Radio, kIdDigital2Radio, kIdAnalogueRadio}) {
    // Choosing another mode resends it with the transmitter on or off as the last transmit button
    // left it.
    OnCommand(radio, [this] { TransmitTest(std::nullopt); });
  }
  OnCommand(kIdTransmitOnButton, [this] { TransmitTest(true); });
  OnCommand(kIdTransmitOffButton, [this] { TransmitTest(false); });
  // Changing the power level rereads the basic parameters for that level at the current point.
  OnCommand(kIdLowPowerRadio, [this] { ReadBasic(); });
  OnCommand(kIdHighPowerRadio, [this] { ReadBasic(); });
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    // Each spin passes its field index, so Spin knows which parameter edit to step.
    OnNotify(kParameterControls[field].spin, ui::Notify::kSpinDelta,
             [this, field](ui::NotifyArgs& args) { Spin(field, args); });
  }
  // Each threshold button asks first; Confirm sends the command with its selector only when the
  // answer is OK.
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
  OnCommand(kIdPlanRunButton, [this] { RunPlan(); });
  OnMessage(kWmOpenBackup, [this](const ui::Message&) -> std::int64_t {
    ChooseBackup();
    return 0;
  });
  // Answers 1 when edits are unsaved and 0 otherwise, so another window can ask the page through a
  // message.
  OnMessage(kWmHasUnsavedEdits, [this](const ui::Message&) -> std::int64_t { return HasUnsavedEdits() ? 1 : 0; });
}

ProTestPage::~ProTestPage() {
  // A page that goes away must not leave the radio transmitting.
  SwitchTransmitterOff("生产测试页面关闭前");
  // Removed after the switch-off, so the listener cannot call into a page that no longer exists.
  state_.RemovePortListener(portListener_);
}

void ProTestPage::OnInitDialog() {
  // data_ starts from the template's texts, and the steps below overwrite parts of it before
  // ShowData.
  TakeControls();
  // A new dialog holds no stored sets from an earlier read all.
  sets_ = {};
  // These are the same bounds Spin wraps at.
  for (const auto& control : kParameterControls) SetRange(control.spin, 0, kParameterMax);
  SetPowerButtons(true);
  bandPoint_ = BandPoint::kNone;
  running_ = false;
  SetText(kIdMachineTypeLabel, kNoMachineTypeText);
  for (const int id : kBandEditIds) SetToolTip(id, kFrequencyUnitHint);
  SetToolTip(kIdTestTransmitEdit, kFrequencyUnitHint);
  SetToolTip(kIdTestReceiveEdit, kFrequencyUnitHint);
  SetTextColor(kIdOnAirLabel, kOnAirColor);
  ShowControl(kIdOnAirLabel, onAir_);
  const std::string year = std::to_string(host().Now().year);
  // For a four-character year text, this keeps the last two characters; a text of two characters
  // or fewer is kept whole.
  data_.year = year.size() > 2 ? year.substr(2, 2) : year;
  LoadNumbering();
  ShowData();
  UpdateHighlight();
  // The values shown at start are the baseline, so they do not count as unsaved edits.
  fileFields_.MarkClean();
}


void ProTestPage::OnShowWindow(bool visible) {
  // Only hiding acts; showing the page again sends nothing.
  if (!visible) SwitchTransmitterOff("生产测试页面隐藏前");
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
  // kNone is kept when no radio in the group is checked.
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
  // radio stays 0 for kNone, so no mode id is passed.
  int radio = 0;
  if (data_.transmitMode == TransmitMode::kDigital1) radio = kIdDigital1Radio;
  if (data_.transmitMode == TransmitMode::kDigital2) radio = kIdDigital2Radio;
  if (data_.transmitMode == TransmitMode::kAnalogue) radio = kIdAnalogueRadio;
  CheckRadio(kIdDigital1Radio, kIdAnalogueRadio, radio);
}

// Any state other than the low-power radio being checked counts as high power.
std::uint8_t ProTestPage::PowerLevel() const { return IsChecked(kIdLowPowerRadio) ? kPowerLow : kPowerHigh; }

void ProTestPage::SetPowerButtons(bool low) {
  SetCheck(kIdLowPowerRadio, low);
  // The two radios are always set opposite to each other.
  SetCheck(kIdHighPowerRadio, !low);
}

void ProTestPage::UpdateHighlight() {
  const auto [transmit, receive] = PairOf(bandPoint_);
  for (const int id : {kIdLowTransmitEdit, kIdLowReceiveEdit, kIdMidTransmitEdit, kIdMidReceiveEdit,
                       kIdHighTransmitEdit, kIdHighReceiveEdit, kIdTestTransmitEdit, kIdTestReceiveEdit}) {
    const bool current = id == transmit || id == receive;
    // Every other band or test edit has its colour reset to the default (nullopt).
    SetTextColor(id, current ? std::optional<std::uint32_t>(kHighlightColor) : std::nullopt);
  }
}

void ProTestPage::Notice(const std::string& text) { MessageBox(text, kNoticeCaption, kNoticeFlags); }

void ProTestPage::LockSending(bool locked) {
  // Controls are disabled while locked and enabled when unlocked.
  for (const int id : kSendingControlIds) Enable(id, !locked);
}

}  // namespace trainradio::protest
