/*
 * Turns sent or received frame bytes into the monitor's log text. Each entry is two CR LF pairs, a
 * title, the local time and a closing parenthesis with CR LF, then every byte as two lower-case
 * hex digits and a space.
 */
#include "core/frame_log_formatter.h"

#include <cstdio>

namespace trainradio {

namespace {

std::string Build(const char* title, const LocalTime& time, const std::uint8_t* bytes,
                  std::size_t count) {
  std::string text = "\r\n\r\n";
  text += title;
  text += FrameLogFormatter::Timestamp(time);
  text += ")\r\n";
  // Each byte takes three characters, and hex has room for "xx " plus the terminating NUL.
  text.reserve(text.size() + count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
    text += hex;
  }
  return text;
}

}  // namespace

std::string FrameLogFormatter::Timestamp(const LocalTime& t) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                              t.day, t.hour, t.minute, t.second);
  // A failed or cut-off format yields an empty timestamp rather than a partial one.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return buffer;
}

std::string FrameLogFormatter::SentText(const LocalTime& time, const std::uint8_t* bytes,
                                        std::size_t count) {
  return Build("发送信息(", time, bytes, count);
}

std::string FrameLogFormatter::ReceivedText(const LocalTime& time, const std::uint8_t* bytes,
                                            std::size_t count) {
  return Build("接收信息(", time, bytes, count);
}

}  // namespace trainradio
