/*
 * Converts between frequency text in units of 100 Hz and the 24-bit wire count of 6.25 kHz steps,
 * and packs that count into three bytes, most significant first. "4505250" gives 45052500 / 625 =
 * 72084, and 72084 * 625 / 10 gives 4505250 back.
 */
#include "core/frequency.h"

#include <limits>

namespace trainradio {

std::uint64_t LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  // Once the value reaches a hundredth of the maximum, further digits are read but not added, so a
  // caller's value * 10 cannot overflow.
  constexpr std::uint64_t kCap = std::numeric_limits<std::uint64_t>::max() / 100;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value < kCap) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::uint32_t FrequencyCode(std::string_view text) {
  // A number beyond the 24-bit range wraps, because only the low 24 bits are kept.
  return static_cast<std::uint32_t>((LeadingNumber(text) * 10 / 625) & 0xFFFFFF);
}

std::string FrequencyText(std::uint32_t code) {
  const std::uint64_t hundredHz = static_cast<std::uint64_t>(code) * 625 / 10;
  std::string text = std::to_string(hundredHz);
  // The largest code, 0xFFFFFF, makes ten digits, and only the first seven stay.
  if (text.size() > 7) text.resize(7);
  return text;
}

void PutFrequencyCode(std::uint32_t code, std::uint8_t* out3) {
  out3[0] = static_cast<std::uint8_t>((code >> 16) & 0xFF);
  out3[1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
  out3[2] = static_cast<std::uint8_t>(code & 0xFF);
}

std::uint32_t GetFrequencyCode(const std::uint8_t* in3) {
  return (static_cast<std::uint32_t>(in3[0]) << 16) | (static_cast<std::uint32_t>(in3[1]) << 8) |
         in3[2];
}

bool FrequencyOnStep(std::string_view text) {
  // A typed minus sign would otherwise pass as the number 0.
  if (!text.empty() && text.front() == '-' && LeadingNumber(text.substr(1)) != 0) return false;
  return (LeadingNumber(text) * 10) % 625 == 0;
}

}  // namespace trainradio
