/*
 * Holds the table of readings and looks a reading up by its enum value or by its name.
 */
#include "plans/reading.h"

#include "plans/plan_words.h"

namespace trainradio::plans {

const std::array<ReadingInfo, kReadingCount>& Readings() {
  // InfoOf indexes this array by the enum's value, so the rows must stay in the enum's order, one
  // per Reading.
  static constexpr std::array<ReadingInfo, kReadingCount> kReadings = {{
      {Reading::kFieldStrengthVoltage, "FieldStrengthVoltage", "场强电压", ""},
      {Reading::kSupplyLevel, "SupplyLevel", "电源电量", ""},
      {Reading::kDataQuality, "DataQuality", "数据质量", ""},
      {Reading::kSqThreshold, "SqThreshold", "SQ门限值", ""},
      {Reading::kStandingWave, "StandingWave", "驻波数据", ""},
  }};
  return kReadings;
}

const ReadingInfo& InfoOf(Reading reading) { return Readings()[static_cast<std::size_t>(reading)]; }

// A linear scan over the five names, ignoring ASCII case.
std::optional<Reading> ReadingNamed(std::string_view name) {
  for (const ReadingInfo& info : Readings()) {
    if (SameWord(name, info.name)) return info.reading;
  }
  return std::nullopt;
}

}  // namespace trainradio::plans
