#pragma once
// Frames written the way the radio's documents write them.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/frame.h"

namespace trainradio::testing {

// "96 05 80 99" to bytes; "00*90" stands for ninety bytes 00.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    const std::size_t star = word.find('*');
    const auto value = static_cast<std::uint8_t>(std::strtoul(word.substr(0, star).c_str(), nullptr, 16));
    const std::size_t count = star == std::string::npos ? 1 : std::strtoul(word.c_str() + star + 1, nullptr, 10);
    out.insert(out.end(), count, value);
  }
  return out;
}

// Bytes as the monitor shows them: "96 05 80 99".
inline std::string HexText(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

// A request of a codec table: the payload builder and the whole frame it must
// give ("" when the builder refuses the values).
struct RequestCase {
  const char* name;
  std::uint8_t code;
  std::function<std::optional<Bytes>()> payload;
  std::string frame;
};

inline void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name << ": " << c.frame; }

// The frame a request case builds, as HexText writes it; "" when refused.
inline std::string BuiltFrame(const RequestCase& c) {
  const std::optional<Bytes> payload = c.payload();
  return payload ? HexText(ShortFrame::Build(c.code, *payload)) : std::string();
}

inline std::string CaseName(const ::testing::TestParamInfo<RequestCase>& p) { return p.param.name; }

}  // namespace trainradio::testing
