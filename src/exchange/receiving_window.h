#pragma once
// A window whose chains take the radio's answers while it is the one the
// frames are for (the page shown, a command's page or chain window).

#include <vector>

#include "session/chain_runner.h"
#include "session/radio_session.h"
#include "ui/host.h"
#include "ui/window.h"

namespace trainradio {

class ReceivingWindow {
 public:
  virtual ~ReceivingWindow() = default;
  // The runners that may take a frame, first asked first.
  virtual std::vector<ChainRunner*> Receivers() = 0;
};

// From now on `session` offers its frames to the runners of `window`, for as
// long as the window exists; to none when it is not a ReceivingWindow.
void AttachReceivers(RadioSession& session, ui::Host& host, const ui::Window& window);

}  // namespace trainradio
