#pragma once
// A page's way to the radio: its chains run on a ChainRunner of the
// program's radio session, and the exchange shows their ends as the page
// always has (status part 2 when a request goes out and at the end, a notice
// when a chain fails, the port's state before anything is sent). Frames reach
// the runner through the session (see ReceivingWindow); the answer's
// time-out runs on the session's loop.
//
// This keeps the pages' old interface while they move onto operations of
// their own; new code runs chains on a ChainRunner directly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/frame.h"
#include "exchange/program_state.h"
#include "session/chain.h"
#include "session/chain_runner.h"
#include "session/exchange_texts.h"
#include "ui/window.h"

namespace trainradio {

class CommandExchange {
 public:
  CommandExchange(ui::Window& page, ProgramState& state);
  CommandExchange(const CommandExchange&) = delete;
  CommandExchange& operator=(const CommandExchange&) = delete;

  // True when the port is open. Otherwise tells the user (a notice and status
  // part 2) and returns false; the page then changes nothing.
  bool PortReady();

  // Starts a chain: false, with nothing sent, when the port is closed (after
  // PortReady's notice) or a chain of this page is still running. Status
  // part 2 is cleared when each request goes out. At the end: done, the done
  // status, then the chain's onEnd, then its onDone; otherwise its onFailed,
  // status kOperationFailedStatus, the notice (caption kNoticeCaption), then
  // its onEnd.
  bool Run(Chain chain);
  // From inside a step's onAnswer: queue a step after the remaining ones.
  void Then(ChainStep step) { runner_.Then(std::move(step)); }
  // Ends the running chain as failed with `text` in a notice. Nothing when
  // no chain runs.
  void Fail(const std::string& text) { runner_.Fail(text); }
  bool Busy() const { return runner_.Busy(); }
  // The code the running step waits for.
  std::optional<std::uint8_t> Awaited() const { return runner_.Awaited(); }

  // Sends a request that no answer is awaited for (a transmitter switched off
  // on the way out): published and written, before the device closes when
  // the port is being closed; no chain.
  void SendWithoutAnswer(std::uint8_t code, ByteView payload = {});

  ChainRunner& runner() { return runner_; }

 private:
  ui::Window& page_;
  ProgramState& state_;
  ChainRunner runner_;
};

}  // namespace trainradio
