#pragma once
// End-to-end rig: a page on the headless host with the real clock, the real
// SerialLink under a radio session with its writer thread, as the program
// runs them, and a simulated radio on a pseudo-terminal. Waits are bounded
// conditions, never fixed sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "link/serial_link.h"
#include "session/radio_session.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

class E2eRig {
 public:
  explicit E2eRig(sim::PtyOptions options = {}, sim::RadioModel model = sim::RadioModel{})
      : radio(std::move(model), options), state(host, session) {
    if (!radio.Start()) {
      ADD_FAILURE() << "simulated radio did not start: " << radio.ErrorText();
      return;
    }
    link.Mapping().SetOverride(1, radio.SlavePath());
    state.SetStatusText = [this](int part, const std::string& text) { status[part] = text; };
    state.GetStatusText = [this](int part) { return status[part]; };
    state.AppendLog = [this](std::uint8_t, const std::string& text) { log.push_back(text); };
    if (!session.Open(1, options.baud)) ADD_FAILURE() << "link did not open: " << link.LastFailureText();
  }

  ~E2eRig() {
    session.Close();
    radio.Stop();
  }

  // The runners of `window` take the radio's answers from now on.
  void Attach(ui::Window& window) { AttachReceivers(session, host, window); }

  bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return host.RunUntil(done, timeoutMs);
  }
  bool WaitForStatus(const std::string& text, int timeoutMs = 10000) {
    return WaitFor([&] { return status[kStatusOperation] == text; }, timeoutMs);
  }
  bool WaitForMessageBox(const std::string& text, int timeoutMs = 10000) {
    return WaitFor(
        [&] {
          const auto& boxes = host.messageBoxes();
          return std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return b.text == text; });
        },
        timeoutMs);
  }

  ui::HeadlessHost host{ui::HeadlessHost::Clock::kReal};
  sim::PtyRadio radio;
  SerialLink link;
  RadioSession session{host.eventLoop(), link, LineDriver::kWriterThread};
  ProgramState state;
  std::map<int, std::string> status;
  std::vector<std::string> log;
};

}  // namespace trainradio::testing
