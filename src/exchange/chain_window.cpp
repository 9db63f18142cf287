#include "exchange/chain_window.h"

#include <utility>

#include "ui/message.h"

namespace trainradio {

ChainWindow::ChainWindow(ProgramState& state)
    : ui::Window(state.host, ui::DialogTemplate{.id = 0, .kind = ui::DialogKind::kChild}), exchange_(*this, state) {
  // A frame no step awaits is marked in the log by Take itself.
  OnMessage(ui::kWmFrameReceived, [this](const ui::Message& m) -> std::int64_t {
    if (const std::optional<CheckedFrame> frame = exchange_.Receive(m)) exchange_.Take(*frame);
    return 0;
  });
  OnTimer(kResponseTimerId, [this] { exchange_.OnTimeout(); });
}

bool ChainWindow::Start(Chain chain) {
  succeeded_ = false;
  chain.onDone = [this] { succeeded_ = true; };
  chain.onFailed = [this] { succeeded_ = false; };
  return exchange_.Run(std::move(chain));
}

}  // namespace trainradio
