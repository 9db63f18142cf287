#pragma once
// Fields of the radio's frames at named offsets: unsigned bytes and big-endian
// 16- and 24-bit numbers. Every codec reads and writes through these, so that a
// decoder reads like its layout table and no access leaves the frame.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/frame.h"

namespace trainradio {

inline constexpr std::uint32_t kMaxU24 = 0xFFFFFF;

// Reads: a field that runs past the end of `frame` reads as zero bytes where it
// is missing, so a short response never reads out of bounds.
std::uint8_t GetU8(ByteView frame, std::size_t offset);
std::uint16_t GetU16Be(ByteView frame, std::size_t offset);
std::uint32_t GetU24Be(ByteView frame, std::size_t offset);
// Bytes offset .. offset+size-1 up to the first zero byte (the missing tail of a
// short frame counts as zero).
std::string_view GetZeroEnded(ByteView frame, std::size_t offset, std::size_t size);

// Writes into a frame buffer. A field that does not fit the buffer, or a value
// that does not fit the field, writes nothing and returns false.
bool SetU8(std::span<std::uint8_t> frame, std::size_t offset, std::uint8_t value);
bool SetU16Be(std::span<std::uint8_t> frame, std::size_t offset, std::uint16_t value);
bool SetU24Be(std::span<std::uint8_t> frame, std::size_t offset, std::uint32_t value);
// `bytes` into a field of `size` bytes, the rest of the field zero. Longer text
// than the field writes nothing and returns false.
bool SetField(std::span<std::uint8_t> frame, std::size_t offset, std::size_t size, ByteView bytes);

// A request payload under construction, addressed by frame offsets: the payload
// begins at frame byte 4 and ends before `frameEnd` (the check byte's offset).
// Bytes that no field sets stay 0x00.
class RequestPayload {
 public:
  explicit RequestPayload(std::size_t frameEnd);
  bool U8(std::size_t offset, std::uint8_t value) { return SetU8(frame_, offset, value); }
  bool U16(std::size_t offset, std::uint16_t value) { return SetU16Be(frame_, offset, value); }
  bool U24(std::size_t offset, std::uint32_t value) { return SetU24Be(frame_, offset, value); }
  bool Field(std::size_t offset, std::size_t size, ByteView bytes) {
    return SetField(frame_, offset, size, bytes);
  }
  // The payload: frame bytes 4 .. frameEnd - 1.
  Bytes Take() const;

 private:
  Bytes frame_;  // bytes 0..3 are the header the exchange builds; never taken
};

}  // namespace trainradio
