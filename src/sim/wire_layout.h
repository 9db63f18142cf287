#pragma once
// Command codes and byte positions of the radio's requests and responses.
// Positions count from the start byte 0x96.

#include <cstddef>
#include <cstdint>

namespace trainradio::sim::wire {

// Request codes; the response is the code plus one unless noted.
inline constexpr std::uint8_t kReadVersion = 0x99;          // -> 0x9A
inline constexpr std::uint8_t kReadCommon = 0x22;
inline constexpr std::uint8_t kWriteCommon = 0x20;
inline constexpr std::uint8_t kReadFrequencies = 0x16;
inline constexpr std::uint8_t kWriteFrequencies = 0x14;
inline constexpr std::uint8_t kReadFunctions = 0x1E;
inline constexpr std::uint8_t kWriteFunctions = 0x1C;
inline constexpr std::uint8_t kReadManualPower = 0x7A;
inline constexpr std::uint8_t kWriteManualPower = 0x78;
inline constexpr std::uint8_t kReadIdentity = 0x52;
inline constexpr std::uint8_t kWriteIdentity = 0x50;
inline constexpr std::uint8_t kReadDispatch = 0x72;
inline constexpr std::uint8_t kWriteDispatch = 0x70;
inline constexpr std::uint8_t kReadKeys = 0x76;
inline constexpr std::uint8_t kWriteKeys = 0x74;
inline constexpr std::uint8_t kSwitchBandPoint = 0x10;
inline constexpr std::uint8_t kReadBand = 0x9D;
inline constexpr std::uint8_t kWriteBand = 0x9B;
inline constexpr std::uint8_t kReadTuning = 0x93;           // -> 0x94
inline constexpr std::uint8_t kWriteTuning = 0x91;          // -> 0x92
inline constexpr std::uint8_t kReadMonitoring = 0x95;       // -> 0x96
inline constexpr std::uint8_t kTransmitterTest = 0x97;
inline constexpr std::uint8_t kInitMachineType = 0x9F;      // -> 0x90
inline constexpr std::uint8_t kInitMachineTypeResponse = 0x90;
inline constexpr std::uint8_t kSetFieldStrength = 0xA0;
inline constexpr std::uint8_t kSetSquelch = 0xA4;

// Bytes 4 and 5 of most frames: 00 01 (00 00 in the identity frames).
inline constexpr std::size_t kOffsetHead4 = 4;
inline constexpr std::size_t kOffsetGroup = 5;          // channel group in channel frames
inline constexpr std::size_t kOffsetBody = 6;           // first field after the head

// Common parameters: bytes 4..15.
inline constexpr std::size_t kOffsetCommonBlock = 4;

// Channel frames: row r (0-based) at 6 + 6r (transmit) and 9 + 6r (receive);
// function byte at 6 + 3r followed by two zero bytes.
inline constexpr std::size_t kFrequencyRowStride = 6;
inline constexpr std::size_t kFunctionRowStride = 3;

// Manual power: byte 6.
inline constexpr std::size_t kOffsetManualPower = 6;

// Version response 0x9A: machine type, machine code, then the text.
inline constexpr std::size_t kOffsetMachineType = 6;
inline constexpr std::size_t kOffsetMachineCode = 7;    // 3 bytes, MSB first
inline constexpr std::size_t kOffsetVersionText = 10;

// Identity: code 6..8, owner name 9..27, owner information 28..90.
inline constexpr std::size_t kOffsetIdentityCode = 6;
inline constexpr std::size_t kOffsetOwnerName = 9;
inline constexpr std::size_t kOffsetOwnerInfo = 28;

// Train-dispatch parameters.
inline constexpr std::size_t kOffsetReadDispatchChannel = 6;  // request 0x72
inline constexpr std::size_t kOffsetDispatchNumber = 6;
inline constexpr std::size_t kOffsetStaffNumber = 7;
inline constexpr std::size_t kOffsetRadioType = 8;
inline constexpr std::size_t kOffsetDispatchChannel = 9;      // request 0x70, response 0x73

// Key settings: three 16-bit times (MSB first), then 21 key bytes.
inline constexpr std::size_t kOffsetLongPress = 6;
inline constexpr std::size_t kOffsetCombination = 8;
inline constexpr std::size_t kOffsetTestInterval = 10;
inline constexpr std::size_t kOffsetKeys = 12;

// Switch band point: selector, transmit, receive.
inline constexpr std::size_t kOffsetSwitchSelector = 6;
inline constexpr std::size_t kOffsetSwitchTransmit = 7;
inline constexpr std::size_t kOffsetSwitchReceive = 10;

// Band: eight frequencies of 3 bytes from byte 6.
inline constexpr std::size_t kOffsetBand = 6;

// Tuning: request 0x93 level 6, point 7; block 6..13, level 14, point 15.
inline constexpr std::size_t kOffsetReadTuningLevel = 6;
inline constexpr std::size_t kOffsetReadTuningPoint = 7;
inline constexpr std::size_t kOffsetTuningValues = 6;
inline constexpr std::size_t kOffsetTuningLevel = 14;
inline constexpr std::size_t kOffsetTuningPoint = 15;

// Monitoring readings (16-bit values MSB first).
inline constexpr std::size_t kOffsetFieldStrength = 6;
inline constexpr std::size_t kOffsetSupply = 8;
inline constexpr std::size_t kOffsetDataQuality = 10;
inline constexpr std::size_t kOffsetSquelchThreshold = 11;
inline constexpr std::size_t kOffsetStandingWave = 13;
inline constexpr std::size_t kMonitoringEnd = 15;

// Transmitter test: mode, on/off.
inline constexpr std::size_t kOffsetTransmitMode = 6;
inline constexpr std::size_t kOffsetTransmitSwitch = 7;
inline constexpr std::uint8_t kTransmitOn = 0x55;

// Initialise machine type: type, code (3 bytes MSB first).
inline constexpr std::size_t kOffsetInitType = 6;
inline constexpr std::size_t kOffsetInitCode = 7;

// Field-strength and squelch selectors.
inline constexpr std::size_t kOffsetSelector = 6;
inline constexpr std::uint8_t kSquelchTakePresent = 0x11;
inline constexpr std::uint8_t kSquelchDefault = 0x33;
inline constexpr std::uint16_t kDefaultSquelchThreshold = 480;

}  // namespace trainradio::sim::wire
