#pragma once
// The factory commands of the production-test page: request payloads, response
// decoding at fixed byte positions, and the small value tables they use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/frame.h"

namespace trainradio::protest {

// Request and response codes.
namespace code {
inline constexpr std::uint8_t kSwitchBand = 0x10;
inline constexpr std::uint8_t kSwitchBandDone = 0x11;
inline constexpr std::uint8_t kReadBand = 0x9D;
inline constexpr std::uint8_t kBandRead = 0x9E;
inline constexpr std::uint8_t kWriteBand = 0x9B;
inline constexpr std::uint8_t kBandWritten = 0x9C;
inline constexpr std::uint8_t kReadBasic = 0x93;
inline constexpr std::uint8_t kBasicRead = 0x94;
inline constexpr std::uint8_t kWriteBasic = 0x91;
inline constexpr std::uint8_t kBasicWritten = 0x92;
inline constexpr std::uint8_t kReadReadings = 0x95;
inline constexpr std::uint8_t kReadingsRead = 0x96;
inline constexpr std::uint8_t kTransmitTest = 0x97;
inline constexpr std::uint8_t kTransmitDone = 0x98;
inline constexpr std::uint8_t kReadMachine = 0x99;
inline constexpr std::uint8_t kMachineRead = 0x9A;
inline constexpr std::uint8_t kInitMachine = 0x9F;
inline constexpr std::uint8_t kMachineInitialised = 0x90;
inline constexpr std::uint8_t kSetFieldStrength = 0xA0;
inline constexpr std::uint8_t kFieldStrengthSet = 0xA1;
inline constexpr std::uint8_t kSetSquelch = 0xA4;
inline constexpr std::uint8_t kSquelchSet = 0xA5;
}  // namespace code

// Byte positions counted from byte 0 of a frame.
namespace offset {
inline constexpr std::size_t kPayload = 6;
inline constexpr std::size_t kBand = 6;            // eight frequencies, three bytes each
inline constexpr std::size_t kPowerControl = 6;
inline constexpr std::size_t kSensitivity = 7;
inline constexpr std::size_t kReserved = 8;
inline constexpr std::size_t kPromptVolume = 9;
inline constexpr std::size_t kAnalogueDeviation = 10;
inline constexpr std::size_t kFrequencyAdjust = 11;
inline constexpr std::size_t kBalancedModulation = 12;
inline constexpr std::size_t kDigitalDeviation = 13;
inline constexpr std::size_t kPowerLevel = 14;
inline constexpr std::size_t kBandPointCode = 15;
inline constexpr std::size_t kFieldStrength = 6;   // 16-bit
inline constexpr std::size_t kSupply = 8;          // 16-bit
inline constexpr std::size_t kDataQuality = 10;
inline constexpr std::size_t kSquelchValue = 11;   // 16-bit
inline constexpr std::size_t kStandingWave = 13;   // 16-bit
inline constexpr std::size_t kMachineType = 6;
inline constexpr std::size_t kMachineCode = 7;     // 24-bit
inline constexpr std::size_t kVersion = 10;
}  // namespace offset

// Every request carries these two bytes before its payload.
inline constexpr std::array<std::uint8_t, 2> kRequestHead{0x00, 0x01};

enum class BandPoint { kNone, kLow, kMid, kHigh, kTest };

inline constexpr std::uint8_t kPowerHigh = 0x11;
inline constexpr std::uint8_t kPowerLow = 0x22;

inline constexpr std::uint8_t kTransmitOn = 0x55;
inline constexpr std::uint8_t kTransmitOff = 0x00;

inline constexpr std::uint8_t kFieldStrengthFirstBar = 0x11;
inline constexpr std::uint8_t kFieldStrengthFifthBar = 0x22;
inline constexpr std::uint8_t kFieldStrengthDefault = 0x33;
inline constexpr std::uint8_t kSquelchPresent = 0x11;
inline constexpr std::uint8_t kSquelchDefault = 0x33;

// 0x11 / 0x22 / 0x33 for the three points, 0x00 for none and the test channel.
std::uint8_t BandPointCode(BandPoint point);
// The point of a band point code; none for any other byte.
BandPoint BandPointFromCode(std::uint8_t code);
// Selector byte of the switch command: 0xF1..0xF3, 0xF0 for the test channel
// (and, never sent, for none).
std::uint8_t SwitchSelector(BandPoint point);

// Transmit-test mode bytes, by radio button.
enum class TransmitMode { kNone, kDigital1, kDigital2, kAnalogue };
std::uint8_t TransmitModeCode(TransmitMode mode);

// One stored set of basic parameters: eight integers in slot order.
inline constexpr std::size_t kSlotCount = 8;
inline constexpr std::size_t kSlotPowerControl = 0;
inline constexpr std::size_t kSlotPromptVolume = 1;
inline constexpr std::size_t kSlotBalancedModulation = 2;
inline constexpr std::size_t kSlotReserved = 3;
inline constexpr std::size_t kSlotDigitalDeviation = 4;
inline constexpr std::size_t kSlotAnalogueDeviation = 5;
inline constexpr std::size_t kSlotSensitivity = 6;
inline constexpr std::size_t kSlotFrequencyAdjust = 7;

struct ParameterSet {
  std::array<int, kSlotCount> slots{};
  bool operator==(const ParameterSet&) const = default;
};

// The six stored sets, A1 A2 B1 B2 C1 C2 (letter: point, digit: 1 high / 2 low power).
inline constexpr std::size_t kSetCount = 6;
using ParameterSets = std::array<ParameterSet, kSetCount>;
inline constexpr std::array<const char*, kSetCount> kSetNames{"A1", "A2", "B1", "B2", "C1", "C2"};

// Index into ParameterSets for a point and power level code; -1 for none/test.
int SetIndex(BandPoint point, std::uint8_t powerLevel);

// The seven shown parameters: their slot, their byte in the block, their name
// (the caption on the page and the stem of the file keys), in file order.
struct ParameterField {
  std::size_t slot;
  std::size_t blockOffset;
  const char* name;
};
inline constexpr std::size_t kFieldCount = 7;
inline constexpr std::array<ParameterField, kFieldCount> kParameterFields{{
    {kSlotPowerControl, offset::kPowerControl, "功率控制"},
    {kSlotPromptVolume, offset::kPromptVolume, "提示音量"},
    {kSlotBalancedModulation, offset::kBalancedModulation, "平衡调制"},
    {kSlotDigitalDeviation, offset::kDigitalDeviation, "数字频偏"},
    {kSlotAnalogueDeviation, offset::kAnalogueDeviation, "模拟频偏"},
    {kSlotSensitivity, offset::kSensitivity, "灵敏度"},
    {kSlotFrequencyAdjust, offset::kFrequencyAdjust, "频率调整"},
}};

// The eight band frequencies in wire order: low tx, low rx, mid tx, mid rx,
// high tx, high rx, default tx, default rx.
inline constexpr std::size_t kBandCount = 8;
using BandTexts = std::array<std::string, kBandCount>;

// The seven parameter texts in kParameterFields order.
using ParameterTexts = std::array<std::string, kFieldCount>;

// --- requests: the bytes from offset 4 (the 00 01 head, then the payload) ---
Bytes SwitchPayload(BandPoint point, std::string_view transmit, std::string_view receive);
Bytes WriteBandPayload(const BandTexts& band);
Bytes ReadBasicPayload(std::uint8_t powerLevel, BandPoint point);
// A text's number above 255 goes out as its low 8 bits.
Bytes WriteBasicPayload(const ParameterTexts& values, std::uint8_t powerLevel, BandPoint point);
Bytes TransmitPayload(TransmitMode mode, bool on);
// The machine code's low 24 bits, most significant byte first.
Bytes InitMachinePayload(std::uint8_t typeCode, std::uint32_t machineCode);
Bytes SelectorPayload(std::uint8_t selector);
Bytes EmptyPayload();

// --- responses: read from the zero-filled receive copy ---
using FrameBuffer = std::array<std::uint8_t, frame::kReceiveSlotSize>;

BandTexts DecodeBand(const FrameBuffer& frame);

struct BasicBlock {
  ParameterTexts texts;     // kParameterFields order, decimal
  ParameterSet set;         // all eight slots, reserved byte included
  std::uint8_t powerLevel = 0;
  std::uint8_t bandPointCode = 0;
};
BasicBlock DecodeBasic(const FrameBuffer& frame);

struct Readings {
  std::string fieldStrength, supply, dataQuality, squelch, standingWave;
};
Readings DecodeReadings(const FrameBuffer& frame);

// "理想--", "优良--", "一般--" or "较差--" followed by the decimal value.
std::string QualityText(std::uint8_t quality);

struct MachineInfo {
  std::uint8_t typeCode = 0;
  std::string machineCode;  // "%07d" cut to seven characters
  std::string version;      // UTF-8
};
MachineInfo DecodeMachine(const FrameBuffer& frame);

}  // namespace trainradio::protest
