#pragma once
// A minimal radio page for tests of the command exchange and of what the
// monitor sees of it: it runs one-request chains, hands every checked frame
// to its exchange and keeps what passed the check.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio::testing {

inline ui::DialogTemplate ExchangeTestPageTemplate() {
  ui::DialogTemplate t;
  t.id = 9001;
  t.caption = "exchange test page";
  t.width = 100;
  t.height = 60;
  t.kind = ui::DialogKind::kChild;
  return t;
}

class ExchangeTestPage : public ui::Window {
 public:
  explicit ExchangeTestPage(ProgramState& state)
      : ui::Window(state.host, ExchangeTestPageTemplate()), exchange(*this, state) {
    OnMessage(ui::kWmFrameReceived, [this](const ui::Message& message) -> std::int64_t {
      const std::optional<CheckedFrame> frame = exchange.Receive(message);
      if (!frame) return 0;
      decoded.push_back(*frame);
      exchange.Take(*frame);
      return 0;
    });
    OnTimer(kResponseTimerId, [this] { exchange.OnTimeout(); });
  }

  // One request whose answer has the code `successCode`.
  bool Request(std::uint8_t code, Bytes payload = {}) {
    Chain chain;
    ChainStep step;
    step.request = code;
    step.payload = [payload] { return payload; };
    step.response = successCode;
    step.onAnswer = [this](const CheckedFrame& frame) { taken.push_back(frame); };
    step.successText = successText;
    chain.steps.push_back(std::move(step));
    chain.onFailed = [this] { ++cleanups; };
    return exchange.Run(std::move(chain));
  }

  CommandExchange exchange;
  std::vector<CheckedFrame> decoded;  // passed the check
  std::vector<CheckedFrame> taken;    // the awaited answers
  std::uint8_t successCode = 0x42;
  std::string successText = "读取成功!";
  int cleanups = 0;
};

}  // namespace trainradio::testing
