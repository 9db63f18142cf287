/*
 * Turns production-test actions into record rows and appends each one with store_.AppendTest; no
 * state is kept beyond the store reference. BandAndSets writes the band texts and set values under
 * the parameter file's keys and in its order. The other methods first turn raw bytes into readable
 * texts.
 */
#include "protest/test_recorder.h"

#include "protest/protest_parameter_file.h"

namespace trainradio::protest {

namespace {

std::string ModeText(std::uint8_t mode) {
  // Only 0xAA and 0x55 have their own text; every other mode byte is recorded as "数字电台1".
  if (mode == 0xAA) return "数字电台2";
  if (mode == 0x55) return "模拟电台";
  return "数字电台1";
}

std::string SelectorText(records::TestAction action, std::uint8_t selector) {
  // Field-strength selectors 0x11 and 0x22 have texts, and any other reads as the default; for the
  // squelch action only 0x11 counts as set.
  if (action == records::TestAction::kFieldStrength) {
    if (selector == 0x11) return "第一格场强 -116dBm";
    if (selector == 0x22) return "第五格场强 -90dBm";
    return "默认场强";
  }
  return selector == 0x11 ? "SQ门限" : "SQ默认门限";
}

}  // namespace

records::StoreStatus TestRecorder::BandAndSets(records::TestAction action, const std::string& machineCode,
                                               const BandTexts& band, const ParameterSets& sets) {
  records::TestRecord record{action, machineCode, {}};
  for (const std::size_t i : kBandFileOrder) record.values.emplace_back(kBandKeys[i], band[i]);
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      // Values come from the slot each field names, as in ParameterFileValues.
      record.values.emplace_back(ParameterKey(field, set),
                                 std::to_string(sets[set].slots[kParameterFields[field].slot]));
    }
  }
  return store_.AppendTest(record);
}

records::StoreStatus TestRecorder::ReadingsTaken(const std::string& machineCode, const Readings& readings) {
  return store_.AppendTest({records::TestAction::kReadings,
                            machineCode,
                            {{"场强电压", readings.fieldStrength},
                             {"电源电量", readings.supply},
                             {"数据质量", readings.dataQuality},
                             {"SQ门限值", readings.squelch},
                             {"驻波数据", readings.standingWave}}});
}

records::StoreStatus TestRecorder::Transmitter(const std::string& machineCode, std::uint8_t mode, bool on) {
  return store_.AppendTest(
      {records::TestAction::kTransmitter, machineCode, {{"发射模式", ModeText(mode)}, {"发射", on ? "打开" : "关闭"}}});
}

records::StoreStatus TestRecorder::Threshold(records::TestAction action, const std::string& machineCode,
                                             std::uint8_t selector) {
  // Any other action is refused before the store is touched.
  if (action != records::TestAction::kFieldStrength && action != records::TestAction::kSquelch) {
    return {records::StoreError::kBadInput, "门限记录只能是场强档位或SQ门限"};
  }
  return store_.AppendTest({action, machineCode, {{"设置", SelectorText(action, selector)}}});
}

}  // namespace trainradio::protest
