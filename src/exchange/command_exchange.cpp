/*
 * Wraps a page's chains with what the user sees: the port check and its notice, the operation
 * status cleared as each request goes out, and the status and notice at the chain's end, placed
 * around the chain's own callbacks.
 */
#include "exchange/command_exchange.h"

#include <utility>

namespace trainradio {

CommandExchange::CommandExchange(ui::Window& page, ProgramState& state)
    : page_(page), state_(state), runner_(state.session) {}

bool CommandExchange::PortReady() {
  if (state_.session.IsOpen()) return true;
  state_.SetStatusText(kStatusOperation, kPortNotOpenStatus);
  page_.MessageBox(kPortNotOpenText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
  return false;
}

bool CommandExchange::Run(Chain chain) {
  // A busy runner or an empty chain is refused before the port check, so only a closed port is
  // ever shown to the user.
  if (runner_.Busy() || chain.steps.empty()) return false;
  if (!PortReady()) return false;
  chain.onRequest = [this, onRequest = std::move(chain.onRequest)](std::uint8_t request) {
    state_.SetStatusText(kStatusOperation, "");
    if (onRequest) onRequest(request);
  };
  // onDone and onFailed are folded into onEnd. On success onDone runs last. On failure onFailed
  // runs before the status is set and the notice is shown.
  chain.onEnd = [this, onEnd = std::move(chain.onEnd), onDone = std::move(chain.onDone),
                 onFailed = std::move(chain.onFailed)](const ChainEnd& end) {
    if (end.kind == ChainEndKind::kDone) {
      state_.SetStatusText(kStatusOperation, end.status);
      if (onEnd) onEnd(end);
      if (onDone) onDone();
      return;
    }
    if (onFailed) onFailed();
    state_.SetStatusText(kStatusOperation, end.status);
    page_.MessageBox(end.text, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
    if (onEnd) onEnd(end);
  };
  // Any start result other than kStarted counts as not run.
  return runner_.Run(std::move(chain)) == ChainRunner::Start::kStarted;
}

void CommandExchange::SendWithoutAnswer(std::uint8_t code, ByteView payload) {
  state_.session.SendUnanswered(code, payload);
}

}  // namespace trainradio
