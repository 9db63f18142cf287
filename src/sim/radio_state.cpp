/*
 * Builds the factory-fresh radio and maps band point and power level codes to tuning set indexes.
 * DefaultRadioState fills the first four channels, the owner, the band frequencies and all seven
 * tuning sets, leaving the rest at the header's defaults; TuningSetIndex picks which of those sets
 * a request addresses.
 */
#include "sim/radio_state.h"

#include <algorithm>

#include "core/frequency.h"

namespace trainradio::sim {

namespace {

// Copies at most N of the given bytes and zero-fills the rest, so a shorter GBK text ends in zeros
// and a longer list is cut at N.
template <std::size_t N>
std::array<std::uint8_t, N> Padded(std::initializer_list<std::uint8_t> bytes) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

}  // namespace

RadioState DefaultRadioState() {
  RadioState s;
  s.basic.version = "V1.00 SIM 2026-12-01";
  // PTT 60 s, no sleep delay, companding and three prompt tones on, bit 6 as the
  // radios keep it, authentication on; low power; 9600 8N1, air speed 9600.
  s.basic.common = {0x00, 0x01, 0x3C, 0x00, 0xCF, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00};
  const char* transmit[] = {"4575500", "4575750", "4576000", "4576250"};
  const char* receive[] = {"4675500", "4675750", "4676000", "4676250"};
  for (std::size_t i = 0; i < 4; ++i) {
    s.basic.channels[i].transmit = FrequencyCode(transmit[i]);
    s.basic.channels[i].receive = FrequencyCode(receive[i]);
    // Channels 1 and 2 are digital (bit 7 set), 3 and 4 analogue; channels 5 to 128 keep their
    // unprogrammed frequencies.
    s.basic.channels[i].function = i < 2 ? 0x80 : 0x00;
  }
  s.basic.manualPower = 0x80;

  s.user.identityCode = 0x000101;  // dispatch number 1, staff number 1
  s.user.ownerName = Padded<kOwnerNameSize>({0xD5, 0xC5, 0xC8, 0xFD});  // GBK 张三
  s.user.ownerInfo = Padded<kOwnerInfoSize>(
      {0xB2, 0xE2, 0xCA, 0xD4, 0xB5, 0xA5, 0xCE, 0xBB, 0x20, 0x30, 0x30, 0x31});  // GBK 测试单位 001
  s.user.keys.keys.fill(0x80);

  auto& p = s.production;
  const char* band[] = {"4030000", "4030000", "4365000", "4365000",
                        "4700000", "4700000", "4575500", "4675500"};
  for (std::size_t i = 0; i < kBandFrequencyCount; ++i) p.band[i] = FrequencyCode(band[i]);
  p.operatingTransmit = p.band[6];
  p.operatingReceive = p.band[7];
  // Power control, sensitivity, reserved, prompt volume, analogue deviation,
  // frequency adjustment, balanced modulation, digital deviation.
  for (std::size_t set = 0; set < kTuningSetCount; ++set) {
    // Each set is lifted by three per index so the sets differ: set 3 is a low-power set with lift
    // 9, giving power control 0x58 + 9 = 0x61, and the scratch set 6 gets 0xB4 + 18 = 0xC6.
    const auto lift = static_cast<std::uint8_t>(set * 3);
    const bool lowPower = set % 2 == 1;
    p.tuning[set] = {static_cast<std::uint8_t>((lowPower ? 0x58 : 0xB4) + lift),
                     static_cast<std::uint8_t>(0x64 + lift), 0x00, 0x50,
                     static_cast<std::uint8_t>(0x7A + lift), 0x80,
                     static_cast<std::uint8_t>(0x6E + lift), static_cast<std::uint8_t>(0x90 + lift)};
  }
  return s;
}

std::size_t TuningSetIndex(std::uint8_t bandPoint, std::uint8_t powerLevel) {
  std::size_t point = 0;
  switch (bandPoint) {
    case 0x11: point = 0; break;
    case 0x22: point = 1; break;
    case 0x33: point = 2; break;
    default: return kScratchTuningSet;
  }
  // Even indexes hold high power and odd ones low, matching the defaults built above: band point
  // 0x22 at level 0x22 gives 1 * 2 + 1 = 3.
  if (powerLevel == 0x11) return point * 2;
  if (powerLevel == 0x22) return point * 2 + 1;
  return kScratchTuningSet;
}

}  // namespace trainradio::sim
