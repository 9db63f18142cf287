/*
 * Builds and checks the 7-digit machine code from year, batch and sequence, and turns a code into
 * the number sent to the radio.
 */
#include "records/machine_code.h"

#include <cstdio>

namespace trainradio::records {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string SequenceText(int sequence) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", sequence);
  return text;
}

std::optional<std::string> ComposeMachineCode(std::string_view year, std::string_view batch, int sequence) {
  // For example, year "24", batch "1" and sequence 3 give "2410003".
  if (year.size() != 2 || !AllDigits(year) || batch.size() != 1 || !AllDigits(batch)) return std::nullopt;
  if (sequence < 0 || sequence > kMaxSequence) return std::nullopt;
  return std::string(year) + std::string(batch) + SequenceText(sequence);
}

std::optional<std::uint32_t> MachineCodeValue(std::string_view code) {
  if (code.size() != kMachineCodeDigits || !AllDigits(code)) return std::nullopt;
  std::uint32_t value = 0;
  // Leading zeros carry no weight, so "0010003" gives 10003; the largest code, 9999999, fits in 24
  // bits.
  for (const char c : code) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

}  // namespace trainradio::records
