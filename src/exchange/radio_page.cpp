/*
 * Wires a page to the program state: its window, its own exchange and a baseline of the file
 * fields, subscribed to port opens for its lifetime.
 */
#include "exchange/radio_page.h"

#include <utility>

namespace trainradio {

RadioPage::RadioPage(ProgramState& state, ui::DialogTemplate tpl, std::vector<int> fileFieldIds)
    : ui::Window(state.host, std::move(tpl)),
      state_(state),
      exchange_(*this, state),
      fileFields_(*this, std::move(fileFieldIds)) {
  // Only `opened` is set; CallListeners skips the empty members, so the page hears of nothing but
  // a fresh open.
  portListener_ = state_.AddPortListener({.closing = {}, .closed = {}, .opened = [this] { OnPortOpened(); }});
}

RadioPage::~RadioPage() { state_.RemovePortListener(portListener_); }

}  // namespace trainradio
