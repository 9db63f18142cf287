#pragma once
// Frames written the way the radio's documents write them.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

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

}  // namespace trainradio::testing
