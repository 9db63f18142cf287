/*
 * Reads and writes fixed-width big-endian fields at byte offsets of a frame. Reads go through
 * GetU8, so any missing byte counts as zero. Writes are checked first by Fits and write nothing on
 * failure. RequestPayload keeps a whole frame so that fields are set at their frame offsets; Take
 * returns only the bytes from frame::kOffsetPayload on.
 */
#include "core/byte_fields.h"

#include <algorithm>

namespace trainradio {

namespace {

// Compares width with the room left after offset rather than adding the two, so a huge offset
// cannot wrap the sum around and pass.
bool Fits(std::size_t bufferSize, std::size_t offset, std::size_t width) {
  return offset <= bufferSize && width <= bufferSize - offset;
}

}  // namespace

std::uint8_t GetU8(ByteView frame, std::size_t offset) { return offset < frame.size() ? frame[offset] : 0; }

std::uint16_t GetU16Be(ByteView frame, std::size_t offset) {
  return static_cast<std::uint16_t>((GetU8(frame, offset) << 8) | GetU8(frame, offset + 1));
}

std::uint32_t GetU24Be(ByteView frame, std::size_t offset) {
  return (static_cast<std::uint32_t>(GetU8(frame, offset)) << 16) |
         (static_cast<std::uint32_t>(GetU8(frame, offset + 1)) << 8) | GetU8(frame, offset + 2);
}

std::string_view GetZeroEnded(ByteView frame, std::size_t offset, std::size_t size) {
  if (offset >= frame.size()) return {};
  // Clamps the field to the frame: a 10-byte frame read at offset 8 with size 4 yields at most 2
  // bytes.
  const std::size_t available = std::min(size, frame.size() - offset);
  const auto* begin = reinterpret_cast<const char*>(frame.data() + offset);
  const auto* end = std::find(begin, begin + available, '\0');
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

bool SetU8(std::span<std::uint8_t> frame, std::size_t offset, std::uint8_t value) {
  if (!Fits(frame.size(), offset, 1)) return false;
  frame[offset] = value;
  return true;
}

bool SetU16Be(std::span<std::uint8_t> frame, std::size_t offset, std::uint16_t value) {
  if (!Fits(frame.size(), offset, 2)) return false;
  frame[offset] = static_cast<std::uint8_t>(value >> 8);
  frame[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
  return true;
}

bool SetU24Be(std::span<std::uint8_t> frame, std::size_t offset, std::uint32_t value) {
  if (value > kMaxU24 || !Fits(frame.size(), offset, 3)) return false;
  frame[offset] = static_cast<std::uint8_t>(value >> 16);
  frame[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  frame[offset + 2] = static_cast<std::uint8_t>(value & 0xFF);
  return true;
}

bool SetField(std::span<std::uint8_t> frame, std::size_t offset, std::size_t size, ByteView bytes) {
  if (bytes.size() > size || !Fits(frame.size(), offset, size)) return false;
  // Both checks above run before this, so a failure leaves the frame untouched. Zero-filling the
  // whole field first means a short value leaves no older bytes behind.
  std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
  std::copy(bytes.begin(), bytes.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

RequestPayload::RequestPayload(std::size_t frameEnd)
    : frame_(std::max(frameEnd, frame::kOffsetPayload), 0) {}

Bytes RequestPayload::Take() const {
  return Bytes(frame_.begin() + static_cast<std::ptrdiff_t>(frame::kOffsetPayload), frame_.end());
}

}  // namespace trainradio
