/*
 * Fills in and checks the check bytes of frames typed by hand, using frame.h's length and check
 * rules.
 */
#include "monitor/typed_frame.h"

namespace trainradio {

bool CompleteShortFrameCheck(Bytes& bytes) {
  if (bytes.size() < frame::kHeaderLength || bytes[frame::kOffsetStart] != frame::kShortStart) return false;
  const std::size_t whole = WholeFrameLength(bytes);
  // A length byte below 3 describes no frame with a header and a check byte.
  if (whole < frame::kHeaderLength + 1) return false;
  // One byte short: a zero is appended and then overwritten below. A length byte saying the whole
  // frame is 5 bytes, with 4 typed, gives 5.
  if (bytes.size() + 1 == whole) bytes.push_back(0);
  if (bytes.size() != whole) return false;
  // The check covers every byte before the last one.
  bytes.back() = ShortFrame::Check(ByteView(bytes).first(whole - 1));
  return true;
}

std::optional<std::uint8_t> WrongCheckByte(ByteView bytes) {
  const std::size_t whole = WholeFrameLength(bytes);
  // Only bytes that are exactly one whole frame are checked.
  if (whole < frame::kHeaderLength + 1 || whole != bytes.size()) return std::nullopt;
  const std::optional<std::uint8_t> expected = ExpectedCheck(bytes, whole);
  if (!expected || *expected == bytes.back()) return std::nullopt;
  return expected;
}

}  // namespace trainradio
