#pragma once
// The production-test page: band calibration, tuning parameters per band
// point and power level, readings, transmitter test, thresholds, machine type
// and numbering, and the parameter file.

#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "protest/machine_numbering.h"
#include "protest/protest_commands.h"
#include "protest/test_recorder.h"
#include "ui/dialog_template.h"
#include "ui/field_baseline.h"
#include "ui/field_problems.h"
#include "ui/window.h"

namespace trainradio::protest {

inline constexpr int kProTestTemplateId = 150;

// Control ids.
inline constexpr int kIdMachineTypeLabel = 1403;
inline constexpr int kIdOpenFileButton = 2088;
inline constexpr int kIdSaveFileButton = 2089;
inline constexpr int kIdFileMarkCheck = 1434;
inline constexpr int kIdLowLabel = 1160;
inline constexpr int kIdLowTransmitEdit = 2104;
inline constexpr int kIdLowReceiveEdit = 2105;
inline constexpr int kIdLowSwitchButton = 1118;
inline constexpr int kIdMidLabel = 1158;
inline constexpr int kIdMidTransmitEdit = 2106;
inline constexpr int kIdMidReceiveEdit = 2107;
inline constexpr int kIdMidSwitchButton = 1119;
inline constexpr int kIdHighLabel = 1157;
inline constexpr int kIdHighTransmitEdit = 2108;
inline constexpr int kIdHighReceiveEdit = 2109;
inline constexpr int kIdHighSwitchButton = 1120;
inline constexpr int kIdDefaultLabel = 1181;
inline constexpr int kIdDefaultTransmitEdit = 1172;
inline constexpr int kIdDefaultReceiveEdit = 1179;
inline constexpr int kIdTestLabel = 1161;
inline constexpr int kIdTestTransmitEdit = 1114;
inline constexpr int kIdTestReceiveEdit = 1115;
inline constexpr int kIdTestSwitchButton = 1123;
inline constexpr int kIdReadBandButton = 1116;
inline constexpr int kIdWriteBandButton = 1117;
inline constexpr int kIdReadAllButton = 1671;
inline constexpr int kIdWriteAllButton = 1672;

inline constexpr int kIdMachineTypeList = 1145;
inline constexpr int kIdYearEdit = 1129;
inline constexpr int kIdBatchEdit = 1146;
inline constexpr int kIdSequenceEdit = 1174;
inline constexpr int kIdRangeStartEdit = 1175;
inline constexpr int kIdRangeEndEdit = 1176;
inline constexpr int kIdSetRangeButton = 1177;
inline constexpr int kIdMachineCodeEdit = 1178;
inline constexpr int kIdInitMachineButton = 1152;

inline constexpr int kIdDigital1Radio = 1147;
inline constexpr int kIdDigital2Radio = 1148;
inline constexpr int kIdAnalogueRadio = 1149;
inline constexpr int kIdTransmitOnButton = 1154;
inline constexpr int kIdTransmitOffButton = 1155;

inline constexpr int kIdLowPowerRadio = 1669;
inline constexpr int kIdHighPowerRadio = 1670;

inline constexpr int kIdPowerControlEdit = 1128;
inline constexpr int kIdPowerControlSpin = 1130;
inline constexpr int kIdDigitalDeviationEdit = 1131;
inline constexpr int kIdDigitalDeviationSpin = 1132;
inline constexpr int kIdPromptVolumeEdit = 1133;
inline constexpr int kIdPromptVolumeSpin = 1134;
inline constexpr int kIdAnalogueDeviationEdit = 1135;
inline constexpr int kIdAnalogueDeviationSpin = 1136;
inline constexpr int kIdBalancedModulationEdit = 1137;
inline constexpr int kIdBalancedModulationSpin = 1138;
inline constexpr int kIdSensitivityEdit = 1139;
inline constexpr int kIdSensitivitySpin = 1140;
inline constexpr int kIdFrequencyAdjustEdit = 1143;
inline constexpr int kIdFrequencyAdjustSpin = 1144;
inline constexpr int kIdReadBasicButton = 1153;
inline constexpr int kIdWriteBasicButton = 1151;

inline constexpr int kIdFieldStrengthReading = 1162;
inline constexpr int kIdSupplyReading = 1163;
inline constexpr int kIdDataQualityReading = 1164;
inline constexpr int kIdSquelchReading = 1168;
inline constexpr int kIdStandingWaveReading = 1171;
inline constexpr int kIdReadReadingsButton = 1150;
inline constexpr int kIdOnAirLabel = 1701;  // shown while the transmitter may be on

inline constexpr int kIdSquelchButton = 1167;
inline constexpr int kIdSquelchDefaultButton = 1170;
inline constexpr int kIdFirstBarButton = 1165;
inline constexpr int kIdFifthBarButton = 1166;
inline constexpr int kIdDefaultFieldButton = 1169;

// Edits of the band frequencies, in wire order.
inline constexpr std::array<int, kBandCount> kBandEditIds{
    kIdLowTransmitEdit, kIdLowReceiveEdit, kIdMidTransmitEdit, kIdMidReceiveEdit,
    kIdHighTransmitEdit, kIdHighReceiveEdit, kIdDefaultTransmitEdit, kIdDefaultReceiveEdit};

// Edit and up-down of each parameter, in kParameterFields order.
struct ParameterControl {
  int edit;
  int spin;
};
inline constexpr std::array<ParameterControl, kFieldCount> kParameterControls{{
    {kIdPowerControlEdit, kIdPowerControlSpin},
    {kIdPromptVolumeEdit, kIdPromptVolumeSpin},
    {kIdBalancedModulationEdit, kIdBalancedModulationSpin},
    {kIdDigitalDeviationEdit, kIdDigitalDeviationSpin},
    {kIdAnalogueDeviationEdit, kIdAnalogueDeviationSpin},
    {kIdSensitivityEdit, kIdSensitivitySpin},
    {kIdFrequencyAdjustEdit, kIdFrequencyAdjustSpin},
}};

// The controls that act on the radio or on what is sent to it; locked while an
// exchange runs.
inline constexpr std::array<int, 33> kSendingControlIds{
    kIdLowSwitchButton, kIdMidSwitchButton, kIdHighSwitchButton, kIdTestSwitchButton, kIdReadBandButton,
    kIdWriteBandButton, kIdReadAllButton, kIdWriteAllButton, kIdOpenFileButton, kIdInitMachineButton,
    kIdDigital1Radio, kIdDigital2Radio, kIdAnalogueRadio, kIdTransmitOnButton, kIdTransmitOffButton,
    kIdLowPowerRadio, kIdHighPowerRadio, kIdPowerControlSpin, kIdDigitalDeviationSpin, kIdPromptVolumeSpin,
    kIdAnalogueDeviationSpin, kIdBalancedModulationSpin, kIdSensitivitySpin, kIdFrequencyAdjustSpin,
    kIdReadBasicButton, kIdWriteBasicButton, kIdReadReadingsButton, kIdSquelchButton, kIdSquelchDefaultButton,
    kIdFirstBarButton, kIdFifthBarButton, kIdDefaultFieldButton, kIdSetRangeButton};

inline constexpr const char* kNoMachineTypeText = "当前未选择机器类型";
inline constexpr const char* kOnAirText = "发射中";
inline constexpr std::uint32_t kHighlightColor = 0x00FF0000;  // pure blue as 0x00BBGGRR
inline constexpr std::uint32_t kOnAirColor = 0x000000FF;      // pure red

ui::DialogTemplate ProTestPageTemplate();

// What a chain that ends well brought in step with the radio: the band edits
// as they are then (it read them), or as they were sent (it wrote them).
struct BandKept {
  bool bandRead = false;
  std::optional<ui::FieldValues> bandWritten;
};

// Labels of the band edits in the check notices, in wire order.
extern const std::array<const char*, kBandCount> kBandLabels;

class ProTestPage : public ui::Window {
 public:
  explicit ProTestPage(ProgramState& state);
  ~ProTestPage() override;

