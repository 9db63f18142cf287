#pragma once
// Check bytes of frames typed by hand in the monitor.

#include <cstdint>
#include <optional>

#include "core/frame.h"

namespace trainradio {

// Completes a typed short frame: when `bytes` begin 0x96 and are as long as
// their length byte says, or one byte shorter, the check byte is set (last
// byte) or appended. Returns false and leaves the bytes alone otherwise (a
// long frame, a length that does not fit, fewer than four bytes).
bool CompleteShortFrameCheck(Bytes& bytes);

// The check byte a typed frame should carry, when `bytes` are exactly one
// whole short or long frame whose last byte is not it; nullopt when the check
// is right, the frame carries none (long, code 0x55) or the bytes are not one
// whole frame.
std::optional<std::uint8_t> WrongCheckByte(ByteView bytes);

}  // namespace trainradio
