#include "terminal/terminal_frame_router.h"

namespace trainradio {

void RouteTerminalFrame(CommandExchange& exchange, ProgramState& state, const ui::Message& message,
                        TerminalResponseDecoder& basic, TerminalResponseDecoder& user) {
  try {
    const std::optional<CheckedFrame> frame = exchange.Receive(message);
    if (!frame) return;
    TerminalResponseDecoder& page = state.ActiveTerminalPage == TerminalPage::kBasic ? basic : user;
    page.DecodeResponse(*frame);
  } catch (...) {
    // Only this handler reports a failure it caught; the frame is lost.
    try {
      state.AppendLog(0, kReceiveFailedText);
    } catch (...) {
    }
  }
}

}  // namespace trainradio
