#pragma once
// The radio session of a page test: on the headless host's loop, its line's
// pauses are timers of the host's virtual clock, so every write time is known
// and a test moves time with host.Advance. By default no pause after a write,
// as the fake links never paused. Open on port 1 when its link starts open.

#include <chrono>

#include "session/radio_session.h"
#include "ui/host.h"

namespace trainradio::testing {

class TestSession : public RadioSession {
 public:
  TestSession(ui::Host& host, Link& link, LineTiming timing = {.writeHold = std::chrono::milliseconds(0)})
      : RadioSession(host.eventLoop(), link, LineDriver::kLoopTimers, timing) {
    if (link.IsOpen()) Open(1, 9600);
  }
};

// The pause after every write the program keeps on a real line.
inline LineTiming ProgramTiming() { return LineTiming{}; }

}  // namespace trainradio::testing
