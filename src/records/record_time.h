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

// The end of a period typed by a person, as stored UTC text: for a date alone
// the start of the next day (the day is included), for a date with a time
// that moment; nullopt when it is no such date.
std::optional<std::string> UtcUntilLocalDate(std::string_view text);

// "2025-06-01" moved by `days` calendar days ("2025-05-03" for -29); nullopt
// when `date` is no such date.
std::optional<std::string> ShiftDate(std::string_view date, int days);

// The name of this machine's local time zone as a database server knows it
// ("Asia/Shanghai", or a POSIX rule such as "CST-8" from TZ), so that a server
// counts local days as this program shows them; "UTC" when none is set.
std::string LocalZoneName();

}  // namespace trainradio::records
