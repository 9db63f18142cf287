/*
 * Parses decimal field texts and builds the sentence a technician sees when one fails.
 * DecimalNumber does the parsing, and RangeProblem and FrequencyProblem build on it with Range's
 * wording or the raster rule.
 */
#include "core/value_check.h"

namespace trainradio {

namespace {

// 10^18 - 1 is below 2^64 (about 1.8 * 10^19), so the loop in DecimalNumber cannot overflow.
constexpr std::size_t kMaxDigits = 18;  // stays far below 2^64
constexpr std::size_t kFrequencyDigits = 7;
constexpr std::uint64_t kRasterUnits = 125;  // 12.5 kHz in units of 100 Hz

std::string Range(std::uint64_t low, std::uint64_t high) {
  return "应为 " + std::to_string(low) + "~" + std::to_string(high);
}

}  // namespace

std::optional<std::uint64_t> DecimalNumber(std::string_view text) {
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<std::string> RangeProblem(std::string_view text, std::uint64_t low, std::uint64_t high) {
  if (text.empty()) return "未填写，" + Range(low, high);
  const std::optional<std::uint64_t> value = DecimalNumber(text);
  if (!value) return "“" + std::string(text) + "” 不是整数，" + Range(low, high);
  // The check uses the parsed value but the message shows the text as typed, so leading zeros stay
  // in the message.
  if (*value < low || *value > high) return std::string(text) + " 超出范围，" + Range(low, high);
  return std::nullopt;
}

std::optional<std::string> FrequencyProblem(std::string_view text) {
  const std::string rule = "应为不超过 7 位的数字（单位 100Hz，12.5kHz 频点）";
  if (text.empty()) return "未填写，" + rule;
  const std::optional<std::uint64_t> value = DecimalNumber(text);
  // The seven-digit limit is checked on the text, so "0000125" passes while any eight digits fail.
  if (!value || text.size() > kFrequencyDigits) return "“" + std::string(text) + "” 不是频率，" + rule;
  if (*value % kRasterUnits != 0) {
    // For 4576100: 4576100 / 125 = 36608, and times 125 that gives 4576000 below and 4576125
    // above.
    const std::uint64_t below = *value / kRasterUnits * kRasterUnits;
    std::string text2 = std::string(text) + " 不在12.5kHz频点上，可用 " + std::to_string(below);
    const std::uint64_t above = below + kRasterUnits;
    // The upper neighbour is offered only when it still fits seven digits. For 9999999 the
    // neighbours are 9999875 and 10000000, and only 9999875 is named.
    if (std::to_string(above).size() <= kFrequencyDigits) text2 += " 或 " + std::to_string(above);
    return text2;
  }
  return std::nullopt;
}

}  // namespace trainradio
