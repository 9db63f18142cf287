#pragma once
// Requests and responses of the radio's identity, train-dispatch parameters and
// key settings, and the common-parameter write that carries the
// authentication-enable bit. Pure code: bytes in, values out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/frame.h"

namespace trainradio::user_info {

// Requests and their answers (the request code plus one). The version and
// common-parameter requests are those of the basic information.
inline constexpr std::uint8_t kReadIdentity = 0x52, kIdentityResponse = 0x53;
inline constexpr std::uint8_t kWriteIdentity = 0x50, kWriteIdentityResponse = 0x51;
inline constexpr std::uint8_t kReadDispatch = 0x72, kDispatchResponse = 0x73;
inline constexpr std::uint8_t kWriteDispatch = 0x70, kWriteDispatchResponse = 0x71;
inline constexpr std::uint8_t kReadKeys = 0x76, kKeysResponse = 0x77;
inline constexpr std::uint8_t kWriteKeys = 0x74, kWriteKeysResponse = 0x75;

// Byte positions, counted from the start byte of a frame. Every request
// begins with two fixed bytes at kOffsetHead.
inline constexpr std::size_t kOffsetHead = 4;
// 0x20 / 0x23: the common block carried over, bytes 6..15, flags at 8.
inline constexpr std::size_t kOffsetCommonFirst = 6, kOffsetCommonLast = 15, kOffsetCommonFlags = 8;
// 0x50 / 0x53: identity code (3 bytes, MSB first), owner name, owner information.
inline constexpr std::size_t kOffsetIdentityCode = 6, kOffsetOwnerName = 9, kOffsetOwnerInfo = 28;
// 0x72: the channel asked for.
inline constexpr std::size_t kOffsetReadDispatchChannel = 6;
// 0x70 / 0x73: dispatch number, staff number, radio type, channel - 1.
inline constexpr std::size_t kOffsetDispatchNumber = 6, kOffsetStaffNumber = 7, kOffsetRadioType = 8,
                             kOffsetDispatchChannel = 9;
// 0x74 / 0x77: three 16-bit times (MSB first), then one byte per key.
inline constexpr std::size_t kOffsetLongPress = 6, kOffsetCombination = 8, kOffsetTestInterval = 10,
                             kOffsetKeys = 12;

inline constexpr std::uint8_t kAuthenticationBit = 0x80;  // in the common flags byte
inline constexpr std::uint8_t kKeyBoxBit = 0x80;          // "按键" column
inline constexpr std::uint8_t kTestBoxBit = 0x40;         // "测机" column

inline constexpr std::size_t kOwnerNameBytes = 19;
inline constexpr std::size_t kOwnerInfoBytes = 63;
inline constexpr std::size_t kKeyCount = 21;
inline constexpr std::size_t kStoredCommonSize = 512;
inline constexpr std::uint32_t kIdentityCodeMax = 0xFFFFFF;

enum class RadioType : std::uint8_t {
  kHandheld = 0,
  kLocomotive = 1,
  kSectionChief = 2,
  kConventional = 3,
};

// Any code other than 1, 2 and 3 is a handheld radio.
RadioType RadioTypeFromCode(std::uint8_t code);
// Highest channel number a radio of the type allows (the lowest is 1).
int ChannelMaximum(RadioType type);

struct DispatchParameters {
  std::uint8_t dispatchNumber = 1;
  std::uint8_t staffNumber = 1;
  RadioType type = RadioType::kHandheld;
  int channel = 1;  // 1-based; sent as channel - 1
};

struct KeySettings {
  std::uint16_t longPressMs = 0;
  std::uint16_t combinationMs = 0;
  std::uint16_t testIntervalMs = 0;
  std::array<bool, kKeyCount> keyBox{};
  std::array<bool, kKeyCount> testBox{};
};

// The radio's identity; owner texts as UTF-8.
struct Identity {
  std::uint32_t code = 0;  // 24 bits
  std::string ownerName;
  std::string ownerInfo;
};

// Request payloads: the bytes from offset 4 up to, not including, the check
// byte. Nothing is cut to fit: a value that does not fit its field gives
// nullopt.
Bytes ReadKeysPayload();
// `channel` is 1-based: 1 to 256.
std::optional<Bytes> ReadDispatchPayload(int channel);
std::optional<Bytes> WriteDispatchPayload(const DispatchParameters& parameters);
Bytes WriteKeysPayload(const KeySettings& keys);
// Bytes 6..15 of the stored 0x23 response (missing bytes read as zero) with
// only the authentication-enable bit replaced.
Bytes WriteCommonPayload(ByteView storedResponse, bool authenticationEnabled);
// The code in 24 bits; texts are GBK bytes of at most 19 and 63 bytes.
std::optional<Bytes> WriteIdentityPayload(const Identity& identityGbk);

// Response decoders. `frame` starts at byte 0; positions beyond its end read
// as zero, so a short frame never reads out of bounds.
bool DecodeAuthenticationFlag(ByteView frame);
// The identity code from bytes 6-8, laid out as in the write request.
Identity DecodeIdentity(ByteView frame);
DispatchParameters DecodeDispatch(ByteView frame);
KeySettings DecodeKeys(ByteView frame);

// Number formed by the leading decimal digits of `text` (0 when there are
// none), saturated at UINT32_MAX so that over-long input stays well defined.
std::uint32_t LeadingNumber(std::string_view text);

}  // namespace trainradio::user_info
