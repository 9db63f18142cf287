/*
 * Builds short request frames and, from the first four bytes of a received frame, works out how
 * long the frame is, how many bytes still follow and what its last byte must be. Short frames
 * (0x96) end in an XOR of every byte before the check byte. Long frames (0xEA/0xEC) end in the low
 * byte of a sum that leaves out the start byte, and have no check byte at all when their code is
 * 0x55.
 */
#include "core/frame.h"

#include <algorithm>

namespace trainradio {

Bytes ShortFrame::Build(std::uint8_t code, ByteView payload) {
  // The length byte holds payload + 3 (address, code, check), so 252 is the most it can express;
  // code 0x01 with no payload gives 96 03 80 01 14.
  const std::size_t size = std::min<std::size_t>(payload.size(), 252);
  Bytes out;
  out.reserve(size + 5);
  out.push_back(frame::kShortStart);
  out.push_back(static_cast<std::uint8_t>(size + 3));
  out.push_back(frame::kRequestAddress);
  out.push_back(code);
  out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size));
  out.push_back(Check(out));
  return out;
}

std::uint8_t ShortFrame::Check(ByteView bytes) {
  std::uint8_t x = 0;
  for (auto b : bytes) x ^= b;
  return x;
}

std::uint8_t LongFrame::Check(ByteView bytes) {
  std::uint32_t sum = 0;
  for (auto b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum & 0xFF);
}

std::size_t LongFrame::PayloadLength(ByteView header) {
  if (header.size() < 3) return 0;
  return static_cast<std::size_t>(header[1]) + 256u * header[2];
}

std::size_t WholeFrameLength(ByteView header) {
  if (header.size() < frame::kHeaderLength) return 0;
  // Start and length bytes plus the length byte's count, so a length byte of 0x03 gives 5.
  if (header[0] == frame::kShortStart) return static_cast<std::size_t>(header[1]) + 2;
  if (frame::IsLongStart(header[0])) {
    const std::size_t l = LongFrame::PayloadLength(header);
    // Start, two length bytes and code, then L payload bytes and, unless the code is 0x55, one
    // check byte; length bytes 10 01 give L = 272 and 277 in all.
    return header[3] == frame::kLongNoCheckCode ? l + 4 : l + 5;
  }
  return 0;
}

std::optional<std::size_t> BytesAfterHeader(ByteView header) {
  if (header.size() < frame::kHeaderLength) return std::nullopt;
  if (header[0] == frame::kShortStart) {
    return header[1] < 2 ? 0 : static_cast<std::size_t>(header[1]) - 2;
  }
  if (frame::IsLongStart(header[0])) {
    const std::size_t l = LongFrame::PayloadLength(header);
    if (l > frame::kMaxLongPayload) return std::nullopt;
    return header[3] == frame::kLongNoCheckCode ? l : l + 1;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> ExpectedCheck(ByteView frame, std::size_t n) {
  if (n < 2 || n > frame.size()) return std::nullopt;
  // The short check XORs from the start byte on, while the long check sums from byte 1 and leaves
  // out both the start byte and the check byte.
  if (frame[0] == frame::kShortStart) return ShortFrame::Check(frame.subspan(0, n - 1));
  if (frame::IsLongStart(frame[0])) {
    if (frame.size() > frame::kOffsetCode && frame[frame::kOffsetCode] == frame::kLongNoCheckCode) {
      return std::nullopt;
    }
    return LongFrame::Check(frame.subspan(1, n - 2));
  }
  return std::nullopt;
}

bool VerifyFrame(ByteView frame, std::size_t n) {
  if (n < 2 || n > frame.size()) return false;
  // This case is tested first because ExpectedCheck gives nullopt for it, which would otherwise
  // fail the frame.
  if (frame::IsLongStart(frame[0]) && frame.size() > frame::kOffsetCode &&
      frame[frame::kOffsetCode] == frame::kLongNoCheckCode) {
    return true;
  }
  const auto expected = ExpectedCheck(frame, n);
  return expected && *expected == frame[n - 1];
}

}  // namespace trainradio
