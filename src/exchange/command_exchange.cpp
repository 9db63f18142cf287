#include "exchange/command_exchange.h"

#include <algorithm>
#include <any>

#include "exchange/frame_log_formatter.h"

namespace trainradio {

CommandExchange::CommandExchange(ui::Window& page, ProgramState& state) : page_(page), state_(state) {}

void CommandExchange::Send(std::uint8_t code, ByteView payload) {
  sendData.fill(0);
  // Header and check byte must fit the buffer too, so the check is never cut off.
  constexpr std::size_t kMaxPayload = frame::kSendDataSize - frame::kHeaderLength - 1;
  const Bytes request = ShortFrame::Build(code, payload.first(std::min(payload.size(), kMaxPayload)));
  const std::size_t count = std::min(request.size(), sendData.size());
  std::copy_n(request.begin(), count, sendData.begin());
  page_.SetTimer(kResponseTimerId, kResponseTimeoutMs);
  state_.SetStatusText(kStatusOperation, "");
  const std::string text = FrameLogFormatter::SentText(state_.host.Now(), sendData.data(), count);
  state_.AppendLog(sendData[frame::kOffsetCode], text);
  state_.link.Write(sendData.data(), count);
}

std::optional<CheckedFrame> CommandExchange::Receive(const ui::Message& message) {
  const auto* frame = std::any_cast<ReceivedFrame>(&message.payload);
  if (frame == nullptr) return std::nullopt;
  return Receive(*frame);
}

std::optional<CheckedFrame> CommandExchange::Receive(const ReceivedFrame& received) {
  CheckedFrame checked;
  checked.ComRece = received.data;
  const auto& buf = checked.ComRece;
  if (!frame::IsStartByte(buf[0])) return std::nullopt;
  const std::size_t n = WholeFrameLength(ByteView(buf.data(), frame::kHeaderLength));
  if (n > frame::kMaxCheckedLength || n < 2) return std::nullopt;
  checked.length = n;
  const std::string text = FrameLogFormatter::ReceivedText(state_.host.Now(), buf.data(), n);
  if (!VerifyFrame(ByteView(buf.data(), buf.size()), n)) {
    state_.AppendLog(buf[frame::kOffsetCode], text + "\r\n" + kBadCheckText);
    return std::nullopt;
  }
  state_.AppendLog(buf[frame::kOffsetCode], text);
  if (buf[0] == frame::kLongStartNoDecode) return std::nullopt;
  return checked;
}

void CommandExchange::ReportSuccess(std::uint8_t code, const std::string& text) {
  state_.AppendLog(code, "\r\n" + text);
  page_.KillTimer(kResponseTimerId);
  std::string shortText = text;
  if (!shortText.empty() && shortText.back() == '!') shortText.pop_back();
  state_.SetStatusText(kStatusOperation, shortText);
}

void CommandExchange::ReportSuccess(std::uint8_t code, const std::string& text,
                                    const std::optional<std::string>& statusText) {
  state_.AppendLog(code, "\r\n" + text);
  page_.KillTimer(kResponseTimerId);
  if (statusText) state_.SetStatusText(kStatusOperation, *statusText);
}

void CommandExchange::ReportTimeout(const std::function<void()>& cleanup) {
  page_.KillTimer(kResponseTimerId);
  if (cleanup) cleanup();
  state_.SetStatusText(kStatusOperation, kOperationFailedStatus);
  page_.MessageBox(kOperationFailedText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
}

}  // namespace trainradio
