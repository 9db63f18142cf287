/*
 * Converts between the basic-information value structs and the byte layouts described by the
 * header's offsets. Each Write function fills a RequestPayload at those offsets and returns its
 * bytes. Each Decode function reads a response frame field by field with GetU8 or GetU24Be. The
 * flag and list tables below are used by both WriteCommonPayload and DecodeCommon, so an entry
 * added to one of them is written and read alike.
 */
#include "terminal/basic_info_codec.h"

#include "core/byte_fields.h"

namespace trainradio::basic_info {

namespace {

constexpr std::uint8_t kHeadOne = 0x01;

struct FlagBit {
  bool CommonParameters::*field;
  std::uint8_t mask;
};
constexpr FlagBit kFlagBits[] = {
    {&CommonParameters::voiceCompanding, kFlagVoiceCompanding},
    {&CommonParameters::toneOnPttRelease, kFlagToneOnPttRelease},
    {&CommonParameters::toneOnChannelSwitch, kFlagToneOnChannelSwitch},
    {&CommonParameters::toneOnPowerOn, kFlagToneOnPowerOn},
    {&CommonParameters::singleFrequency, kFlagSingleFrequency},
    {&CommonParameters::authentication, kFlagAuthentication},
};

struct ListByte {
  std::uint8_t CommonParameters::*field;
  std::size_t offset;
};
constexpr ListByte kListBytes[] = {
    {&CommonParameters::serialRate, kOffsetSerialRate}, {&CommonParameters::parity, kOffsetParity},
    {&CommonParameters::dataBits, kOffsetDataBits},     {&CommonParameters::stopBits, kOffsetStopBits},
    {&CommonParameters::airSpeed, kOffsetAirSpeed},
};

// Only the low and high codes are recognised; any other byte maps to manual, including the zero
// that a short frame reads.
TransmitPower PowerOfCode(std::uint8_t code) {
  if (code == static_cast<std::uint8_t>(TransmitPower::kLow)) return TransmitPower::kLow;
  if (code == static_cast<std::uint8_t>(TransmitPower::kHigh)) return TransmitPower::kHigh;
  return TransmitPower::kManual;
}

}  // namespace

Bytes ReadVersionPayload() { return Bytes{0x00, kHeadOne}; }

Bytes ReadGroupPayload(std::uint8_t group) { return Bytes{0x00, group}; }

Bytes ReadManualPowerPayload() { return Bytes{0x00, 0x00}; }

Bytes WriteCommonPayload(const CommonParameters& p) {
  RequestPayload out(kCommonBlockEnd);
  out.U8(kOffsetHead + 1, kHeadOne);
  out.U8(kOffsetPttLimit, p.pttLimitSeconds);
  out.U8(kOffsetSleepDelay, p.sleepDelaySeconds);
  // Bit 0x40 is set on every write and bit 0x10 never is, and DecodeCommon reads neither.
  std::uint8_t flags = kFlagAlwaysSet;
  for (const FlagBit& bit : kFlagBits) {
    if (p.*bit.field) flags |= bit.mask;
  }
  out.U8(kOffsetFlags, flags);
  out.U8(kOffsetTransmitPower, static_cast<std::uint8_t>(p.power));
  for (const ListByte& list : kListBytes) out.U8(list.offset, p.*list.field);
  return out.Take();
}

CommonParameters DecodeCommon(ByteView frame) {
  CommonParameters p;
  p.pttLimitSeconds = GetU8(frame, kOffsetPttLimit);
  p.sleepDelaySeconds = GetU8(frame, kOffsetSleepDelay);
  const std::uint8_t flags = GetU8(frame, kOffsetFlags);
  for (const FlagBit& bit : kFlagBits) p.*bit.field = (flags & bit.mask) != 0;
  p.power = PowerOfCode(GetU8(frame, kOffsetTransmitPower));
  for (const ListByte& list : kListBytes) p.*list.field = GetU8(frame, list.offset);
  return p;
}

std::optional<Bytes> WriteFrequenciesPayload(const ChannelFrequencies& f) {
  RequestPayload out(kFrequencyRequestEnd);
  out.U8(kOffsetGroup, f.group);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    // Row 15's transmit code lands at 96 and its receive code at 99, so the payload ends at 102.
    // The first code wider than 24 bits, say 0x1000000, fails the whole request instead of sending
    // a clipped value.
    if (!out.U24(SendFrequencyOffset(r), f.transmit[r]) || !out.U24(ReceiveFrequencyOffset(r), f.receive[r])) {
      return std::nullopt;
    }
  }
  return out.Take();
}

ChannelFrequencies DecodeFrequencies(ByteView frame) {
  ChannelFrequencies f;
  f.group = GetU8(frame, kOffsetGroup);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    // Codes are read big-endian as stored, so an unprogrammed channel comes back as kUnprogrammed,
    // unchanged.
    f.transmit[r] = GetU24Be(frame, SendFrequencyOffset(r));
    f.receive[r] = GetU24Be(frame, ReceiveFrequencyOffset(r));
  }
  return f;
}

Bytes WriteFunctionsPayload(const ChannelFunctions& f) {
  RequestPayload out(kFunctionRequestEnd);
  out.U8(kOffsetGroup, f.group);
  // Row r's record starts at 6 + 3r, so row 2's function byte is at 12.
  for (std::size_t r = 0; r < kChannelRows; ++r) out.U8(FunctionOffset(r), f.digital[r] ? kFunctionDigital : 0x00);
  return out.Take();
}

ChannelFunctions DecodeFunctions(ByteView frame) {
  ChannelFunctions f;
  f.group = GetU8(frame, kOffsetGroup);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    // Only the top bit counts; other bits of the function byte are ignored.
    f.digital[r] = (GetU8(frame, FunctionOffset(r)) & kFunctionDigital) != 0;
  }
  return f;
}

Bytes WriteManualPowerPayload(std::uint8_t trackbarPosition) {
  // The radio's byte is the position subtracted from 255: position 55 sends 200, and
  // DecodeManualPower turns 200 back into 55.
  return Bytes{0x00, 0x00, static_cast<std::uint8_t>(kManualPowerMax - trackbarPosition)};
}

std::uint8_t DecodeManualPower(ByteView frame) {
  return static_cast<std::uint8_t>(kManualPowerMax - GetU8(frame, kOffsetManualPower));
}

}  // namespace trainradio::basic_info
