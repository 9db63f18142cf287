#include "exchange/receiving_window.h"

namespace trainradio {

void AttachReceivers(RadioSession& session, ui::Host& host, const ui::Window& window) {
  // Looked up at every frame: a window that has gone takes nothing.
  session.SetReceivers([&host, handle = window.handle()]() -> std::vector<ChainRunner*> {
    ui::Window* found = host.Find(handle);
    auto* receiving = dynamic_cast<ReceivingWindow*>(found);
    if (receiving == nullptr || !found->Exists()) return {};
    return receiving->Receivers();
  });
}

}  // namespace trainradio
