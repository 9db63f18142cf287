#pragma once
// Production-test results into the records, one row per action, named as in
// the parameter file ("发射频率01", "功率控制A1") so that an export reads like
// the calibration the radio left the line with. Each call records nothing and
// fails (kBadInput) unless the machine code has 7 digits: a result that
// identifies no radio is not a record.

#include <cstdint>
#include <string>

#include "protest/protest_commands.h"
#include "records/record_store.h"

namespace trainradio::protest {

class TestRecorder {
 public:
  explicit TestRecorder(records::RecordStore& store) : store_(store) {}

  // "全部读取" or "全部改写" done: the eight band texts and the six sets.
  records::StoreStatus BandAndSets(records::TestAction action, const std::string& machineCode,
                                   const BandTexts& band, const ParameterSets& sets);
  // The five readings of 0x96, as shown.
  records::StoreStatus ReadingsTaken(const std::string& machineCode, const Readings& readings);
  // Transmitter test: the mode byte of 0x97 and on/off.
  records::StoreStatus Transmitter(const std::string& machineCode, std::uint8_t mode, bool on);
  // Field-strength level (0xA0) or SQ threshold (0xA4) set, with the selector byte.
  records::StoreStatus Threshold(records::TestAction action, const std::string& machineCode, std::uint8_t selector);

 private:
  records::RecordStore& store_;
};

}  // namespace trainradio::protest
