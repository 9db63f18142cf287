#pragma once
// A minimal radio page for tests of the command exchange and of what the
// monitor sees of it: it sends requests, decodes every frame it is given, and
// reports success for responses with the code it waits for.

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
      if (frame->code() == successCode) exchange.ReportSuccess(frame->code(), successText);
      return 0;
    });
    OnTimer(kResponseTimerId, [this] { exchange.ReportTimeout([this] { ++cleanups; }); });
  }

  CommandExchange exchange;
  std::vector<CheckedFrame> decoded;
  std::uint8_t successCode = 0x42;
  std::string successText = "读取成功!";
  int cleanups = 0;
};

}  // namespace trainradio::testing
