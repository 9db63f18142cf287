#include "terminal/terminal_frame_router.h"

namespace trainradio {

void RouteTerminalFrame(CommandExchange& receiver, ProgramState& state, const ui::Message& message,
                        CommandExchange& basic, CommandExchange& user) {
  CommandExchange* taking = nullptr;
  try {
    const std::optional<CheckedFrame> frame = receiver.Receive(message);
    if (!frame) return;
    const bool basicFirst = state.ActiveTerminalPage == TerminalPage::kBasic;
    for (CommandExchange* page : {basicFirst ? &basic : &user, basicFirst ? &user : &basic}) {
      if (page->Awaits(*frame)) {
        taking = page;
        page->Take(*frame);
        return;
      }
    }
    receiver.LogIgnored(basic.TakeLate(frame->code()) || user.TakeLate(frame->code()));
  } catch (...) {
    // Only this handler reports a failure it caught; the frame is lost, and
    // the chain it was meant for ends rather than waiting for nothing.
    try {
      state.AppendLog(0, kReceiveFailedText);
      if (taking != nullptr) taking->Fail(kReceiveFailedStatus);
    } catch (...) {
    }
  }
}

}  // namespace trainradio
