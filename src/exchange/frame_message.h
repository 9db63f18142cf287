#pragma once
// The one place where what the link's reader thread reports (a received
// frame, a lost port) becomes a window message.

#include <functional>
#include <string>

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

// A lost-port callback for the link's reader thread: posts the port-lost
// message with the reason through `host` to the window `target` names at that
// moment; nothing while it names none.
std::function<void(const std::string& reason)> PostPortLossTo(ui::Host& host,
                                                               std::function<ui::WindowHandle()> target);

}  // namespace trainradio
