/*
 * Converts between the stored UTC text, which carries milliseconds, and the local wall-clock text
 * people read and type. Parsing goes through ParseFields, which wants the whole text to match one
 * sscanf pattern. gmtime_r and timegm do the UTC calendar work, and localtime_r and mktime the
 * local work. UtcUntilLocalDate builds on ShiftDate and UtcFromLocalDate. LocalZoneName tries TZ,
 * then /etc/timezone, then the /etc/localtime link, in that order.
 */
#include "records/record_time.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace trainradio::records {

namespace {

// The view is copied because sscanf needs a terminated string. %n counts consumed characters
// without being a field, so demanding the full length rejects trailing text: "2025-06-01x" fills
// three fields but consumes 10 of 11. Only counts 3, 5 and 6 reach sscanf.
bool ParseFields(std::string_view text, const char* format, int* fields, int count) {
  const std::string copy(text);
  int consumed = 0;
  int got = 0;
  if (count == 3) got = std::sscanf(copy.c_str(), format, &fields[0], &fields[1], &fields[2], &consumed);
  if (count == 5) {
    got = std::sscanf(copy.c_str(), format, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &consumed);
  }
  if (count == 6) {
    got = std::sscanf(copy.c_str(), format, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5],
                      &consumed);
  }
  return got == count && consumed == static_cast<int>(copy.size());
}

// Seconds as such, since a system_clock time point runs out in 2262.
std::string UtcTextOf(std::time_t seconds, int milliseconds) {
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[96];
  // Milliseconds pad to three digits, so 7 prints as ".007" and every field has a fixed width.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
  return text;
}

// Year, month, day, hour, minute, second as sscanf gave them.
std::tm TmOfFields(const int (&f)[6]) {
  std::tm t{};
  t.tm_year = f[0] - 1900;
  t.tm_mon = f[1] - 1;
  t.tm_mday = f[2];
  t.tm_hour = f[3];
  t.tm_min = f[4];
  t.tm_sec = f[5];
  return t;
}

}  // namespace

std::string UtcText(std::chrono::system_clock::time_point when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  return UtcTextOf(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

std::string NowUtcText() { return UtcText(std::chrono::system_clock::now()); }

std::string LocalText(std::string_view utcText) {
  int f[6] = {};
  // Only the "YYYY-MM-DDTHH:MM:SS" part is read, so milliseconds and the Z are dropped from the
  // shown time; timegm takes the fields as UTC.
  if (utcText.size() < 19 || !ParseFields(utcText.substr(0, 19), "%4d-%2d-%2dT%2d:%2d:%2d%n", f, 6)) {
    return std::string(utcText);
  }
  std::tm utc = TmOfFields(f);
  const std::time_t seconds = ::timegm(&utc);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::optional<std::string> UtcFromLocalDate(std::string_view text) {
  int f[6] = {};
  // Fields that a shorter form leaves unread stay 0, so a bare date means local midnight and a
  // time without seconds means second 0.
  const bool dateOnly = ParseFields(text, "%4d-%2d-%2d%n", f, 3);
  const bool minutes = !dateOnly && ParseFields(text, "%4d-%2d-%2d %2d:%2d%n", f, 5);
  const bool full = !dateOnly && !minutes && ParseFields(text, "%4d-%2d-%2d %2d:%2d:%2d%n", f, 6);
  if (!dateOnly && !minutes && !full) return std::nullopt;
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] < 0 || f[3] > 23 || f[4] < 0 || f[4] > 59 ||
      f[5] < 0 || f[5] > 59) {
    return std::nullopt;
  }
  std::tm local = TmOfFields(f);
  // -1 lets mktime decide whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  const std::tm asked = local;
  const std::time_t seconds = std::mktime(&local);
  // mktime folds 2025-02-31 into March; such a date was never a date.
  if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon) {
    return std::nullopt;
  }
  return UtcTextOf(seconds, 0);
}

std::optional<std::string> ShiftDate(std::string_view date, int days) {
  int f[6] = {};
  if (!ParseFields(date, "%4d-%2d-%2d%n", f, 3) || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31) return std::nullopt;
  f[3] = 12;  // noon: no leap second or zone can push it over a day
  std::tm t = TmOfFields(f);
  const std::time_t asked = ::timegm(&t);
  // timegm normalises t in place: 2025-02-30 becomes March 2, so a changed day marks a date that
  // never was.
  if (t.tm_mday != f[2]) return std::nullopt;
  // Whole days of 86400 seconds are added in UTC, where daylight saving never lengthens a day.
  const std::time_t moved = asked + static_cast<std::time_t>(days) * 86400;
  std::tm out{};
  ::gmtime_r(&moved, &out);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday);
  return text;
}

std::optional<std::string> UtcUntilLocalDate(std::string_view text) {
  int f[6] = {};
  // Anything but a bare date is a moment and passes straight through. A bare date must itself be
  // valid, and its end is the next day's local midnight: "2025-06-01" gives the UTC of local
  // "2025-06-02 00:00".
  if (!ParseFields(text, "%4d-%2d-%2d%n", f, 3)) return UtcFromLocalDate(text);
  const std::optional<std::string> next = ShiftDate(text, 1);
  if (!next || !UtcFromLocalDate(text)) return std::nullopt;
  return UtcFromLocalDate(*next);
}

std::string LocalZoneName() {
  constexpr std::string_view kZoneFolder = "zoneinfo/";
  if (const char* tz = std::getenv("TZ"); tz != nullptr) {
    std::string_view name(tz);
    // A leading ':' marks a zone file in POSIX TZ. ":/usr/share/zoneinfo/Asia/Shanghai" is cut to
    // "Asia/Shanghai", while a rule like "CST-8" passes unchanged.
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    if (name.empty()) return "UTC";
    if (const auto at = name.find(kZoneFolder); at != std::string_view::npos) name.remove_prefix(at + kZoneFolder.size());
    return std::string(name);
  }
  std::ifstream file("/etc/timezone");
  std::string line;
  if (std::getline(file, line) && !line.empty() && line.find_first_of(" \t'\"") == std::string::npos) return line;
  char target[512] = {};
  // readlink writes no terminating null, so the returned length bounds the view.
  const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
  if (length > 0) {
    const std::string_view path(target, static_cast<std::size_t>(length));
    if (const auto at = path.find(kZoneFolder); at != std::string_view::npos) {
      return std::string(path.substr(at + kZoneFolder.size()));
    }
  }
  return "UTC";
}

}  // namespace trainradio::records
