#include "protest/protest_commands.h"

#include <algorithm>
#include <cstdio>

#include "core/frequency.h"
#include "core/gbk.h"
#include "exchange/version_text.h"

namespace trainradio::protest {

namespace {


std::uint16_t GetU16Be(const FrameBuffer& f, std::size_t at) {
  return static_cast<std::uint16_t>((f[at] << 8) | f[at + 1]);
}

std::uint32_t GetU24Be(const FrameBuffer& f, std::size_t at) {
  return (static_cast<std::uint32_t>(f[at]) << 16) | (static_cast<std::uint32_t>(f[at + 1]) << 8) |
         f[at + 2];
}

void PutU24Be(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>((value >> 16) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutFrequency(Bytes& out, std::string_view text) {
  std::uint8_t b[3];
  PutFrequencyCode(FrequencyCode(text), b);
  out.insert(out.end(), b, b + 3);
}

Bytes Head() { return Bytes(kRequestHead.begin(), kRequestHead.end()); }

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
  if (letter < 0) return -1;
  return letter * 2 + (powerLevel == kPowerLow ? 1 : 0);
}

Bytes SwitchPayload(BandPoint point, std::string_view transmit, std::string_view receive) {
  Bytes out = Head();
  out.push_back(SwitchSelector(point));
  PutFrequency(out, transmit);
  PutFrequency(out, receive);
  return out;
}

Bytes WriteBandPayload(const BandTexts& band) {
  Bytes out = Head();
  for (const auto& text : band) PutFrequency(out, text);
  return out;
}

Bytes ReadBasicPayload(std::uint8_t powerLevel, BandPoint point) {
  Bytes out = Head();
  out.push_back(powerLevel);
  out.push_back(BandPointCode(point));
  return out;
}

Bytes WriteBasicPayload(const ParameterTexts& values, std::uint8_t powerLevel, BandPoint point) {
  Bytes out = Head();
  out.resize(offset::kBandPointCode - frame::kOffsetPayload + 1, 0);
  auto at = [&](std::size_t frameOffset) -> std::uint8_t& {
    return out[frameOffset - frame::kOffsetPayload];
  };
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    at(kParameterFields[i].blockOffset) = static_cast<std::uint8_t>(LeadingNumber(values[i]) & 0xFF);
  }
  at(offset::kReserved) = 0x00;
  at(offset::kPowerLevel) = powerLevel;
  at(offset::kBandPointCode) = BandPointCode(point);
  return out;
}

Bytes TransmitPayload(TransmitMode mode, bool on) {
  Bytes out = Head();
  out.push_back(TransmitModeCode(mode));
  out.push_back(on ? kTransmitOn : kTransmitOff);
  return out;
}

Bytes InitMachinePayload(std::uint8_t typeCode, std::uint32_t machineCode) {
  Bytes out = Head();
  out.push_back(typeCode);
  PutU24Be(out, machineCode & 0xFFFFFF);
  return out;
}

Bytes SelectorPayload(std::uint8_t selector) {
  Bytes out = Head();
  out.push_back(selector);
  return out;
}

Bytes EmptyPayload() { return Head(); }

BandTexts DecodeBand(const FrameBuffer& frame) {
  BandTexts band;
  for (std::size_t i = 0; i < kBandCount; ++i) {
    band[i] = FrequencyText(GetFrequencyCode(&frame[offset::kBand + 3 * i]));
  }
  return band;
}

BasicBlock DecodeBasic(const FrameBuffer& frame) {
  BasicBlock block;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const std::uint8_t value = frame[kParameterFields[i].blockOffset];
    block.texts[i] = std::to_string(value);
    block.set.slots[kParameterFields[i].slot] = value;
  }
  block.set.slots[kSlotReserved] = frame[offset::kReserved];
  block.powerLevel = frame[offset::kPowerLevel];
  block.bandPointCode = frame[offset::kBandPointCode];
  return block;
}

std::string QualityText(std::uint8_t quality) {
  const char* word = "较差--";
  if (quality > 230) word = "理想--";
  else if (quality > 210) word = "优良--";
  else if (quality > 170) word = "一般--";
  return word + std::to_string(quality);
}

Readings DecodeReadings(const FrameBuffer& frame) {
  Readings r;
  r.fieldStrength = std::to_string(GetU16Be(frame, offset::kFieldStrength));
  r.supply = std::to_string(GetU16Be(frame, offset::kSupply));
  r.dataQuality = QualityText(frame[offset::kDataQuality]);
  r.squelch = std::to_string(GetU16Be(frame, offset::kSquelchValue));
  r.standingWave = std::to_string(GetU16Be(frame, offset::kStandingWave));
  return r;
}

MachineInfo DecodeMachine(const FrameBuffer& frame) {
  MachineInfo info;
  info.typeCode = frame[offset::kMachineType];
  char digits[16];
  std::snprintf(digits, sizeof digits, "%07u", static_cast<unsigned>(GetU24Be(frame, offset::kMachineCode)));
  info.machineCode = std::string(digits).substr(0, 7);
  info.version = VersionText(ByteView(frame.data(), frame.size()));
  return info;
}

}  // namespace trainradio::protest
