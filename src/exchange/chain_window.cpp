/*
 * Runs chains through the window's own CommandExchange and records whether the last one finished.
 */
#include "exchange/chain_window.h"

#include <utility>

namespace trainradio {

ChainWindow::ChainWindow(ProgramState& state)
    : ui::Window(state.host, ui::DialogTemplate{.id = 0, .kind = ui::DialogKind::kChild}), exchange_(*this, state) {}

bool ChainWindow::Start(Chain chain) {
  succeeded_ = false;
  // The chain's own onDone and onFailed are replaced, so this flag is the only completion signal.
  // It is reset first, so a refused start also reads as not succeeded.
  chain.onDone = [this] { succeeded_ = true; };
  chain.onFailed = [this] { succeeded_ = false; };
  return exchange_.Run(std::move(chain));
}

}  // namespace trainradio
