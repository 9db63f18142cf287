/*
 * Gathers, in a child window, the payload of every kWmFrameReceived message that carries a
 * ReceivedFrame, cut to the whole-frame length its header declares.
 */
#include "cli/frame_collector.h"

#include <any>

#include "link/link.h"
#include "ui/message.h"

namespace trainradio::cli {

namespace {

ui::DialogTemplate CollectorTemplate() {
  ui::DialogTemplate t;
  t.id = 0;
  t.kind = ui::DialogKind::kChild;
  return t;
}

}  // namespace

FrameCollector::FrameCollector(ui::Host& host) : ui::Window(host, CollectorTemplate()) {
  OnMessage(ui::kWmFrameReceived, [this](const ui::Message& message) -> std::int64_t {
    const auto* frame = std::any_cast<ReceivedFrame>(&message.payload);
    // A payload of any other type is ignored.
    if (frame == nullptr) return 0;
    std::size_t n = WholeFrameLength(ByteView(frame->data.data(), frame::kHeaderLength));
    // A length of zero, or one longer than the bytes received, keeps only the header bytes instead
    // of reading past the data.
    if (n == 0 || n > frame->data.size()) n = frame::kHeaderLength;
    frames.emplace_back(frame->data.begin(), frame->data.begin() + static_cast<std::ptrdiff_t>(n));
    return 0;
  });
}

}  // namespace trainradio::cli
