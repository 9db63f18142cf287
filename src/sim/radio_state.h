#pragma once
// Everything one simulated single-channel train radio remembers. Plain data with
// value equality, so that tests can compare two radios after a copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trainradio::sim {

inline constexpr std::size_t kChannelGroups = 8;
inline constexpr std::size_t kChannelsPerGroup = 16;
inline constexpr std::size_t kChannelCount = kChannelGroups * kChannelsPerGroup;  // 128
inline constexpr std::uint32_t kUnprogrammedFrequency = 0xFFFFFF;  // reads as FF FF FF
inline constexpr std::size_t kCommonBlockSize = 12;    // bytes 4..15 of 0x20 / 0x23
inline constexpr std::size_t kOwnerNameSize = 19;
inline constexpr std::size_t kOwnerInfoSize = 63;
inline constexpr std::size_t kKeyCount = 21;
inline constexpr std::size_t kBandFrequencyCount = 8;
inline constexpr std::size_t kTuningValueCount = 8;    // bytes 6..13 of 0x91 / 0x94
inline constexpr std::size_t kMaxVersionLength = 98;   // plus its terminating zero on the wire

struct Channel {
  std::uint32_t transmit = kUnprogrammedFrequency;  // 24-bit count of 6.25 kHz steps
  std::uint32_t receive = kUnprogrammedFrequency;
  std::uint8_t function = 0x00;                     // bit 7: digital
  bool operator==(const Channel&) const = default;
};

struct BasicInfo {
  std::string version;                              // ASCII/GBK bytes, at most 98
  std::array<std::uint8_t, kCommonBlockSize> common{};
  std::array<Channel, kChannelCount> channels{};
  std::uint8_t manualPower = 0x80;                  // wire value: 255 - trackbar position
  bool operator==(const BasicInfo&) const = default;
};

struct DispatchParameters {
  std::uint8_t dispatchNumber = 1;
  std::uint8_t staffNumber = 1;
  std::uint8_t radioType = 0;                       // 0 handheld .. 3 conventional
  bool operator==(const DispatchParameters&) const = default;
};

struct KeySettings {
  std::uint16_t longPressMs = 1000;
  std::uint16_t combinationMs = 500;
  std::uint16_t testIntervalMs = 6000;
  std::array<std::uint8_t, kKeyCount> keys{};       // bit 7 key, bit 6 machine test
  bool operator==(const KeySettings&) const = default;
};

struct UserInfo {
  std::uint32_t identityCode = 0;                   // 24 bits
  std::array<std::uint8_t, kOwnerNameSize> ownerName{};  // GBK, zero-padded
  std::array<std::uint8_t, kOwnerInfoSize> ownerInfo{};  // GBK, zero-padded
  std::array<DispatchParameters, kChannelCount> dispatch{};  // channel 1..128
  KeySettings keys{};
  bool operator==(const UserInfo&) const = default;
};

// Tuning sets by band point (low, mid, high) and power level (high, low), plus
// one scratch set for requests that name no band point or an unknown level.
inline constexpr std::size_t kTuningSetCount = 7;
inline constexpr std::size_t kScratchTuningSet = 6;

struct Monitoring {
  // Centre values; each reading varies a little around them.
  std::uint16_t fieldStrength = 1850;
  std::uint16_t supply = 742;
  std::uint8_t dataQuality = 236;
  std::uint16_t squelchLevel = 512;                 // present squelch level
  std::uint16_t standingWave = 112;                 // while transmitting; 0 otherwise
  bool operator==(const Monitoring&) const = default;
};

// The five readings of one readings answer, exactly as the radio sends them.
struct ReadingSet {
  std::uint16_t fieldStrength = 0;
  std::uint16_t supply = 0;
  std::uint8_t dataQuality = 0;
  std::uint16_t squelch = 0;        // the SQ threshold value
  std::uint16_t standingWave = 0;
  bool operator==(const ReadingSet&) const = default;
};
inline constexpr std::size_t kMaxScriptedReadings = 1000;

struct ProductionInfo {
  std::array<std::uint32_t, kBandFrequencyCount> band{};  // wire order of 0x9B / 0x9E
  std::uint8_t bandSelector = 0xF0;                 // last switch selector (0xF0 test channel)
  std::uint32_t operatingTransmit = 0;
  std::uint32_t operatingReceive = 0;
  std::array<std::array<std::uint8_t, kTuningValueCount>, kTuningSetCount> tuning{};
  Monitoring monitoring{};
  bool transmitting = false;
  std::uint8_t transmitMode = 0x00;                 // 0x00, 0xAA, 0x55
  std::uint8_t machineType = 0x21;
  std::uint32_t machineCode = 810001;               // 24 bits
  std::uint8_t fieldStrengthLevel = 0x33;           // last 0xA0 selector
  std::uint8_t squelchSelector = 0x33;              // last 0xA4 selector
  std::uint16_t squelchThreshold = 480;             // reported in the monitoring readings
  // When not empty, what the radio answers to readings requests instead of
  // the varying readings above: the sets in turn, exactly (whatever the
  // transmitter and the SQ threshold), the last one repeating. At most
  // kMaxScriptedReadings; see RadioModel::SetReadingScript.
  std::vector<ReadingSet> readingScript;
  bool operator==(const ProductionInfo&) const = default;
};

struct RadioState {
  BasicInfo basic{};
  UserInfo user{};
  ProductionInfo production{};
  bool operator==(const RadioState&) const = default;
};

// A believable factory-fresh radio: a few programmed channels in group 1, the
// rest unprogrammed, an owner, tuning values and readings.
RadioState DefaultRadioState();

// Index of the tuning set for a band point code (0x11/0x22/0x33) and power level
// code (0x11 high, 0x22 low); the scratch set for anything else.
std::size_t TuningSetIndex(std::uint8_t bandPoint, std::uint8_t powerLevel);

}  // namespace trainradio::sim
