#include "exchange/frame_message.h"

#include <utility>

namespace trainradio {

ui::Message FrameMessage(const ReceivedFrame& frame) {
  ui::Message message;
  message.id = ui::kWmFrameReceived;
  message.lParam = frame.port;
  message.payload = frame;
  return message;
}

FrameSink PostFramesTo(ui::Host& host) {
  return [&host](NotifyTarget target, const ReceivedFrame& frame) {
    if (target == ui::kNoWindow) return;
    host.Post(target, FrameMessage(frame));
  };
}

}  // namespace trainradio
