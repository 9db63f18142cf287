/*
 * Copies the five decoded readings into a plans::ReadingSample under their plan names through
 * plans::At. DecodeReadingSample decodes a frame first, and readings not set here stay
 * value-initialised.
 */
#include "protest/reading_sample.h"

namespace trainradio::protest {

plans::ReadingSample ReadingSampleOf(const ReadingValues& values) {
  using plans::Reading;
  plans::ReadingSample sample{};
  plans::At(sample, Reading::kFieldStrengthVoltage) = values.fieldStrength;
  plans::At(sample, Reading::kSupplyLevel) = values.supply;
  plans::At(sample, Reading::kDataQuality) = values.dataQuality;
  plans::At(sample, Reading::kSqThreshold) = values.squelch;
  plans::At(sample, Reading::kStandingWave) = values.standingWave;
  return sample;
}

plans::ReadingSample DecodeReadingSample(ByteView frame) { return ReadingSampleOf(DecodeReadingValues(frame)); }

}  // namespace trainradio::protest
