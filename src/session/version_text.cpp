#include "session/version_text.h"

#include <algorithm>

#include "core/gbk.h"

namespace trainradio {

namespace {
constexpr std::size_t kOffsetText = 10;
constexpr std::size_t kMaxTextBytes = 99;  // a 100-byte buffer with its terminator
}  // namespace

std::string VersionText(ByteView frame) {
  if (frame.size() < frame::kHeaderLength) return {};
  const std::size_t n = WholeFrameLength(frame.first(frame::kHeaderLength));
  if (n == 0) return {};
  // The text runs from offset 10 to the check byte, or to the end of a long
  // frame that carries none; short and long frames count their length apart.
  const bool noCheck = frame::IsLongStart(frame[0]) && frame[frame::kOffsetCode] == frame::kLongNoCheckCode;
  const std::size_t end = std::min(noCheck ? n : n - 1, frame.size());
  if (end <= kOffsetText) return {};
  const std::size_t count = std::min(end - kOffsetText, kMaxTextBytes);
  std::string raw(reinterpret_cast<const char*>(frame.data() + kOffsetText), count);
  raw = raw.substr(0, raw.find('\0'));
  return GbkToUtf8(raw);
}

}  // namespace trainradio
