#pragma once
// The one request/response sequence every radio page follows: build and log a
// request, time its response, check and log received frames, report success
// and time-outs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/frame.h"
#include "exchange/program_state.h"
#include "link/link.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kResponseTimerId = 1;
inline constexpr int kResponseTimeoutMs = 2000;
inline constexpr const char* kOperationFailedStatus = "操作失败";
inline constexpr const char* kOperationFailedText = "操作失败！请检查设备连接是否正常？";
inline constexpr const char* kNoticeCaption = "提示";
inline constexpr const char* kBadCheckText = "数据校验不正确!";

// A received frame that passed its check: the zero-filled copy and its length.
struct CheckedFrame {
  std::array<std::uint8_t, frame::kReceiveSlotSize> ComRece{};
  std::size_t length = 0;
  std::uint8_t code() const { return ComRece[frame::kOffsetCode]; }
};

class CommandExchange {
 public:
  CommandExchange(ui::Window& page, ProgramState& state);

  // Request buffer; zero-filled before each request.
  std::array<std::uint8_t, frame::kSendDataSize> sendData{};

  // Builds 0x96, length, 0x80, code, payload and the XOR check into sendData,
  // restarts the response timer, empties status part 2, logs and writes.
  void Send(std::uint8_t code, ByteView payload = {});

  // Handles a frame-received message: copies the frame, checks and logs it.
  // Returns the frame when it is for the decoder (0x96 or 0xEA with a good
  // check); nullopt when it was dropped, failed its check or began 0xEC.
  std::optional<CheckedFrame> Receive(const ui::Message& message);
  // The same for a frame already taken from the message.
  std::optional<CheckedFrame> Receive(const ReceivedFrame& frame);

  // Success: log CR LF + text (which ends in "!") with the code, stop the
  // response timer, status part 2 = text without its "!".
  void ReportSuccess(std::uint8_t code, const std::string& text);
  // The same for pages whose status text is a summary of their own
  // ("数据读取成功"); nullopt leaves status part 2 as it is.
  void ReportSuccess(std::uint8_t code, const std::string& text,
                     const std::optional<std::string>& statusText);

  // Time-out (timer 1): stop the timer, run the page's clean-up, status
  // "操作失败", the message box.
  void ReportTimeout(const std::function<void()>& cleanup = {});

 private:
  ui::Window& page_;
  ProgramState& state_;
};

}  // namespace trainradio
