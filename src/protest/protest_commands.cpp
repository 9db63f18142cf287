/*
 * Turns the production-test page's value structs into request payloads and response frames back
 * into value structs, with the tables that map band points, power levels and transmit modes to
 * wire bytes. Every payload builder starts from Request, which sizes the payload to its check
 * byte's offset and sets the 01 of the head, then writes its fields at fixed offsets. Every
 * decoder reads fixed offsets of the frame with the GetU8, GetU16Be and GetU24Be helpers. Nothing
 * here keeps state or talks to the radio.
 */
#include "protest/protest_commands.h"

#include <cstdio>

#include "core/byte_fields.h"
#include "session/version_text.h"

namespace trainradio::protest {

namespace {

// Offset of each request's check byte: where its payload ends.
constexpr std::size_t kSwitchEnd = 13;
// A request with no payload ends right after the head bytes at 4 and 5, so its check byte sits at
// 6.
constexpr std::size_t kNoPayloadEnd = 6;
// Eight three-byte frequencies from byte 6: 6 + 3 * 8 = 30.
constexpr std::size_t kWriteBandEnd = offset::kBand + 3 * kBandCount;
// The basic read carries the power byte at 6 and the point byte at 7, so it ends at 8.
constexpr std::size_t kReadBasicEnd = 8;
// The basic block's last byte is the band point code at 15, so the check byte is 16.
constexpr std::size_t kWriteBasicEnd = offset::kBandPointCode + 1;
constexpr std::size_t kTransmitEnd = 8;
// The machine type at 6 and the 24-bit code at 7 to 9 put the check byte at 10.
constexpr std::size_t kInitEnd = 10;
constexpr std::size_t kSelectorEnd = 7;

constexpr std::size_t kMachineCodeDigits = 7;

// A request payload with its 00 01 head already set.
RequestPayload Request(std::size_t frameEnd) {
  RequestPayload p(frameEnd);
  p.U8(offset::kHead + 1, 0x01);
  return p;
}

}  // namespace

std::uint8_t BandPointCode(BandPoint point) {
  switch (point) {
    case BandPoint::kLow: return 0x11;
    case BandPoint::kMid: return 0x22;
    case BandPoint::kHigh: return 0x33;
    default: return 0x00;
  }
}

BandPoint BandPointFromCode(std::uint8_t value) {
  switch (value) {
    case 0x11: return BandPoint::kLow;
    case 0x22: return BandPoint::kMid;
    case 0x33: return BandPoint::kHigh;
    default: return BandPoint::kNone;
  }
}

std::uint8_t SwitchSelector(BandPoint point) {
  switch (point) {
    case BandPoint::kLow: return 0xF1;
    case BandPoint::kMid: return 0xF2;
    case BandPoint::kHigh: return 0xF3;
    default: return 0xF0;
  }
}

std::uint8_t TransmitModeCode(TransmitMode mode) {
  switch (mode) {
    case TransmitMode::kDigital2: return 0xAA;
    case TransmitMode::kAnalogue: return 0x55;
    default: return 0x00;
  }
}

int SetIndex(BandPoint point, std::uint8_t powerLevel) {
  int letter = -1;
  if (point == BandPoint::kLow) letter = 0;
  if (point == BandPoint::kMid) letter = 1;
  if (point == BandPoint::kHigh) letter = 2;
  // None, test and any point not listed above have no stored set.
  if (letter < 0) return -1;
  // The letter picks the pair and the power picks its member. For example, kMid at kPowerLow gives
  // 1 * 2 + 1 = 3, which is B2. Any power byte other than kPowerLow counts as the digit-1 member.
  return letter * 2 + (powerLevel == kPowerLow ? 1 : 0);
}

std::size_t BandIndexOf(BandPoint point) {
  switch (point) {
    // The band holds its pairs in low, mid, high order, so mid starts at 2 and high at 4. Low,
    // none and test all give 0.
    case BandPoint::kMid: return 2;
    case BandPoint::kHigh: return 4;
    default: return 0;
  }
}

ParameterSet SetOf(const BasicBlock& block) {
  ParameterSet set;
  // The block's byte order is not the slot order, and kParameterFields maps one to the other. For
  // example, field 1 (prompt volume, block byte 9) lands in slot 1, while sensitivity (block byte
  // 7) lands in slot 6.
  for (std::size_t i = 0; i < kFieldCount; ++i) set.slots[kParameterFields[i].slot] = block.values[i];
  // The reserved byte has no field entry, so it is copied into its own slot here. BlockOf does not
  // carry it back, so a block built from a set keeps reserved at its default 0.
  set.slots[kSlotReserved] = block.reserved;
  return set;
}

BasicBlock BlockOf(const ParameterSet& set, std::uint8_t powerLevel, BandPoint point) {
  BasicBlock block;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    // Each value is narrowed to a byte; the header requires values to lie in 0..255.
    block.values[i] = static_cast<std::uint8_t>(set.slots[kParameterFields[i].slot]);
  }
  block.powerLevel = powerLevel;
  block.bandPointCode = BandPointCode(point);
  return block;
}

