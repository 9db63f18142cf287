#pragma once
// The machine code: 2-digit production year, 1-digit batch and 4-digit
// sequence run together, 7 digits, sent to the radio as a 24-bit number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trainradio::records {

inline constexpr int kMaxSequence = 9999;
inline constexpr std::size_t kMachineCodeDigits = 7;

// True when `text` is non-empty and holds ASCII digits only.
bool AllDigits(std::string_view text);

// "%04d" of the sequence.
std::string SequenceText(int sequence);

// The 7-digit code of year, batch and sequence; nullopt unless the year is 2
// digits, the batch 1 digit and the sequence within 0..9999.
std::optional<std::string> ComposeMachineCode(std::string_view year, std::string_view batch, int sequence);

// The number the radio receives for a 7-digit code; nullopt for anything else.
std::optional<std::uint32_t> MachineCodeValue(std::string_view code);

}  // namespace trainradio::records
