#pragma once
// Requests and responses of a single-channel radio's basic information: version,
// common parameters, the frequencies and functions of one channel group, and the
// manual power. Pure code: value structs to request payloads, response frames to
// value structs, over the bounds-checked field helpers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/frame.h"

namespace trainradio::basic_info {

// Requests and their answers (the request's code plus one).
inline constexpr std::uint8_t kReadVersion = 0x99, kVersionResponse = 0x9A;
inline constexpr std::uint8_t kReadCommon = 0x22, kCommonResponse = 0x23;
inline constexpr std::uint8_t kWriteCommon = 0x20, kCommonWritten = 0x21;
inline constexpr std::uint8_t kReadFrequencies = 0x16, kFrequenciesResponse = 0x17;
inline constexpr std::uint8_t kWriteFrequencies = 0x14, kFrequenciesWritten = 0x15;
inline constexpr std::uint8_t kReadFunctions = 0x1E, kFunctionsResponse = 0x1F;
inline constexpr std::uint8_t kWriteFunctions = 0x1C, kFunctionsWritten = 0x1D;
inline constexpr std::uint8_t kReadManualPower = 0x7A, kManualPowerResponse = 0x7B;
inline constexpr std::uint8_t kWriteManualPower = 0x78, kManualPowerWritten = 0x79;

// Common-parameter block (request 0x20, response 0x23), offsets from byte 0.
inline constexpr std::size_t kOffsetHead = 4;  // 00 01 when sent
inline constexpr std::size_t kOffsetPttLimit = 6;
inline constexpr std::size_t kOffsetSleepDelay = 7;
inline constexpr std::size_t kOffsetFlags = 8;
inline constexpr std::size_t kOffsetTransmitPower = 9;
inline constexpr std::size_t kOffsetSerialRate = 10;
inline constexpr std::size_t kOffsetParity = 11;
inline constexpr std::size_t kOffsetDataBits = 12;
inline constexpr std::size_t kOffsetStopBits = 13;
inline constexpr std::size_t kOffsetAirSpeed = 14;
inline constexpr std::size_t kCommonBlockEnd = 16;  // byte 15 stays 0x00

inline constexpr std::uint8_t kFlagVoiceCompanding = 0x01;
inline constexpr std::uint8_t kFlagToneOnPttRelease = 0x02;
inline constexpr std::uint8_t kFlagToneOnChannelSwitch = 0x04;
inline constexpr std::uint8_t kFlagToneOnPowerOn = 0x08;
inline constexpr std::uint8_t kFlagSingleFrequency = 0x20;
inline constexpr std::uint8_t kFlagAlwaysSet = 0x40;
inline constexpr std::uint8_t kFlagAuthentication = 0x80;

// Channel requests and responses: 00 g, then one record per row.
inline constexpr std::size_t kOffsetGroup = 5;
inline constexpr int kGroupFirst = 1, kGroupLast = 8;  // the channel groups a radio has
inline constexpr std::size_t kOffsetFirstRow = 6;
inline constexpr std::size_t kChannelRows = 16;
inline constexpr std::size_t kFrequencyRecordSize = 6;  // transmit (3), receive (3)
inline constexpr std::size_t kFunctionRecordSize = 3;   // function byte, 00, 00
inline constexpr std::uint8_t kFunctionDigital = 0x80;
// A channel that was never programmed reads FF FF FF.
inline constexpr std::uint32_t kUnprogrammed = 0xFFFFFF;

inline constexpr std::size_t SendFrequencyOffset(std::size_t row) {
  return kOffsetFirstRow + kFrequencyRecordSize * row;
}
inline constexpr std::size_t ReceiveFrequencyOffset(std::size_t row) { return SendFrequencyOffset(row) + 3; }
inline constexpr std::size_t FunctionOffset(std::size_t row) { return kOffsetFirstRow + kFunctionRecordSize * row; }
inline constexpr std::size_t kFrequencyRequestEnd = SendFrequencyOffset(kChannelRows);  // 102
inline constexpr std::size_t kFunctionRequestEnd = FunctionOffset(kChannelRows);        // 54

// Manual power: 00 00, then 255 - trackbar position.
inline constexpr std::size_t kOffsetManualPower = 6;
inline constexpr int kManualPowerMax = 255;

enum class TransmitPower : std::uint8_t { kLow = 0x22, kHigh = 0x11, kManual = 0x00 };

// The common parameters as the radio keeps them. The five list values are their
// wire codes; which item a code stands for is the page's business.
struct CommonParameters {
  std::uint8_t pttLimitSeconds = 60;
  std::uint8_t sleepDelaySeconds = 0;
  bool voiceCompanding = true;
  bool toneOnPttRelease = true;
  bool toneOnChannelSwitch = true;
  bool toneOnPowerOn = true;
  bool singleFrequency = false;
  bool authentication = false;
  TransmitPower power = TransmitPower::kLow;
  std::uint8_t serialRate = 0x44;
  std::uint8_t parity = 0xCC;
  std::uint8_t dataBits = 0x03;
  std::uint8_t stopBits = 0x00;
  std::uint8_t airSpeed = 0x22;
  bool operator==(const CommonParameters&) const = default;
};

// Frequencies of the sixteen rows of one channel group as 24-bit wire codes
// (kUnprogrammed for a channel never programmed).
struct ChannelFrequencies {
  std::uint8_t group = 1;
  std::array<std::uint32_t, kChannelRows> transmit{};
  std::array<std::uint32_t, kChannelRows> receive{};
  bool operator==(const ChannelFrequencies&) const = default;
};

struct ChannelFunctions {
  std::uint8_t group = 1;
  std::array<bool, kChannelRows> digital{};
  bool operator==(const ChannelFunctions&) const = default;
};

// Request payloads: frame bytes 4 up to, not including, the check byte.
Bytes ReadVersionPayload();
// 0x16 and 0x1E: 00 g.
Bytes ReadGroupPayload(std::uint8_t group);
Bytes WriteCommonPayload(const CommonParameters& parameters);
// nullopt when a code does not fit its 24 bits: nothing is cut to fit.
std::optional<Bytes> WriteFrequenciesPayload(const ChannelFrequencies& frequencies);
Bytes WriteFunctionsPayload(const ChannelFunctions& functions);
Bytes ReadManualPowerPayload();
Bytes WriteManualPowerPayload(std::uint8_t trackbarPosition);

// Response decoders. `frame` starts at byte 0; positions beyond its end read as
// zero. Bits 4 and 6 of the flags and bytes 4, 5 and 15 are not read.
CommonParameters DecodeCommon(ByteView frame);
ChannelFrequencies DecodeFrequencies(ByteView frame);
ChannelFunctions DecodeFunctions(ByteView frame);
// The trackbar position: 255 - byte 6.
std::uint8_t DecodeManualPower(ByteView frame);

}  // namespace trainradio::basic_info
