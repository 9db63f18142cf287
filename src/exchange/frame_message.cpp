/*
 * Adapts the link's reader-thread callbacks into messages posted through the UI host. Frames go to
 * their own target window, and a port loss goes to whichever window the supplied function names
 * when the loss happens.
 */
#include "exchange/frame_message.h"

#include <utility>

namespace trainradio {

ui::Message FrameMessage(const ReceivedFrame& frame) {
  ui::Message message;
  message.id = ui::kWmFrameReceived;
  // The port travels in lParam as well as inside the payload's copy of the frame.
  message.lParam = frame.port;
  message.payload = frame;
  return message;
}

FrameSink PostFramesTo(ui::Host& host) {
  // The host is captured by reference, so it must outlive the sink.
  return [&host](NotifyTarget target, const ReceivedFrame& frame) {
    if (target == ui::kNoWindow) return;
    host.Post(target, FrameMessage(frame));
  };
}

std::function<void(const std::string& reason)> PostPortLossTo(ui::Host& host,
                                                               std::function<ui::WindowHandle()> target) {
  // `target` is called on each loss, not when the callback is made, so the receiving window can
  // change in between.
  return [&host, target = std::move(target)](const std::string& reason) {
    const ui::WindowHandle window = target();
    if (window == ui::kNoWindow) return;
    ui::Message message;
    message.id = ui::kWmPortLost;
    message.payload = reason;
    host.Post(window, std::move(message));
  };
}

}  // namespace trainradio