  BandPoint bandPoint() const { return bandPoint_; }
  const ParameterSets& parameterSets() const { return sets_; }
  bool running() const { return running_; }
  bool busy() const { return exchange_.Busy(); }
  bool fileMark() const { return IsChecked(kIdFileMarkCheck); }
  bool transmitterOn() const { return transmitterOn_; }
  // The transmitter may be keyed: switched on and not yet known to be off.
  bool onAir() const { return onAir_; }
  // The band edits, which opening a parameter file replaces, changed since
  // they were last loaded, saved, read from the radio or written to it. (The
  // parameter edits change with a file only in file-mark mode, while a write
  // all runs and no file can be opened.)
  bool HasUnsavedEdits() const { return fileFields_.Changed(); }
  // Shows the band and the sets of a production-test backup; a notice names
  // a file that is not one, and the page keeps its values.
  bool OpenBackup(const std::string& path);

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool visible) override;
  // Enter and Escape leave the page as it is.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  // The page's copy of the edits, exchanged by TakeControls / ShowData.
  struct PageData {
    BandTexts band;
    std::string testTransmit, testReceive;
    std::array<std::string, kFieldCount> parameters;
    std::string year, batch, sequence, rangeStart, rangeEnd, machineCode;
    TransmitMode transmitMode = TransmitMode::kDigital1;
  };

