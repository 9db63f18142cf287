// The production-test page's flows; the page takes its own frames.

#include <gtest/gtest.h>

#include <utility>

#include "reference/page_holders.h"
#include "reference/timeline_flow.h"

namespace trainradio::testing {

namespace {

using namespace trainradio::protest;

// Types the low point's transmit and receive texts and presses its switch. The test point's texts
// are typed only after that press has settled, so the first switch's frames finish before the
// second switch starts.
void SwitchLowAndTest(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  ProTestPage& page = holder.page();
  EXPECT_TRUE(page.Type(kIdLowTransmitEdit, "4505250"));
  EXPECT_TRUE(page.Type(kIdLowReceiveEdit, "4505250"));
  holder.Press(kIdLowSwitchButton);
  EXPECT_TRUE(page.Type(kIdTestTransmitEdit, "4575000"));
  EXPECT_TRUE(page.Type(kIdTestReceiveEdit, "4585000"));
  holder.Press(kIdTestSwitchButton);
}

void SpinStep(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  ProTestPage& page = holder.page();
  EXPECT_TRUE(page.Type(kIdLowTransmitEdit, "4505250"));
  EXPECT_TRUE(page.Type(kIdLowReceiveEdit, "4505250"));
  holder.Press(kIdLowSwitchButton);
  // The power-control spin goes up twice and the sensitivity spin down once. Each step is followed
  // by its own Settle, so each step's frames finish before the next step starts; without it, steps
  // would interleave in the recording.
  for (const auto& [spin, delta] : {std::pair{kIdPowerControlSpin, 1}, std::pair{kIdPowerControlSpin, 1},
                                   std::pair{kIdSensitivitySpin, -1}}) {
    EXPECT_TRUE(page.PressSpin(spin, delta)) << "spin " << spin;
    rig.Settle();
  }
}

void ReadBand(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  holder.Press(kIdReadBandButton);
}

void ReadBasic(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  holder.Press(kIdReadBasicButton);
}

void ReadAll(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  holder.Press(kIdReadAllButton);
}

// Both guards are set on the shared state before the holder is built. The page shares rig.state,
// so backup and read-back are in force for the write that follows.
void WriteAllGuarded(TimelineRig& rig) {
  rig.state.backupBeforeWrite = true;
  rig.state.verifyAfterWrite = true;
  ProtestPageHolder holder(rig);
  ProTestPage& page = holder.page();
  // Reads everything first so the page holds the radio's band and sets. Only the mid transmit text
  // differs when the write is pressed.
  holder.Press(kIdReadAllButton);
  EXPECT_TRUE(page.Type(kIdMidTransmitEdit, "4575000"));
  holder.Press(kIdWriteAllButton);
}

void InitMachine(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  ProTestPage& page = holder.page();
  // Picks item 4 of the machine-type list. Year, batch and sequence texts then make up the code
  // the init button sends.
  EXPECT_TRUE(page.SelectItem(kIdMachineTypeList, 4));
  EXPECT_TRUE(page.Type(kIdYearEdit, "26"));
  EXPECT_TRUE(page.Type(kIdBatchEdit, "1"));
  page.SetText(kIdSequenceEdit, "0001");
  holder.Press(kIdInitMachineButton);
}

void Readings(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  holder.Press(kIdReadReadingsButton);
}

void TransmitOnOff(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  holder.Press(kIdTransmitOnButton);
  // The mode change falls between the on and off presses, so the recording holds the mode change
  // made while the transmitter is on.
  holder.Press(kIdAnalogueRadio);
  holder.Press(kIdTransmitOffButton);
}

void Thresholds(TimelineRig& rig) {
  ProtestPageHolder holder(rig);
  // Each press settles before the next, so each threshold's question and command show as their own
  // stretch in the timeline.
  for (const int id : {kIdFirstBarButton, kIdFifthBarButton, kIdDefaultFieldButton, kIdSquelchButton,
                       kIdSquelchDefaultButton}) {
    holder.Press(id);
  }
}

}  // namespace

// A function-local static, built once on first call and returned by reference. Every caller shares
// the same ten entries in this order.
const std::vector<TimelineFlow>& ProtestFlows() {
  static const std::vector<TimelineFlow> flows{
      {"ProtestSwitchLowAndTest", "switch and read at the low point; the test switch's 500 ms", SwitchLowAndTest},
      {"ProtestSpinStep", "fine steps written alone, 100 ms after each", SpinStep},
      {"ProtestReadBand", "band, then the set where the radio is", ReadBand},
      {"ProtestReadBasic", "machine and version, band, set", ReadBasic},
      {"ProtestReadAll", "band and every point at both powers", ReadAll},
      {"ProtestWriteAllGuarded", "read all, backup reads and file, band and six sets, read-back", WriteAllGuarded},
      {"ProtestInitMachine", "a claimed machine code sent as type and code", InitMachine},
      {"ProtestReadings", "monitoring readings and their record note", Readings},
      {"ProtestTransmitOnOff", "transmitter on, mode change, off", TransmitOnOff},
      {"ProtestThresholds", "the five threshold questions and commands", Thresholds},
  };
  return flows;
}

}  // namespace trainradio::testing
