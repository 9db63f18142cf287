#pragma once
// The factory commands of the production-test page as pure code: value
// structs to request payloads, response frames to value structs. Every field
// is read and written through the bounds-checked helpers, so a short response
// reads as zeros beyond its end and nothing is ever cut to fit a field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/frame.h"

namespace trainradio::protest {

// Requests and their answers (mostly the request's code plus one).
namespace code {
inline constexpr std::uint8_t kSwitchBand = 0x10, kSwitchBandDone = 0x11;
inline constexpr std::uint8_t kReadBand = 0x9D, kBandRead = 0x9E;
inline constexpr std::uint8_t kWriteBand = 0x9B, kBandWritten = 0x9C;
inline constexpr std::uint8_t kReadBasic = 0x93, kBasicRead = 0x94;
inline constexpr std::uint8_t kWriteBasic = 0x91, kBasicWritten = 0x92;
inline constexpr std::uint8_t kReadReadings = 0x95, kReadingsRead = 0x96;
inline constexpr std::uint8_t kTransmitTest = 0x97, kTransmitDone = 0x98;
inline constexpr std::uint8_t kReadMachine = 0x99, kMachineRead = 0x9A;
inline constexpr std::uint8_t kInitMachine = 0x9F, kMachineInitialised = 0x90;
inline constexpr std::uint8_t kSetFieldStrength = 0xA0, kFieldStrengthSet = 0xA1;
inline constexpr std::uint8_t kSetSquelch = 0xA4, kSquelchSet = 0xA5;
}  // namespace code

// Byte positions counted from byte 0 of a frame.
namespace offset {
inline constexpr std::size_t kHead = 4;            // 00 01 in every request
inline constexpr std::size_t kSwitchSelector = 6;
inline constexpr std::size_t kSwitchTransmit = 7;  // 24-bit
inline constexpr std::size_t kSwitchReceive = 10;  // 24-bit
inline constexpr std::size_t kBand = 6;            // eight frequencies, three bytes each
inline constexpr std::size_t kReadPowerLevel = 6;  // request 0x93
inline constexpr std::size_t kReadBandPoint = 7;
inline constexpr std::size_t kPowerControl = 6;    // basic block of 0x91 / 0x94
inline constexpr std::size_t kSensitivity = 7;
inline constexpr std::size_t kReserved = 8;
inline constexpr std::size_t kPromptVolume = 9;
inline constexpr std::size_t kAnalogueDeviation = 10;
inline constexpr std::size_t kFrequencyAdjust = 11;
inline constexpr std::size_t kBalancedModulation = 12;
inline constexpr std::size_t kDigitalDeviation = 13;
inline constexpr std::size_t kPowerLevel = 14;
inline constexpr std::size_t kBandPointCode = 15;
inline constexpr std::size_t kFieldStrength = 6;   // readings of 0x96, 16-bit
inline constexpr std::size_t kSupply = 8;          // 16-bit
inline constexpr std::size_t kDataQuality = 10;
inline constexpr std::size_t kSquelchValue = 11;   // 16-bit
inline constexpr std::size_t kStandingWave = 13;   // 16-bit
inline constexpr std::size_t kTransmitMode = 6;    // request 0x97
inline constexpr std::size_t kTransmitSwitch = 7;
inline constexpr std::size_t kMachineType = 6;     // 0x9F and 0x9A
inline constexpr std::size_t kMachineCode = 7;     // 24-bit
inline constexpr std::size_t kSelector = 6;        // 0xA0, 0xA4
}  // namespace offset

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
inline constexpr int kParameterMax = 255;

// The eight band frequencies in wire order: low tx, low rx, mid tx, mid rx,
// high tx, high rx, default tx, default rx.
inline constexpr std::size_t kBandCount = 8;
using BandTexts = std::array<std::string, kBandCount>;
// The same as wire codes (24-bit counts of 6.25 kHz steps).
using BandCodes = std::array<std::uint32_t, kBandCount>;

// Index of a point's transmit frequency in the band (receive is the next one);
// none and test have no place in the band and give the low point's.
std::size_t BandIndexOf(BandPoint point);

// --- value structs -------------------------------------------------------------

// Switch command 0x10: the point and its pair of wire codes.
struct SwitchRequest {
  BandPoint point = BandPoint::kNone;
  std::uint32_t transmit = 0;
  std::uint32_t receive = 0;
};

// Basic parameter block of 0x91 and 0x94.
struct BasicBlock {
  std::array<std::uint8_t, kFieldCount> values{};  // kParameterFields order
  std::uint8_t reserved = 0;                        // read from byte 8; 0x00 goes out
  std::uint8_t powerLevel = kPowerHigh;
  std::uint8_t bandPointCode = 0;
  bool operator==(const BasicBlock&) const = default;
};
// The set a block fills: the seven values and the reserved byte in slot order.
ParameterSet SetOf(const BasicBlock& block);
// The block that writes a stored set at a point and power level. The set's
// values must lie in 0..255 (checked before anything is sent).
BasicBlock BlockOf(const ParameterSet& set, std::uint8_t powerLevel, BandPoint point);

// The readings of 0x96 as the page shows them.
struct Readings {
  std::string fieldStrength, supply, dataQuality, squelch, standingWave;
  bool operator==(const Readings&) const = default;
};

// The readings of 0x96 as the radio's numbers (a test plan judges these).
struct ReadingValues {
  std::uint16_t fieldStrength = 0;
  std::uint16_t supply = 0;
  std::uint8_t dataQuality = 0;
  std::uint16_t squelch = 0;
  std::uint16_t standingWave = 0;
  bool operator==(const ReadingValues&) const = default;
};

// "理想--", "优良--", "一般--" or "较差--" followed by the decimal value.
std::string QualityText(std::uint8_t quality);

struct MachineInfo {
  std::uint8_t typeCode = 0;
  std::string machineCode;  // "%07d" cut to seven characters
  std::string version;      // UTF-8
};

// --- requests: the bytes from offset 4 (the 00 01 head, then the payload) ------
// Wire codes must fit 24 bits; the page's checks make sure they do, and the
// 7-digit machine codes always do.
Bytes SwitchPayload(const SwitchRequest& request);
Bytes WriteBandPayload(const BandCodes& band);
Bytes ReadBasicPayload(std::uint8_t powerLevel, BandPoint point);
Bytes WriteBasicPayload(const BasicBlock& block);
Bytes TransmitPayload(TransmitMode mode, bool on);
Bytes InitMachinePayload(std::uint8_t typeCode, std::uint32_t machineCode);
Bytes SelectorPayload(std::uint8_t selector);
Bytes EmptyPayload();

// --- responses: `frame` starts at byte 0 ----------------------------------------
BandCodes DecodeBand(ByteView frame);
BasicBlock DecodeBasic(ByteView frame);
Readings DecodeReadings(ByteView frame);
ReadingValues DecodeReadingValues(ByteView frame);
MachineInfo DecodeMachine(ByteView frame);
// The text a machine code shows as: "%07d" cut to seven characters.
std::string MachineCodeText(std::uint32_t code);

}  // namespace trainradio::protest