  // --- page data (protest_page.cpp) ---
  void TakeControls();
  void ShowData();
  std::uint8_t PowerLevel() const;
  void SetPowerButtons(bool low);
  void SetFileMark(bool on) { SetCheck(kIdFileMarkCheck, on); }
  void UpdateHighlight();
  void Notice(const std::string& text);
  void LockSending(bool locked);

  // --- chains (protest_page_chains.cpp) ---
  // Runs `chain` with the page's controls locked until it ends, however it ends.
  bool Start(Chain chain, BandKept kept = {});
  bool RunSteps(std::deque<ChainStep> steps, BandKept kept = {});
  ChainStep Step(std::uint8_t request, Bytes payload, std::uint8_t response, std::string successText,
                 std::function<void(const CheckedFrame&)> onAnswer = {}, std::function<void()> before = {});
  // A switch to `point`: with `request`, those frequencies; without, the
  // point's pair of the band the running read all took from the radio.
  ChainStep SwitchStep(BandPoint point, std::optional<SwitchRequest> request = std::nullopt);
  ChainStep ReadBandStep(bool forRun);
  ChainStep ReadBasicStep(std::optional<std::uint8_t> expectedPower);
  ChainStep WriteBasicStep(const BasicBlock& block, std::function<void()> before = {});
  ChainStep ReadMachineStep();
  void SwitchTo(BandPoint point);
  void SwitchToTest();
  void ReadBand();
  void WriteBand();
  void ReadBasicButton();
  void ReadBasic();
  // A fine step of a spin goes out alone: a backup and a read-back at each
  // click would make tuning slow and push the backup from before it out of
  // the kept ones.
  void WriteBasic(bool fineStep = false);
  // A write with the backup before it and the read-back after it, as the
  // settings ask; both end with the radio back at the page's last switch.
  Chain Safeguarded(Chain chain);
  void ReadReadings();
  // Switches the transmitter on or off, or (nullopt) sends the selected mode
  // with the transmitter as the buttons left it.
  void TransmitTest(std::optional<bool> switchTo);
  void Confirm(const char* question, std::uint8_t command, std::uint8_t selector);
  void Spin(std::size_t field, ui::NotifyArgs& args);
  void ReadAll();
  void WriteAll();

  // --- checks and what the answers show (protest_page_show.cpp) ---
  void CheckPair(ui::FieldProblems& problems, BandPoint point) const;
  void CheckBand(ui::FieldProblems& problems) const;
  void CheckParameters(ui::FieldProblems& problems) const;
  void CheckStoredSets(ui::FieldProblems& problems) const;
  // Why the band a read all took cannot be switched through; "" when it can.
  static std::string RunBandProblems(const BandCodes& band);
  BandCodes BandCodesOf(const BandTexts& band) const;
  BasicBlock EditedBlock() const;
  void ShowBand(const BandCodes& band);
  void ShowBasic(const BasicBlock& block);
  void ShowReadings(const Readings& readings);
  void ShowMachine(const MachineInfo& info);
  void ShowStoredSet();
  void MachineTypeChanged();

  // --- machine type, numbering and records (protest_page_numbering.cpp) ---
  void LoadNumbering();
  void InitialiseMachine();
  void SetSequenceRange();
  void Conclude(records::Outcome outcome);
  // Records a result under the radio's machine code; what cannot be recorded
  // is said in the log.
  void Record(const std::function<records::StoreStatus(TestRecorder&, const std::string&)>& record);

  // --- transmitter and parameter file (protest_page_file.cpp) ---
  void SetOnAir(bool on);
  void SwitchTransmitterOff(const std::string& why);
  void PortGone();
  void OpenParameterFile();
  void SaveParameterFile();
  void ChooseBackup();

  std::int64_t FrameReceived(const ui::Message& message);

  ProgramState& state_;
  CommandExchange exchange_;
  int portListener_ = 0;
  PageData data_;
  BandPoint bandPoint_ = BandPoint::kNone;
  ParameterSets sets_{};
  bool running_ = false;
  bool transmitterOn_ = false;   // which transmit button was pressed last
  bool onAir_ = false;
  BandCodes runBand_{};          // the band a read all switches through, as read
  std::optional<SwitchRequest> lastSwitch_;  // where the page last put the radio
  std::string machineCode_;      // of the radio on the line, from 0x9A or 0x90
  std::optional<NumberingTicket> ticket_;
  bool sendingInit_ = false;
  ui::FieldBaseline fileFields_;
};

}  // namespace trainradio::protest
