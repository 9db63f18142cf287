#pragma once
// Times in the records: stored as UTC text that sorts as it reads
// ("2025-06-01T08:30:15.123Z"), shown in local time.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace trainradio::records {

std::string UtcText(std::chrono::system_clock::time_point when);
std::string NowUtcText();

// "2025-06-01 16:30:15" in the machine's local time zone; the stored text
// itself when it cannot be read.
std::string LocalText(std::string_view utcText);

// A date typed by a person, "2025-06-01" or "2025-06-01 16:30[:15]" in local
// time, as stored UTC text for comparisons; nullopt when it is no such date.
std::optional<std::string> UtcFromLocalDate(std::string_view text);

}  // namespace trainradio::records
