#pragma once
// The two frame formats of the radio line: byte layouts, lengths and check bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trainradio {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

namespace frame {
inline constexpr std::uint8_t kShortStart = 0x96;
inline constexpr std::uint8_t kLongStart = 0xEA;
inline constexpr std::uint8_t kLongStartNoDecode = 0xEC;
inline constexpr std::uint8_t kRequestAddress = 0x80;
inline constexpr std::uint8_t kLongNoCheckCode = 0x55;
inline constexpr std::size_t kHeaderLength = 4;
inline constexpr std::size_t kOffsetStart = 0;
inline constexpr std::size_t kOffsetLength = 1;
inline constexpr std::size_t kOffsetAddress = 2;
inline constexpr std::size_t kOffsetCode = 3;
inline constexpr std::size_t kOffsetPayload = 4;
inline constexpr std::size_t kMaxLongPayload = 506;     // larger headers are dropped by the reader
inline constexpr std::size_t kMaxReadCount = 512;       // one read operation of the link
inline constexpr std::size_t kMaxCheckedLength = 512;   // longer received frames are dropped silently
inline constexpr std::size_t kReceiveSlotSize = 1000;   // one received frame, zero-filled behind it
inline constexpr std::size_t kSendDataSize = 255;       // request buffer of a page
inline constexpr std::size_t kMonitorSendSize = 512;    // send buffer of the monitor

inline bool IsStartByte(std::uint8_t b) {
  return b == kShortStart || b == kLongStart || b == kLongStartNoDecode;
}
inline bool IsLongStart(std::uint8_t b) { return b == kLongStart || b == kLongStartNoDecode; }
}  // namespace frame

// A frame beginning 0x96: length byte, address, code, payload, XOR check.
struct ShortFrame {
  // Builds a request: 0x96, payload size + 3, 0x80, code, payload, XOR check.
  // A payload above 252 bytes cannot be expressed; it is cut to 252.
  static Bytes Build(std::uint8_t code, ByteView payload = {});
  // XOR of every byte of `bytes` (the bytes before the check byte).
  static std::uint8_t Check(ByteView bytes);
};

// A frame beginning 0xEA or 0xEC: 16-bit little-endian payload length, code,
// payload and an additive check byte that is absent when the code is 0x55.
struct LongFrame {
  // Low 8 bits of the sum of `bytes` (bytes 1 .. n-2 of the frame).
  static std::uint8_t Check(ByteView bytes);
  // Payload length L from bytes 1 and 2.
  static std::size_t PayloadLength(ByteView header);
};

// Whole frame length worked out from the first four bytes, or 0 when the start
// byte is none of 0x96/0xEA/0xEC or fewer than four bytes are given.
std::size_t WholeFrameLength(ByteView header);

// Bytes that follow a 4-byte header on receipt; nullopt when the header is to be
// dropped (a long frame with L > 506) or the start byte is unknown.
std::optional<std::size_t> BytesAfterHeader(ByteView header);

// Expected check value of a frame of whole length n (n >= 2); nullopt for a long
// frame with code 0x55 (no check byte) or an unknown start byte.
std::optional<std::uint8_t> ExpectedCheck(ByteView frame, std::size_t n);

// True when the frame of whole length n carries the right check byte (always for
// a long frame with code 0x55). False when n exceeds the bytes given or n < 2.
bool VerifyFrame(ByteView frame, std::size_t n);

}  // namespace trainradio
