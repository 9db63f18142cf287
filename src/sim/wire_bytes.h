#pragma once
// Small typed readers and writers for big-endian fields of the radio's frames.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/frame.h"

namespace trainradio::sim {

inline std::uint16_t GetU16Be(ByteView b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t GetU24Be(ByteView b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 16) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         b[at + 2];
}
inline void SetU16Be(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}
inline void SetU24Be(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  b[at + 2] = static_cast<std::uint8_t>(v & 0xFF);
}

// A response payload (bytes from frame offset 4 on) of `size` zero bytes, so
// that handlers can address its fields by their frame offsets through Frame().
class PayloadWriter {
 public:
  explicit PayloadWriter(std::size_t size) : bytes_(size, 0) {}
  // Frame offset `at` (>= 4) inside the payload.
  std::uint8_t& operator[](std::size_t at) { return bytes_[at - frame::kOffsetPayload]; }
  void U16(std::size_t at, std::uint16_t v) { SetU16Be(bytes_, at - frame::kOffsetPayload, v); }
  void U24(std::size_t at, std::uint32_t v) { SetU24Be(bytes_, at - frame::kOffsetPayload, v); }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Bytes 4 and 5 of a response echo those of its request (00 00 when it has none).
inline void EchoHead(PayloadWriter& out, ByteView request) {
  constexpr std::size_t kHead = frame::kOffsetPayload;
  if (request.size() >= kHead + 3) {
    out[kHead] = request[kHead];
    out[kHead + 1] = request[kHead + 1];
  }
}

// The payload of a response that only confirms a request: its bytes 4 and 5.
inline Bytes Acknowledge(ByteView request) {
  PayloadWriter out(2);
  EchoHead(out, request);
  return out.Take();
}

}  // namespace trainradio::sim
