#pragma once
// Byte layout of the basic-information commands and the value tables of the
// page's drop-down lists. Offsets count from byte 0 of the frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/frame.h"

namespace trainradio::basic_info {

// Command codes; each response is the request's code plus one.
inline constexpr std::uint8_t kReadVersion = 0x99;
inline constexpr std::uint8_t kVersionResponse = 0x9A;
inline constexpr std::uint8_t kReadCommon = 0x22;
inline constexpr std::uint8_t kCommonResponse = 0x23;
inline constexpr std::uint8_t kWriteCommon = 0x20;
inline constexpr std::uint8_t kCommonWritten = 0x21;
inline constexpr std::uint8_t kReadFrequencies = 0x16;
inline constexpr std::uint8_t kFrequenciesResponse = 0x17;
inline constexpr std::uint8_t kWriteFrequencies = 0x14;
inline constexpr std::uint8_t kFrequenciesWritten = 0x15;
inline constexpr std::uint8_t kReadFunctions = 0x1E;
inline constexpr std::uint8_t kFunctionsResponse = 0x1F;
inline constexpr std::uint8_t kWriteFunctions = 0x1C;
inline constexpr std::uint8_t kFunctionsWritten = 0x1D;
inline constexpr std::uint8_t kReadManualPower = 0x7A;
inline constexpr std::uint8_t kManualPowerResponse = 0x7B;
inline constexpr std::uint8_t kWriteManualPower = 0x78;
inline constexpr std::uint8_t kManualPowerWritten = 0x79;

// Common-parameter block (request 0x20, response 0x23).
inline constexpr std::size_t kOffsetBlockFixed0 = 4;  // 0x00 when sent
inline constexpr std::size_t kOffsetBlockFixed1 = 5;  // 0x01 when sent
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

inline constexpr std::uint8_t kPowerLowCode = 0x22;
inline constexpr std::uint8_t kPowerHighCode = 0x11;
inline constexpr std::uint8_t kPowerManualCode = 0x00;

// Channel requests and responses: 00 g, then one record per row.
inline constexpr std::size_t kOffsetGroupPad = 4;
inline constexpr std::size_t kOffsetGroup = 5;
inline constexpr std::size_t kOffsetFirstRow = 6;
inline constexpr std::size_t kFrequencyRecordSize = 6;  // transmit (3), receive (3)
inline constexpr std::size_t kFunctionRecordSize = 3;   // function byte, 00, 00
inline constexpr std::uint8_t kFunctionDigital = 0x80;
inline constexpr std::uint32_t kUnprogrammedFrequency = 0xFFFFFF;

inline constexpr std::size_t SendFrequencyOffset(std::size_t row) {
  return kOffsetFirstRow + kFrequencyRecordSize * row;
}
inline constexpr std::size_t ReceiveFrequencyOffset(std::size_t row) {
  return SendFrequencyOffset(row) + 3;
}
inline constexpr std::size_t FunctionOffset(std::size_t row) {
  return kOffsetFirstRow + kFunctionRecordSize * row;
}
inline constexpr std::size_t kFrequencyRequestEnd = SendFrequencyOffset(16);  // 102
inline constexpr std::size_t kFunctionRequestEnd = FunctionOffset(16);        // 54

// Manual power: 00 00, then 255 - trackbar position.
inline constexpr std::size_t kOffsetManualPower = 6;
inline constexpr std::size_t kManualPowerRequestEnd = 7;
inline constexpr int kManualPowerMax = 255;

// Version response: (length byte - 8) bytes of text from byte 10.
inline constexpr std::size_t kOffsetVersionText = 10;

// Byte `offset` of a received frame (zero beyond its end in the receive copy).
inline std::uint8_t GetByte(const std::uint8_t* frame, std::size_t offset) { return frame[offset]; }

// A drop-down list and the code each of its items has on the wire.
struct CodeTable {
  int controlId;
  std::size_t offset;
  std::array<std::string_view, 10> items;
  std::array<std::uint8_t, 10> codes;
  std::size_t count;
  int fallbackIndex;  // item for a code outside the table; -1 keeps the selection
  int startIndex;     // selection at start and after a reset
};

inline constexpr std::array<CodeTable, 5> kCodeTables{{
    {1394, kOffsetSerialRate,
     {"300", "600", "1200", "2400", "4800", "7200", "9600", "14400", "19200", "38400"},
     {0x03, 0x06, 0x11, 0x22, 0x33, 0x34, 0x44, 0x55, 0x66, 0x77}, 10, 9, 6},
    {1393, kOffsetParity, {"无校验", "偶校验", "奇校验"}, {0xCC, 0x3C, 0xC3}, 3, 0, 0},
    {1400, kOffsetDataBits, {"5", "6", "7", "8", "9"}, {0x00, 0x01, 0x02, 0x03, 0x07}, 5, 4, 3},
    {1401, kOffsetStopBits, {"1", "2"}, {0x00, 0x01}, 2, -1, 0},
    {1399, kOffsetAirSpeed, {"6400", "9600", "12800", "19200"}, {0x11, 0x22, 0x33, 0x44}, 4, 3, 1},
}};

// Item index for a received code, by the table's fall-back rule.
inline int ItemForCode(const CodeTable& table, std::uint8_t code) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.codes[i] == code) return static_cast<int>(i);
  }
  return table.fallbackIndex;
}

}  // namespace trainradio::basic_info
