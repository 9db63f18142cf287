#include "exchange/command_exchange.h"

#include <algorithm>
#include <any>
#include <utility>

#include "exchange/frame_log_formatter.h"

namespace trainradio {

std::string StatusTextOf(std::string successText) {
  if (!successText.empty() && successText.back() == '!') successText.pop_back();
  return successText;
}

std::function<std::string()> EndStatusOf(const Chain& chain) {
  if (chain.doneStatusOf) return chain.doneStatusOf;
  std::string status = chain.doneStatus.value_or(chain.steps.empty() ? std::string()
                                                                     : StatusTextOf(chain.steps.back().successText));
  return [status = std::move(status)] { return status; };
}

bool TapRequests(Chain& chain, const std::function<bool(std::uint8_t code)>& taps,
                 const std::function<void(ByteView frame)>& sent) {
  bool tapped = false;
  for (ChainStep& step : chain.steps) {
    if (!taps(step.request)) continue;
    tapped = true;
    step.payload = [sent, request = step.request, payload = std::move(step.payload)] {
      Bytes bytes = payload ? payload() : Bytes{};
      sent(ShortFrame::Build(request, bytes));
      return bytes;
    };
  }
  return tapped;
}

CommandExchange::CommandExchange(ui::Window& page, ProgramState& state) : page_(page), state_(state) {
  portListener_ = state_.AddPortListener({{}, [this] { OnPortClosed(); }});
}

CommandExchange::~CommandExchange() { state_.RemovePortListener(portListener_); }

bool CommandExchange::PortReady() {
  if (state_.link.IsOpen()) return true;
  state_.SetStatusText(kStatusOperation, kPortNotOpenStatus);
  page_.MessageBox(kPortNotOpenText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
  return false;
}

bool CommandExchange::Run(Chain chain) {
  if (busy_ || chain.steps.empty()) return false;
  if (!PortReady()) return false;
  chain_ = std::move(chain);
  busy_ = true;
  SendStep();
  return true;
}

void CommandExchange::Then(ChainStep step) {
  if (busy_) chain_.steps.push_back(std::move(step));
}

void CommandExchange::Fail(const std::string& text) {
  if (busy_) Failed(kOperationFailedStatus, text);
}

std::optional<std::uint8_t> CommandExchange::Awaited() const {
  if (!busy_ || !current_) return std::nullopt;
  return current_->response;
}

bool CommandExchange::Awaits(const CheckedFrame& frame) const {
  return Awaited() == frame.code() && frame.position >= currentMark_;
}

bool CommandExchange::TakeLate(std::uint8_t code) {
  if (late_ != code) return false;
  late_.reset();
  return true;
}

void CommandExchange::SendStep() {
  ChainStep step = std::move(chain_.steps.front());
  chain_.steps.pop_front();
  if (step.check) {
    if (const std::optional<std::string> refusal = step.check()) {
      Fail(*refusal);
      return;
    }
  }
  if (step.pauseBeforeMs > 0) {
    state_.host.Sleep(step.pauseBeforeMs);
    if (!busy_) return;  // the port went away meanwhile
  }
  const Bytes payload = step.payload ? step.payload() : Bytes{};
  const std::uint8_t code = step.request;
  current_ = std::move(step);
  page_.SetTimer(kResponseTimerId, kResponseTimeoutMs);
  state_.SetStatusText(kStatusOperation, "");
  const bool written = Write(code, payload);
  currentMark_ = state_.link.LastWriteMark();
  if (!written) {
    Failed(kOperationFailedStatus, state_.link.IsOpen() ? kWriteFailedText : kPortClosedDuringText);
  }
}

bool CommandExchange::Take(const CheckedFrame& frame) {
  if (!Awaits(frame)) {
    LogIgnored(TakeLate(frame.code()));
    return false;
  }
  late_.reset();
  ChainStep step = std::move(*current_);
  current_.reset();
  page_.KillTimer(kResponseTimerId);
  if (step.onAnswer) step.onAnswer(frame);
  if (!busy_) return true;  // the answer itself ended the chain
  state_.AppendLog(frame.code(), "\r\n" + step.successText);
  lastSuccess_ = step.successText;
  if (!busy_) return true;  // the log (an automatic reply, a port closed meanwhile) ended it
  if (chain_.steps.empty()) {
    Finish();
  } else {
    SendStep();
  }
  return true;
}

void CommandExchange::LogIgnored(bool late) { state_.AppendLog(0, late ? kLateMark : kUnexpectedMark); }

void CommandExchange::Finish() {
  busy_ = false;
  const std::string status =
      chain_.doneStatusOf ? chain_.doneStatusOf() : chain_.doneStatus.value_or(StatusTextOf(lastSuccess_));
  state_.SetStatusText(kStatusOperation, status);
  std::function<void()> onDone = std::move(chain_.onDone);
  chain_ = {};
  if (onDone) onDone();
}

void CommandExchange::Failed(const std::string& status, const std::string& text) {
  busy_ = false;
  current_.reset();
  page_.KillTimer(kResponseTimerId);
  std::function<void()> onFailed = std::move(chain_.onFailed);
  chain_ = {};
  if (onFailed) onFailed();
  state_.SetStatusText(kStatusOperation, status);
  page_.MessageBox(text, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
}

void CommandExchange::OnTimeout() {
  page_.KillTimer(kResponseTimerId);
  if (!busy_ || !current_) return;
  late_ = current_->response;
  Failed(kOperationFailedStatus, kOperationFailedText);
}

void CommandExchange::OnPortClosed() {
  if (busy_) Failed(kOperationFailedStatus, kPortClosedDuringText);
}

bool CommandExchange::Write(std::uint8_t code, ByteView payload) {
  sendData.fill(0);
  // Header and check byte must fit the buffer too, so the check is never cut off.
  constexpr std::size_t kMaxPayload = frame::kSendDataSize - frame::kHeaderLength - 1;
  const Bytes request = ShortFrame::Build(code, payload.first(std::min(payload.size(), kMaxPayload)));
  const std::size_t count = std::min(request.size(), sendData.size());
  std::copy_n(request.begin(), count, sendData.begin());
  const std::string text = FrameLogFormatter::SentText(state_.host.Now(), sendData.data(), count);
  state_.AppendLog(sendData[frame::kOffsetCode], text);
  return state_.link.Write(sendData.data(), count) == count;
}

void CommandExchange::SendWithoutAnswer(std::uint8_t code, ByteView payload) { Write(code, payload); }

std::optional<CheckedFrame> CommandExchange::Receive(const ui::Message& message) {
  const auto* frame = std::any_cast<ReceivedFrame>(&message.payload);
  if (frame == nullptr) return std::nullopt;
  return Receive(*frame);
}

std::optional<CheckedFrame> CommandExchange::Receive(const ReceivedFrame& received) {
  CheckedFrame checked;
  checked.ComRece = received.data;
  checked.position = received.position;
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

}  // namespace trainradio
