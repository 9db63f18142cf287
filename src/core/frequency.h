#pragma once
// Frequencies: decimal text in units of 100 Hz on the pages, 24-bit counts of
// 6.25 kHz steps (most significant byte first) on the wire.

#include <cstdint>
#include <string>
#include <string_view>

namespace trainradio {

// Told beside every frequency edit (its tooltip): the unit of the text.
inline constexpr const char* kFrequencyUnitHint = "单位 100 Hz：4505250 即 450.5250 MHz";

// Number formed by the text's leading decimal digits; 0 for none. Saturates
// instead of overflowing on absurdly long digit runs.
std::uint64_t LeadingNumber(std::string_view text);

// Text to wire: leading number * 10 / 625, low 24 bits.
std::uint32_t FrequencyCode(std::string_view text);

// Wire to text: decimal (value * 625) / 10, cut to its first 7 characters.
std::string FrequencyText(std::uint32_t code);

// The three wire bytes, most significant first.
void PutFrequencyCode(std::uint32_t code, std::uint8_t* out3);
std::uint32_t GetFrequencyCode(const std::uint8_t* in3);

// Step check: the text's number times 10 is a multiple of 625 (12.5 kHz raster
// for whole numbers). A text of a negative number ("-125") fails; any other
// text counts by its leading digits, so "" and "abc" pass as 0.
bool FrequencyOnStep(std::string_view text);

}  // namespace trainradio
