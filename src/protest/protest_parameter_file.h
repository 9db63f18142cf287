#pragma once
// The production-test parameter file: the eight band frequencies and the six
// stored parameter sets, section "ProTest", one key per value.

#include <string>

#include "core/ini_profile.h"
#include "protest/protest_commands.h"

namespace trainradio::protest {

inline constexpr const char* kParameterSection = "ProTest";

// Frequency key of each band frequency, in wire order (low tx, low rx, ...).
extern const std::array<const char*, kBandCount> kBandKeys;

// The order in which the band frequencies are written and read.
extern const std::array<std::size_t, kBandCount> kBandFileOrder;

// Key of one parameter of one set, "功率控制A1".
std::string ParameterKey(std::size_t field, std::size_t set);

// Writes the 50 keys (frequencies, then A1..C2 field by field). Stops at the
// first failed write, whose message names the file and the reason.
ProfileResult SaveParameterFile(const std::string& path, const BandTexts& band,
                                const ParameterSets& sets);

// Reads the 50 keys: a missing frequency gives "", a missing or empty
// parameter 0. Slot 3 of the sets is kept as it was. A file that exists but
// cannot be read changes nothing and is reported.
ProfileResult LoadParameterFile(const std::string& path, BandTexts& band, ParameterSets& sets);

}  // namespace trainradio::protest
