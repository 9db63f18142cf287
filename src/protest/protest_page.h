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

#include "exchange/program_state.h"
#include "exchange/radio_page.h"
#include "protest/machine_numbering.h"
#include "protest/protest_commands.h"
#include "protest/protest_page_template.h"
#include "protest/test_recorder.h"
#include "ui/dialog_template.h"
#include "ui/field_baseline.h"
#include "ui/field_problems.h"
#include "ui/window.h"

namespace trainradio::protest {

// What a chain that ends well brought in step with the radio: the band edits
// as they are then (it read them), or as they were sent (it wrote them).
struct BandKept {
  bool bandRead = false;
  std::optional<ui::FieldValues> bandWritten;
};

// Labels of the band edits in the check notices, in wire order.
extern const std::array<const char*, kBandCount> kBandLabels;

// What "初始化机型" takes from the machine-type group, given by a caller
// (the command line) instead of typed: nothing is cut as an edit cuts typing.
struct MachineAssignment {
  int typeIndex = -1;                   // entry of the machine-type list
  std::string year;                     // checked as the button checks them
  std::string batch;
  std::optional<std::string> sequence;  // typed; nullopt: the journal's next in the range
};

class ProTestPage : public RadioPage {
 public:
  explicit ProTestPage(ProgramState& state);
  ~ProTestPage() override;

  BandPoint bandPoint() const { return bandPoint_; }
  const ParameterSets& parameterSets() const { return sets_; }
  bool running() const { return running_; }
  bool fileMark() const { return IsChecked(kIdFileMarkCheck); }
  bool transmitterOn() const { return transmitterOn_; }
  // The transmitter may be keyed: switched on and not yet known to be off.
  bool onAir() const { return onAir_; }
  // Shows the band and the sets of a production-test backup; a notice names
  // a file that is not one, and the page keeps its values.
  bool OpenBackup(const std::string& path);
  // Shows `values` in the machine-type group and initialises as the button
  // does; refusals are the button's message boxes.
  void InitialiseMachine(const MachineAssignment& values);
  // The radio on the line holds `machineCode` (its 0x9A, read by a backup or
  // by another read beside the page): results are recorded under it.
  void RadioIdentified(std::uint32_t machineCode);

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool visible) override;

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
  // As above, with the backup only when `backup` (the technician may go
  // without one where none can be made).
  Chain Safeguarded(Chain chain, bool backup);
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
  // The page fills the sequence edit itself; what it holds counts as typed
  // only once it differs from that.
  void FillSequence(std::string text);
  // `sequenceTyped`: the technician chose the sequence shown; else the
  // journal chooses the next one.
  void Initialise(bool sequenceTyped);
  std::optional<NumberingRequest> InitRequest(bool sequenceTyped);
  void SendInit(const NumberingTicket& ticket);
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
  // "按计划测试": the plan dialog on the page's session, with the page's test channel.
  void RunPlan();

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
  std::string filledSequence_;   // what the page last put into the sequence edit itself
  std::optional<NumberingTicket> ticket_;
  bool sendingInit_ = false;
};

}  // namespace trainradio::protest
