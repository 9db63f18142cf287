#pragma once
// The one place where a received frame becomes a window message.

#include "link/link.h"
#include "ui/host.h"
#include "ui/message.h"

namespace trainradio {

// The frame-received message that carries `frame` by value.
ui::Message FrameMessage(const ReceivedFrame& frame);

// A frame sink for the link's reader thread: posts each frame to its target
// through `host` (thread-safe). Frames for no window are dropped, as nobody
// would receive them.
FrameSink PostFramesTo(ui::Host& host);

}  // namespace trainradio
