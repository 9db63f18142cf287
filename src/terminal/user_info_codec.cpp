/*
 * Builds request payloads for the user-info commands and decodes their answer frames. Each payload
 * puts the head byte kHeadOne after kOffsetHead, then places fields at the same offsets the
 * decoders read back. Dispatch channels travel as channel − 1 in one byte and are checked against
 * 1..256 before any payload is built. It also maps radio-type codes, gives each type's channel
 * limit, and reads a leading decimal number.
 */
#include "terminal/user_info_codec.h"

#include <algorithm>
#include <limits>

#include "core/byte_fields.h"
#include "core/gbk.h"

namespace trainradio::user_info {

namespace {

constexpr std::uint8_t kHeadOne = 0x01;
// Channel 256 is sent as 255, the most one byte holds. Channel 0 and channel 257 fail ChannelFits.
constexpr int kHighestChannel = 256;  // sent as channel - 1 in one byte

bool ChannelFits(int channel) { return channel >= 1 && channel <= kHighestChannel; }

}  // namespace

// Any code besides 1..3, 0 included, falls to handheld.
RadioType RadioTypeFromCode(std::uint8_t code) {
  switch (code) {
    case 1: return RadioType::kLocomotive;
    case 2: return RadioType::kSectionChief;
    case 3: return RadioType::kConventional;
    default: return RadioType::kHandheld;
  }
}

// Locomotive and handheld both get the default of 16.
int ChannelMaximum(RadioType type) {
  switch (type) {
    case RadioType::kSectionChief: return 128;
    case RadioType::kConventional: return 32;
    default: return 16;
  }
}

// The key read carries only the head byte, so its payload is two bytes long.
Bytes ReadKeysPayload() { return Bytes{0x00, kHeadOne}; }

std::optional<Bytes> ReadDispatchPayload(int channel) {
  if (!ChannelFits(channel)) return std::nullopt;
  // The payload is sized to end at the channel byte.
  RequestPayload out(kOffsetReadDispatchChannel + 1);
  out.U8(kOffsetHead + 1, kHeadOne);
  out.U8(kOffsetReadDispatchChannel, static_cast<std::uint8_t>(channel - 1));
  return out.Take();
}

std::optional<Bytes> WriteDispatchPayload(const DispatchParameters& p) {
  if (!ChannelFits(p.channel)) return std::nullopt;
  RequestPayload out(kOffsetDispatchChannel + 1);
  out.U8(kOffsetHead + 1, kHeadOne);
  out.U8(kOffsetDispatchNumber, p.dispatchNumber);
  out.U8(kOffsetStaffNumber, p.staffNumber);
  out.U8(kOffsetRadioType, static_cast<std::uint8_t>(p.type));
  out.U8(kOffsetDispatchChannel, static_cast<std::uint8_t>(p.channel - 1));
  return out.Take();
}

Bytes WriteKeysPayload(const KeySettings& keys) {
  // The payload holds one byte per key after the three 16-bit times.
  RequestPayload out(kOffsetKeys + kKeyCount);
  out.U8(kOffsetHead + 1, kHeadOne);
  out.U16(kOffsetLongPress, keys.longPressMs);
  out.U16(kOffsetCombination, keys.combinationMs);
  out.U16(kOffsetTestInterval, keys.testIntervalMs);
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    std::uint8_t b = 0;
    // Each key packs two flags into one byte, and DecodeKeys tests the same two bits.
    if (keys.keyBox[k]) b |= kKeyBoxBit;
    if (keys.testBox[k]) b |= kTestBoxBit;
    out.U8(kOffsetKeys + k, b);
  }
  return out.Take();
}

// Copies the common bytes from the stored answer unchanged and changes only the authentication
// bit, so every other setting goes back as the radio gave it.
Bytes WriteCommonPayload(ByteView storedResponse, bool authenticationEnabled) {
  RequestPayload out(kOffsetCommonLast + 1);
  out.U8(kOffsetHead + 1, kHeadOne);
  // The same offsets serve the answer that is read and the payload that is built.
  for (std::size_t at = kOffsetCommonFirst; at <= kOffsetCommonLast; ++at) out.U8(at, GetU8(storedResponse, at));
  const std::uint8_t flags = GetU8(storedResponse, kOffsetCommonFlags);
  out.U8(kOffsetCommonFlags, authenticationEnabled ? static_cast<std::uint8_t>(flags | kAuthenticationBit)
                                                   : static_cast<std::uint8_t>(flags & ~kAuthenticationBit));
  return out.Take();
}

std::optional<Bytes> WriteIdentityPayload(const Identity& identityGbk) {
  RequestPayload out(kOffsetOwnerInfo + kOwnerInfoBytes);
  const auto bytes = [](const std::string& text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // If any one of the three writes is refused, the whole payload is nullopt, so no partial
  // identity is sent.
  if (!out.U24(kOffsetIdentityCode, identityGbk.code) ||
      !out.Field(kOffsetOwnerName, kOwnerNameBytes, bytes(identityGbk.ownerName)) ||
      !out.Field(kOffsetOwnerInfo, kOwnerInfoBytes, bytes(identityGbk.ownerInfo))) {
    return std::nullopt;
  }
  return out.Take();
}

bool DecodeAuthenticationFlag(ByteView frame) {
  return (GetU8(frame, kOffsetCommonFlags) & kAuthenticationBit) != 0;
}

Identity DecodeIdentity(ByteView frame) {
  Identity identity;
  identity.code = GetU24Be(frame, kOffsetIdentityCode);
  // Each name stops at the first zero byte within its field and is then converted from GBK.
  identity.ownerName = GbkToUtf8(std::string(GetZeroEnded(frame, kOffsetOwnerName, kOwnerNameBytes)));
  identity.ownerInfo = GbkToUtf8(std::string(GetZeroEnded(frame, kOffsetOwnerInfo, kOwnerInfoBytes)));
  return identity;
}

DispatchParameters DecodeDispatch(ByteView frame) {
  DispatchParameters p;
  p.dispatchNumber = GetU8(frame, kOffsetDispatchNumber);
  p.staffNumber = GetU8(frame, kOffsetStaffNumber);
  p.type = RadioTypeFromCode(GetU8(frame, kOffsetRadioType));
  // Adding one undoes the channel − 1 of the payload, so byte 255 gives channel 256.
  p.channel = GetU8(frame, kOffsetDispatchChannel) + 1;
  return p;
}

KeySettings DecodeKeys(ByteView frame) {
  KeySettings keys;
  keys.longPressMs = GetU16Be(frame, kOffsetLongPress);
  keys.combinationMs = GetU16Be(frame, kOffsetCombination);
  keys.testIntervalMs = GetU16Be(frame, kOffsetTestInterval);
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const std::uint8_t b = GetU8(frame, kOffsetKeys + k);
    keys.keyBox[k] = (b & kKeyBoxBit) != 0;
    keys.testBox[k] = (b & kTestBoxBit) != 0;
  }
  return keys;
}

// Reads digits from the start of the text until the first non-digit and clamps the result at the
// 32-bit maximum. "12ab" gives 12, "x1" gives 0, and "99999999999" gives 4294967295.
std::uint32_t LeadingNumber(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Clamping at each step keeps the arithmetic inside 64 bits: value never exceeds 4294967295,
    // so value * 10 + 9 still fits.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kMax);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace trainradio::user_info
