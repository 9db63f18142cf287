#pragma once
// A minimal radio page for tests of the command exchange and of what the
// monitor sees of it: it runs one-request chains and keeps the answers its
// runner took.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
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

class ExchangeTestPage : public ui::Window, public ReceivingWindow {
 public:
  explicit ExchangeTestPage(ProgramState& state)
      : ui::Window(state.host, ExchangeTestPageTemplate()), exchange(*this, state), state_(state) {}

  // Created, shown, and the page whose runner takes the frames.
  void Attach() {
    Create(nullptr);
    Show(true);
    AttachReceivers(state_.session, state_.host, *this);
  }
  std::vector<ChainRunner*> Receivers() override { return {&exchange.runner()}; }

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
  std::vector<CheckedFrame> taken;  // the awaited answers
  std::uint8_t successCode = 0x42;
  std::string successText = "读取成功!";
  int cleanups = 0;

 private:
  ProgramState& state_;
};

}  // namespace trainradio::testing
