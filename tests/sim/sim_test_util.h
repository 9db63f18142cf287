/*
 * Byte helpers for the simulator tests. HexBytes and ToHex convert between hex text and Bytes, and
 * Request builds a ShortFrame from a code, two head bytes and a body. Cat and Repeat join byte
 * sequences into longer ones.
 */
#pragma once
// Helpers shared by the simulator tests.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "core/frame.h"

namespace trainradio::sim::test {

// "96 05 80 99" -> bytes; whitespace between bytes is optional.
inline Bytes HexBytes(std::string_view text) {
  Bytes out;
  // high holds the first digit of a pair, or -1 while none is pending. Any non-hex character is
  // skipped, and a lone trailing digit is dropped, so "9 6 0" yields just {0x96}.
  int high = -1;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(ByteView bytes) {
  std::ostringstream out;
  static const char* digits = "0123456789ABCDEF";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out << ' ';
    // Prints upper-case digits, high nibble first, with one space between bytes, so {0x96, 0x0A}
    // becomes "96 0A".
    out << digits[bytes[i] >> 4] << digits[bytes[i] & 0xF];
  }
  return out.str();
}

// A request with bytes 4 and 5 (the head) and a body from byte 6.
inline Bytes Request(std::uint8_t code, std::uint8_t head4, std::uint8_t head5, Bytes body = {}) {
  Bytes payload{head4, head5};
  payload.insert(payload.end(), body.begin(), body.end());
  return ShortFrame::Build(code, payload);
}

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Repeat(const Bytes& unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

}  // namespace trainradio::sim::test
