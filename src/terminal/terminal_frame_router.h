#pragma once
// Hands each received frame of the terminal settings to the page that asked
// for it.

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "ui/message.h"

namespace trainradio {

inline constexpr const char* kReceiveFailedText = "\r\n接收数据处理失败!\r\n";
inline constexpr const char* kReceiveFailedStatus = "接收数据处理失败!";

// Checks and logs the frame of a frame-received message through `receiver`,
// then gives it to the page whose exchange awaits it (its code, received after
// the request), the active page (state.ActiveTerminalPage) first. A frame neither page awaits is marked once:
// late when either page timed out waiting for that code, else unexpected. A
// failure inside (an exception of the check, the log or a page) is logged with
// protocol 0 as kReceiveFailedText and the frame is dropped; the chain that
// was taking it ends with kReceiveFailedStatus. Nothing escapes.
void RouteTerminalFrame(CommandExchange& receiver, ProgramState& state, const ui::Message& message,
                        CommandExchange& basic, CommandExchange& user);

}  // namespace trainradio
