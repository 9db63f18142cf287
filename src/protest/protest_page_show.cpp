// What the page checks before it sends, and how it shows what the radio said.

#include <array>
#include <string>
#include <utility>

#include "core/frequency.h"
#include "core/value_check.h"
#include "protest/machine_types.h"
#include "protest/protest_page.h"

namespace trainradio::protest {

namespace {

// The largest wire code whose text still has 7 digits.
constexpr std::uint32_t kMaxSevenDigitCode = 159999;
// The frequencies of the three band points lead the band.
constexpr std::size_t kPointFrequencies = 6;

// Each reading and the edit that shows it.
constexpr std::array<std::pair<int, std::string Readings::*>, 5> kReadingEdits{{
    {kIdFieldStrengthReading, &Readings::fieldStrength},
    {kIdSupplyReading, &Readings::supply},
    {kIdDataQualityReading, &Readings::dataQuality},
    {kIdSquelchReading, &Readings::squelch},
    {kIdStandingWaveReading, &Readings::standingWave},
}};

// Strips trailing spaces, tabs, CR and LF only, so "A型 \r\n" becomes "A型"; an empty or all-blank
// string becomes empty.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

// Labels in wire order, one per entry of kBandEditIds, with each point's transmit before its
// receive.
const std::array<const char*, kBandCount> kBandLabels{
    "低点发射频率", "低点接收频率", "中点发射频率", "中点接收频率",
    "高点发射频率", "高点接收频率", "默认发射频率", "默认接收频率",
};

// --- checks ----------------------------------------------------------------------

void ProTestPage::CheckPair(ui::FieldProblems& problems, BandPoint point) const {
  // kTest and kNone both check the test pair, which has no entry in the band arrays.
  if (point == BandPoint::kTest || point == BandPoint::kNone) {
    problems.CheckFrequency(*this, kIdTestTransmitEdit, "测试发射频率");
    problems.CheckFrequency(*this, kIdTestReceiveEdit, "测试接收频率");
    return;
  }
  // BandIndexOf gives the transmit entry; the receive entry follows at i + 1.
  const std::size_t i = BandIndexOf(point);
  problems.CheckFrequency(*this, kBandEditIds[i], kBandLabels[i]);
  problems.CheckFrequency(*this, kBandEditIds[i + 1], kBandLabels[i + 1]);
}

void ProTestPage::CheckBand(ui::FieldProblems& problems) const {
  for (std::size_t i = 0; i < kBandCount; ++i) problems.CheckFrequency(*this, kBandEditIds[i], kBandLabels[i]);
}

void ProTestPage::CheckParameters(ui::FieldProblems& problems) const {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    problems.CheckRange(*this, kParameterControls[i].edit, kParameterFields[i].name, 0, kParameterMax);
  }
}

void ProTestPage::CheckStoredSets(ui::FieldProblems& problems) const {
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      // Stored values are turned into text so they pass the same range check as the edits; id 0
      // because no edit shows them, and the label joins field and set names.
      const std::string value = std::to_string(sets_[set].slots[kParameterFields[field].slot]);
      if (auto problem = RangeProblem(value, 0, kParameterMax)) {
        problems.Add(0, std::string(kParameterFields[field].name) + kSetNames[set], *problem);
      }
    }
  }
}

std::string ProTestPage::RunBandProblems(const BandCodes& band) {
  std::string text;
  // Only the three points are checked, not the default pair; each problem adds a line, so an empty
  // result means no problem was found.
  for (std::size_t i = 0; i < kPointFrequencies; ++i) {
    std::optional<std::string> problem;
    // Codes past kMaxSevenDigitCode are reported with the raw code instead of being turned into
    // text.
    if (band[i] > kMaxSevenDigitCode) {
      problem = "电台给出的频率超过 7 位（编码 " + std::to_string(band[i]) + "）";
    } else {
      problem = FrequencyProblem(FrequencyText(band[i]));
    }
    if (problem) text += "\n" + std::string(kBandLabels[i]) + "：" + *problem;
  }
  return text;
}

BandCodes ProTestPage::BandCodesOf(const BandTexts& band) const {
  BandCodes codes{};
  for (std::size_t i = 0; i < kBandCount; ++i) codes[i] = FrequencyCode(band[i]);
  return codes;
}

BasicBlock ProTestPage::EditedBlock() const {
  BasicBlock block;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    // Text that DecimalNumber cannot read is written as 0.
    block.values[i] = static_cast<std::uint8_t>(DecimalNumber(data_.parameters[i]).value_or(0));
  }
  block.powerLevel = PowerLevel();
  block.bandPointCode = BandPointCode(bandPoint_);
  return block;
}

// --- answers ------------------------------------------------------------------------

void ProTestPage::ShowBand(const BandCodes& band) {
  for (std::size_t i = 0; i < kBandCount; ++i) SetText(kBandEditIds[i], FrequencyText(band[i]));
}

void ProTestPage::ShowBasic(const BasicBlock& block) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    SetText(kParameterControls[i].edit, std::to_string(block.values[i]));
  }
  SetPowerButtons(block.powerLevel == kPowerLow);
  // The band point follows the block, so the highlight marks the point the radio reports.
  bandPoint_ = BandPointFromCode(block.bandPointCode);
  UpdateHighlight();
  // The block is stored only when it names a band point and a high or low power; any other power
  // level leaves sets_ unchanged.
  if (bandPoint_ != BandPoint::kNone && (block.powerLevel == kPowerHigh || block.powerLevel == kPowerLow)) {
    sets_[static_cast<std::size_t>(SetIndex(bandPoint_, block.powerLevel))] = SetOf(block);
  }
}

void ProTestPage::ShowReadings(const Readings& readings) {
  // Each pointer to member picks the reading shown in its edit.
  for (const auto& [id, field] : kReadingEdits) SetText(id, readings.*field);
}

void ProTestPage::ShowMachine(const MachineInfo& info) {
  TakeControls();
  // An unknown type code gives a negative index and leaves the selection as it was; the label then
  // shows whichever entry is selected, trimmed.
  const int index = MachineTypeIndex(info.typeCode);
  if (index >= 0) SetCurSel(kIdMachineTypeList, index);
  const int selected = CurSel(kIdMachineTypeList);
  if (selected >= 0) SetText(kIdMachineTypeLabel, TrimRight(ItemText(kIdMachineTypeList, selected)));
  data_.machineCode = info.machineCode;
  // The machine code is split by position: "2431234" gives year "24", batch "3" and sequence
  // "1234".
  data_.year = info.machineCode.substr(0, 2);
  data_.batch = info.machineCode.substr(2, 1);
  FillSequence(info.machineCode.substr(3, 4));
  machineCode_ = info.machineCode;
  ShowData();
  state_.SetStatusText(kStatusVersion, info.version);
}

void ProTestPage::ShowStoredSet() {
  TakeControls();
  // The edits take a stored set only when the file mark is on and the band point and power name a
  // set; otherwise they keep what TakeControls read.
  const int index = SetIndex(bandPoint_, PowerLevel());
  if (fileMark() && index >= 0) {
    const ParameterSet& set = sets_[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      data_.parameters[i] = std::to_string(set.slots[kParameterFields[i].slot]);
    }
  }
  ShowData();
}

void ProTestPage::MachineTypeChanged() {
  TakeControls();
  const int index = CurSel(kIdMachineTypeList);
  // A negative selection leaves the label text unchanged.
  if (index >= 0) SetText(kIdMachineTypeLabel, TrimRight(ItemText(kIdMachineTypeList, index)));
  ShowData();
}

}  // namespace trainradio::protest
