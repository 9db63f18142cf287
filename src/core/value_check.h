#pragma once
// Checks of the numbers that fields put on the wire, with the sentence a
// technician reads after the field's label when a value cannot be sent as it
// stands. Nothing is ever cut or rounded to fit: a value passes or it is named.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trainradio {

// The number of a text of decimal digits only; nullopt for an empty text, any
// other character (a sign, a blank) or more than 18 digits.
std::optional<std::uint64_t> DecimalNumber(std::string_view text);

// Why `text` is not a whole number from `low` to `high`, e.g.
// "99999 超出范围，应为 0~255"; nullopt when it is one.
std::optional<std::string> RangeProblem(std::string_view text, std::uint64_t low, std::uint64_t high);

// Why `text` is not a frequency that can be sent: at most 7 digits in units of
// 100 Hz on the 12.5 kHz raster, e.g.
// "4576100 不在12.5kHz频点上，可用 4576000 或 4576125"; nullopt when it is one.
std::optional<std::string> FrequencyProblem(std::string_view text);

}  // namespace trainradio
