#pragma once
// Responses of the simulated radio built by frame offsets.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/byte_fields.h"
#include "core/frame.h"

namespace trainradio::sim {

// A response payload (bytes from frame offset 4 on) of `size` zero bytes whose
// fields are addressed by their frame offsets.
class PayloadWriter {
 public:
  explicit PayloadWriter(std::size_t size) : fields_(frame::kOffsetPayload + size) {}
  void U8(std::size_t at, std::uint8_t v) { fields_.U8(at, v); }
  void U16(std::size_t at, std::uint16_t v) { fields_.U16(at, v); }
  void U24(std::size_t at, std::uint32_t v) { fields_.U24(at, v & kMaxU24); }
  void Field(std::size_t at, std::size_t size, ByteView bytes) { fields_.Field(at, size, bytes); }
  Bytes Take() const { return fields_.Take(); }

 private:
  RequestPayload fields_;
};

// Bytes 4 and 5 of a response echo those of its request (00 00 when it has none).
inline void EchoHead(PayloadWriter& out, ByteView request) {
  constexpr std::size_t kHead = frame::kOffsetPayload;
  if (request.size() >= kHead + 3) {
    out.U8(kHead, request[kHead]);
    out.U8(kHead + 1, request[kHead + 1]);
  }
}

// The payload of a response that only confirms a request: its bytes 4 and 5.
inline Bytes Acknowledge(ByteView request) {
  PayloadWriter out(2);
  EchoHead(out, request);
  return out.Take();
}

}  // namespace trainradio::sim