std::string QualityText(std::uint8_t quality) {
  const char* word = "较差--";
  // The limits are strict. 231 and up is 理想, 211 to 230 is 优良, 171 to 210 is 一般, and 170 or less
  // is 较差. For example, 215 gives "优良--215".
  if (quality > 230) word = "理想--";
  else if (quality > 210) word = "优良--";
  else if (quality > 170) word = "一般--";
  return word + std::to_string(quality);
}

// --- requests ------------------------------------------------------------------

Bytes SwitchPayload(const SwitchRequest& request) {
  RequestPayload p = Request(kSwitchEnd);
  p.U8(offset::kSwitchSelector, SwitchSelector(request.point));
  p.U24(offset::kSwitchTransmit, request.transmit);
  p.U24(offset::kSwitchReceive, request.receive);
  return p.Take();
}

Bytes WriteBandPayload(const BandCodes& band) {
  RequestPayload p = Request(kWriteBandEnd);
  // Each frequency is a 24-bit field at 6 + 3i. For example, the mid transmit (i = 2) sits in
  // bytes 12 to 14.
  for (std::size_t i = 0; i < kBandCount; ++i) p.U24(offset::kBand + 3 * i, band[i]);
  return p.Take();
}

Bytes ReadBasicPayload(std::uint8_t powerLevel, BandPoint point) {
  RequestPayload p = Request(kReadBasicEnd);
  p.U8(offset::kReadPowerLevel, powerLevel);
  p.U8(offset::kReadBandPoint, BandPointCode(point));
  return p.Take();
}

Bytes WriteBasicPayload(const BasicBlock& block) {
  RequestPayload p = Request(kWriteBasicEnd);
  // Only the seven fields and the two codes are written; reserved byte 8 is not set here.
  for (std::size_t i = 0; i < kFieldCount; ++i) p.U8(kParameterFields[i].blockOffset, block.values[i]);
  p.U8(offset::kPowerLevel, block.powerLevel);
  p.U8(offset::kBandPointCode, block.bandPointCode);
  return p.Take();
}

Bytes TransmitPayload(TransmitMode mode, bool on) {
  RequestPayload p = Request(kTransmitEnd);
  p.U8(offset::kTransmitMode, TransmitModeCode(mode));
  p.U8(offset::kTransmitSwitch, on ? kTransmitOn : kTransmitOff);
  return p.Take();
}

Bytes InitMachinePayload(std::uint8_t typeCode, std::uint32_t machineCode) {
  RequestPayload p = Request(kInitEnd);
  p.U8(offset::kMachineType, typeCode);
  p.U24(offset::kMachineCode, machineCode);
  return p.Take();
}

Bytes SelectorPayload(std::uint8_t selector) {
  RequestPayload p = Request(kSelectorEnd);
  p.U8(offset::kSelector, selector);
  return p.Take();
}

Bytes EmptyPayload() { return Request(kNoPayloadEnd).Take(); }

// --- responses -------------------------------------------------------------------

BandCodes DecodeBand(ByteView frame) {
  BandCodes band{};
  for (std::size_t i = 0; i < kBandCount; ++i) band[i] = GetU24Be(frame, offset::kBand + 3 * i);
  return band;
}

BasicBlock DecodeBasic(ByteView frame) {
  BasicBlock block;
  // The reserved byte is kept as read, even though a write never sends it back.
  for (std::size_t i = 0; i < kFieldCount; ++i) block.values[i] = GetU8(frame, kParameterFields[i].blockOffset);
  block.reserved = GetU8(frame, offset::kReserved);
  block.powerLevel = GetU8(frame, offset::kPowerLevel);
  block.bandPointCode = GetU8(frame, offset::kBandPointCode);
  return block;
}

ReadingValues DecodeReadingValues(ByteView frame) {
  ReadingValues v;
  v.fieldStrength = GetU16Be(frame, offset::kFieldStrength);
  v.supply = GetU16Be(frame, offset::kSupply);
  v.dataQuality = GetU8(frame, offset::kDataQuality);
  v.squelch = GetU16Be(frame, offset::kSquelchValue);
  v.standingWave = GetU16Be(frame, offset::kStandingWave);
  return v;
}

Readings DecodeReadings(ByteView frame) {
  const ReadingValues v = DecodeReadingValues(frame);
  Readings r;
  r.fieldStrength = std::to_string(v.fieldStrength);
  r.supply = std::to_string(v.supply);
  r.dataQuality = QualityText(v.dataQuality);
  r.squelch = std::to_string(v.squelch);
  r.standingWave = std::to_string(v.standingWave);
  return r;
}

std::string MachineCodeText(std::uint32_t code) {
  char digits[16];
  // The format pads to at least seven digits, so 42 gives "0000042". The 16-byte buffer holds any
  // 32-bit value.
  std::snprintf(digits, sizeof digits, "%07u", static_cast<unsigned>(code));
  // A longer value keeps its first seven characters. For example, the largest 24-bit code,
  // 16777215, shows as "1677721".
  return std::string(digits).substr(0, kMachineCodeDigits);
}

MachineInfo DecodeMachine(ByteView frame) {
  MachineInfo info;
  info.typeCode = GetU8(frame, offset::kMachineType);
  info.machineCode = MachineCodeText(GetU24Be(frame, offset::kMachineCode));
  // The version text is taken from the whole frame, not from a fixed offset here.
  info.version = VersionText(frame);
  return info;
}

}  // namespace trainradio::protest
