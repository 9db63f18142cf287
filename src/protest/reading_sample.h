#pragma once
// A readings answer (0x96) as the five numbers a test plan judges, each
// under its plan name (plans/reading.h gives names and units).

#include "core/frame.h"
#include "plans/reading.h"
#include "protest/protest_commands.h"

namespace trainradio::protest {

plans::ReadingSample ReadingSampleOf(const ReadingValues& values);
// `frame` starts at byte 0; a short frame reads as zeros beyond its end.
plans::ReadingSample DecodeReadingSample(ByteView frame);

}  // namespace trainradio::protest
