#pragma once
// Hands each received frame of the terminal settings to the page that sent the
// last command.

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "ui/message.h"

namespace trainradio {

// The response decoder of a terminal-settings page.
class TerminalResponseDecoder {
 public:
  virtual ~TerminalResponseDecoder() = default;
  // Called with a frame that passed its check and begins 0x96 or 0xEA.
  virtual void DecodeResponse(const CheckedFrame& frame) = 0;
};

inline constexpr const char* kReceiveFailedText = "\r\n接收数据处理失败!\r\n";

// Checks and logs the frame of a frame-received message through `exchange` and
// gives it to `basic` or `user` by state.ActiveTerminalPage. A failure inside
// (an exception of the check, the log or a decoder) is logged with protocol 0
// as kReceiveFailedText and the frame is dropped; nothing escapes.
void RouteTerminalFrame(CommandExchange& exchange, ProgramState& state, const ui::Message& message,
                        TerminalResponseDecoder& basic, TerminalResponseDecoder& user);

}  // namespace trainradio
