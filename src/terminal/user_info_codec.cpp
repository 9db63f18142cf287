#include "terminal/user_info_codec.h"

#include "exchange/version_text.h"

#include <algorithm>
#include <limits>

#include "core/gbk.h"

namespace trainradio::user_info {

namespace {

constexpr std::uint8_t kHeadFixed = 0x00;
constexpr std::uint8_t kHeadOne = 0x01;

// A request payload addressed by frame offsets, so that builders read like
// the field table.
class RequestBody {
 public:
  // Payload up to and including frame offset `last`.
  explicit RequestBody(std::size_t last) : bytes_(last + 1 - frame::kOffsetPayload, 0) {}
  void U8(std::size_t at, std::uint8_t value) { bytes_[at - frame::kOffsetPayload] = value; }
  void U16Be(std::size_t at, std::uint16_t value) {
    U8(at, static_cast<std::uint8_t>(value >> 8));
    U8(at + 1, static_cast<std::uint8_t>(value & 0xFF));
  }
  void U24Be(std::size_t at, std::uint32_t value) {
    U8(at, static_cast<std::uint8_t>((value >> 16) & 0xFF));
    U8(at + 1, static_cast<std::uint8_t>((value >> 8) & 0xFF));
    U8(at + 2, static_cast<std::uint8_t>(value & 0xFF));
  }
  void Text(std::size_t at, std::string_view bytes, std::size_t fieldSize) {
    const std::size_t n = std::min(bytes.size(), fieldSize);
    for (std::size_t i = 0; i < n; ++i) U8(at + i, static_cast<std::uint8_t>(bytes[i]));
  }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

std::uint8_t U8At(ByteView frame, std::size_t at) { return at < frame.size() ? frame[at] : 0; }

std::uint16_t U16BeAt(ByteView frame, std::size_t at) {
  return static_cast<std::uint16_t>((U8At(frame, at) << 8) | U8At(frame, at + 1));
}

// Raw bytes of a text field up to its first zero byte.
std::string FieldBytes(ByteView frame, std::size_t at, std::size_t fieldSize) {
  std::string out;
  for (std::size_t i = 0; i < fieldSize; ++i) {
    const std::uint8_t b = U8At(frame, at + i);
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

Bytes HeadOnly(std::uint8_t second) { return Bytes{kHeadFixed, second}; }

}  // namespace

RadioType RadioTypeFromCode(std::uint8_t code) {
  switch (code) {
    case 1: return RadioType::kLocomotive;
    case 2: return RadioType::kSectionChief;
    case 3: return RadioType::kConventional;
    default: return RadioType::kHandheld;
  }
}

int ChannelMaximum(RadioType type) {
  switch (type) {
    case RadioType::kSectionChief: return 128;
    case RadioType::kConventional: return 32;
    default: return 16;
  }
}

Bytes ReadVersionPayload() { return HeadOnly(kHeadOne); }
Bytes ReadKeysPayload() { return HeadOnly(kHeadOne); }

Bytes ReadDispatchPayload(int channel) {
  RequestBody body(kOffsetReadDispatchChannel);
  body.U8(kOffsetHead + 1, kHeadOne);
  body.U8(kOffsetReadDispatchChannel, static_cast<std::uint8_t>((channel - 1) & 0xFF));
  return body.Take();
}

Bytes WriteDispatchPayload(const DispatchParameters& p) {
  RequestBody body(kOffsetDispatchChannel);
  body.U8(kOffsetHead + 1, kHeadOne);
  body.U8(kOffsetDispatchNumber, p.dispatchNumber);
  body.U8(kOffsetStaffNumber, p.staffNumber);
  body.U8(kOffsetRadioType, static_cast<std::uint8_t>(p.type));
  body.U8(kOffsetDispatchChannel, static_cast<std::uint8_t>((p.channel - 1) & 0xFF));
  return body.Take();
}

Bytes WriteKeysPayload(const KeySettings& keys) {
  RequestBody body(kOffsetKeys + kKeyCount - 1);
  body.U8(kOffsetHead + 1, kHeadOne);
  body.U16Be(kOffsetLongPress, keys.longPressMs);
  body.U16Be(kOffsetCombination, keys.combinationMs);
  body.U16Be(kOffsetTestInterval, keys.testIntervalMs);
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    std::uint8_t b = 0;
    if (keys.keyBox[k]) b |= kKeyBoxBit;
    if (keys.testBox[k]) b |= kTestBoxBit;
    body.U8(kOffsetKeys + k, b);
  }
  return body.Take();
}

Bytes WriteCommonPayload(ByteView storedResponse, bool authenticationEnabled) {
  RequestBody body(kOffsetCommonLast);
  body.U8(kOffsetHead + 1, kHeadOne);
  for (std::size_t at = kOffsetCommonFirst; at <= kOffsetCommonLast; ++at) {
    body.U8(at, U8At(storedResponse, at));
  }
  std::uint8_t flags = U8At(storedResponse, kOffsetCommonFlags);
  flags = authenticationEnabled ? static_cast<std::uint8_t>(flags | kAuthenticationBit)
                                : static_cast<std::uint8_t>(flags & ~kAuthenticationBit);
  body.U8(kOffsetCommonFlags, flags);
  return body.Take();
}

Bytes WriteIdentityPayload(std::uint32_t identityCode, std::string_view ownerNameGbk,
                           std::string_view ownerInfoGbk) {
  RequestBody body(kOffsetOwnerInfo + kOwnerInfoBytes - 1);
  body.U24Be(kOffsetIdentityCode, identityCode & kIdentityCodeMask);
  body.Text(kOffsetOwnerName, ownerNameGbk, kOwnerNameBytes);
  body.Text(kOffsetOwnerInfo, ownerInfoGbk, kOwnerInfoBytes);
  return body.Take();
}

std::string DecodeVersionText(ByteView frame) {
  return VersionText(frame);
}

bool DecodeAuthenticationFlag(ByteView frame) {
  return (U8At(frame, kOffsetCommonFlags) & kAuthenticationBit) != 0;
}

IdentityTexts DecodeIdentity(ByteView frame) {
  return IdentityTexts{GbkToUtf8(FieldBytes(frame, kOffsetOwnerName, kOwnerNameBytes)),
                       GbkToUtf8(FieldBytes(frame, kOffsetOwnerInfo, kOwnerInfoBytes))};
}

DispatchParameters DecodeDispatch(ByteView frame) {
  DispatchParameters p;
  p.dispatchNumber = U8At(frame, kOffsetDispatchNumber);
  p.staffNumber = U8At(frame, kOffsetStaffNumber);
  p.type = RadioTypeFromCode(U8At(frame, kOffsetRadioType));
  p.channel = U8At(frame, kOffsetDispatchChannel) + 1;
  return p;
}

KeySettings DecodeKeys(ByteView frame) {
  KeySettings keys;
  keys.longPressMs = U16BeAt(frame, kOffsetLongPress);
  keys.combinationMs = U16BeAt(frame, kOffsetCombination);
  keys.testIntervalMs = U16BeAt(frame, kOffsetTestInterval);
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const std::uint8_t b = U8At(frame, kOffsetKeys + k);
    keys.keyBox[k] = (b & kKeyBoxBit) != 0;
    keys.testBox[k] = (b & kTestBoxBit) != 0;
  }
  return keys;
}

std::uint32_t LeadingNumber(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kMax);
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t LeadingNumberLow24(std::string_view text) {
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & kIdentityCodeMask;
  }
  return value;
}

}  // namespace trainradio::user_info
