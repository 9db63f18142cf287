#pragma once
// The five readings a radio answers to a readings request, as measurements:
// their names in plan files and records, and their units.
//
// The radio gives each reading as a raw number (16-bit, data quality 8-bit)
// and says nothing about its scale; the production-test page shows them as
// they come. So no reading has a known unit: `unit` is "" for all five, and a
// plan's limits are written in the radio's own numbers.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace trainradio::plans {

enum class Reading { kFieldStrengthVoltage, kSupplyLevel, kDataQuality, kSqThreshold, kStandingWave };
inline constexpr std::size_t kReadingCount = 5;

struct ReadingInfo {
  Reading reading;
  const char* name;   // in plan files and records: "FieldStrengthVoltage"
  const char* label;  // as the production-test page names it: "场强电压"
  const char* unit;   // "" where the radio's number has no known unit
};

// In the order of the radio's answer.
const std::array<ReadingInfo, kReadingCount>& Readings();
const ReadingInfo& InfoOf(Reading reading);
// The reading of a name, compared without regard to ASCII case; nullopt for none.
std::optional<Reading> ReadingNamed(std::string_view name);

// One answer's five readings as numbers, by Reading.
using ReadingSample = std::array<double, kReadingCount>;
inline double& At(ReadingSample& sample, Reading reading) { return sample[static_cast<std::size_t>(reading)]; }
inline double At(const ReadingSample& sample, Reading reading) { return sample[static_cast<std::size_t>(reading)]; }

}  // namespace trainradio::plans
