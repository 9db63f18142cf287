/*
 * Pulls the version text out of an answer frame: the length byte, less the bytes around the text,
 * says how much to take from offset 10, and the GBK bytes up to the first NUL come back as UTF-8.
 */
#include "exchange/version_text.h"

#include <algorithm>

#include "core/gbk.h"

namespace trainradio {

namespace {
constexpr std::size_t kOffsetText = 10;
constexpr std::size_t kBytesBesideText = 9;  // address, code, six head bytes, check
constexpr std::size_t kMaxTextBytes = 99;    // a 100-byte buffer with its terminator
}  // namespace

std::string VersionText(ByteView frame) {
  // A frame too short to hold its length byte, or one whose length covers no text, gives an empty
  // string.
  if (frame.size() <= frame::kOffsetLength) return {};
  const std::size_t lengthByte = frame[frame::kOffsetLength];
  if (lengthByte <= kBytesBesideText) return {};
  // A length byte of 30 gives 21 text bytes; one of 200 gives 191, cut to 99, then to what the
  // frame holds past offset 10.
  std::size_t count = std::min(lengthByte - kBytesBesideText, kMaxTextBytes);
  count = std::min(count, frame.size() > kOffsetText ? frame.size() - kOffsetText : 0);
  std::string raw(reinterpret_cast<const char*>(frame.data() + kOffsetText), count);
  raw = raw.substr(0, raw.find('\0'));
  return GbkToUtf8(raw);
}

}  // namespace trainradio
