#pragma once
// The one request/response sequence every radio page follows: a chain of
// requests, each answered by one response code; requests built, logged, timed
// and written; received frames checked and logged; success and failure
// reported once per chain.
//
// A page acts only on answers to its own questions: a frame is taken only when
// its code is the one the running step waits for and it was received after
// that step's request went out (its position at or above the write's mark,
// see Link::LastWriteMark). Anything else is logged and marked (late after a
// time-out, unexpected otherwise) and changes nothing: a frame that was
// already on its way, or queued unread, when the request was written cannot
// be its answer, whatever its code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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
inline constexpr const char* kPortNotOpenText = "串口未打开，请先打开串口";
inline constexpr const char* kPortNotOpenStatus = "串口未打开";
inline constexpr const char* kPortClosedDuringText = "串口已关闭，操作未完成！";
inline constexpr const char* kWriteFailedText = "串口写入失败，操作未完成！请检查设备连接是否正常？";
// Appended (protocol 0) after the log entry of a frame that no request awaits.
inline constexpr const char* kLateMark = "\r\n(超时后才到达的应答，已忽略)";
inline constexpr const char* kUnexpectedMark = "\r\n(未请求的应答，已忽略)";

// A received frame that passed its check: the zero-filled copy and its length.
struct CheckedFrame {
  std::array<std::uint8_t, frame::kReceiveSlotSize> ComRece{};
  std::size_t length = 0;
  // Where the link received it (ReceivedFrame::position).
  ReceivePosition position = 0;
  std::uint8_t code() const { return ComRece[frame::kOffsetCode]; }
};

// The frame of a checked frame, without the zeros behind it.
inline ByteView FrameBytes(const CheckedFrame& frame) { return ByteView(frame.ComRece.data(), frame.length); }

// One exchange of a chain: a request and the one response code accepted as its
// answer.
struct ChainStep {
  std::uint8_t request = 0;
  // Built when the step is due, so it may use what earlier answers brought.
  std::function<Bytes()> payload;
  std::uint8_t response = 0;
  // Takes the answer into the page; may queue further steps with Then().
  std::function<void(const CheckedFrame&)> onAnswer;
  // Logged after CR LF with the response code once the answer was taken.
  std::string successText;
  // Pause of the UI thread before the request goes out.
  int pauseBeforeMs = 0;
  // Run when the step is due: a text ends the chain with it, nothing sent.
  std::function<std::optional<std::string>()> check;
};

// The steps of a chain and how it ends.
struct Chain {
  std::deque<ChainStep> steps;
  // Status part 2 after the last answer; nullopt: the last success text
  // without its "!".
  std::optional<std::string> doneStatus;
  // When set, it gives that status instead, once the last answer is taken: a
  // guard that read back or backed up the write decides it then.
  std::function<std::string()> doneStatusOf;
  // After the last answer and its status text (completion box, buttons).
  std::function<void()> onDone;
  // After a time-out, a lost port or a failed write, before the report
  // (the page's clean-up, buttons).
  std::function<void()> onFailed;
};

// A success text as status part 2 shows it: without its "!".
std::string StatusTextOf(std::string successText);
// What `chain`, as it stands, will put into status part 2 at its end when its
// last step is the last one answered; steps added later change nothing.
std::function<std::string()> EndStatusOf(const Chain& chain);

// Hands each request of `chain` whose code `taps` accepts to `sent`, as the
// whole frame, when it goes out. False, with the chain unchanged, when no step
// is tapped.
bool TapRequests(Chain& chain, const std::function<bool(std::uint8_t code)>& taps,
                 const std::function<void(ByteView frame)>& sent);

class CommandExchange {
 public:
  CommandExchange(ui::Window& page, ProgramState& state);
  ~CommandExchange();
  CommandExchange(const CommandExchange&) = delete;
  CommandExchange& operator=(const CommandExchange&) = delete;

  // Request buffer; zero-filled before each request.
  std::array<std::uint8_t, frame::kSendDataSize> sendData{};

  // True when the port is open. Otherwise tells the user (a notice and status
  // part 2) and returns false; the page then changes nothing.
  bool PortReady();

  // Starts a chain: false, with nothing sent, when the port is closed (after
  // PortReady's notice) or a chain of this page is still running.
  bool Run(Chain chain);
  // From inside a step's onAnswer: queue a step after the remaining ones.
  void Then(ChainStep step);
  // Ends the running chain as failed with `text` in a notice (no time-out
  // report follows). Nothing when no chain runs.
  void Fail(const std::string& text);
  bool Busy() const { return busy_; }
  // The code the running step waits for.
  std::optional<std::uint8_t> Awaited() const;

  // Sends a request that no answer is awaited for (a transmitter switched off
  // on the way out): logged and written, no timer, no chain.
  void SendWithoutAnswer(std::uint8_t code, ByteView payload = {});

  // Frame-received message: copies the frame, checks and logs it. The frame
  // when it may go to a decoder (0x96 or 0xEA with a good check); nullopt when
  // it was dropped, failed its check or began 0xEC.
  std::optional<CheckedFrame> Receive(const ui::Message& message);
  std::optional<CheckedFrame> Receive(const ReceivedFrame& frame);

  // True when `frame` answers the running step: the code it waits for,
  // received after its request went out.
  bool Awaits(const CheckedFrame& frame) const;
  // True once for the answer of the step that last timed out; a later answer
  // taken also ends the wait for it, since the radio answers in order.
  bool TakeLate(std::uint8_t code);
  // Gives a checked frame to the running chain. Taken (true) when it is the
  // awaited answer: the step's onAnswer, its success line, then the next step
  // or the chain's end. Otherwise it is marked in the log and changes nothing.
  bool Take(const CheckedFrame& frame);
  // Marks a frame that no page took: late or unexpected.
  void LogIgnored(bool late);

  // Timer 1 (the page binds it here): the time-out report, once per chain.
  void OnTimeout();

 private:
  // Builds, logs and writes; false when the bytes did not go out.
  bool Write(std::uint8_t code, ByteView payload);
  void SendStep();
  void Finish();
  void Failed(const std::string& status, const std::string& text);
  void OnPortClosed();

  ui::Window& page_;
  ProgramState& state_;
  int portListener_ = 0;
  bool busy_ = false;
  Chain chain_;
  std::optional<ChainStep> current_;  // sent, answer awaited
  ReceivePosition currentMark_ = 0;   // the link's mark of current_'s request
  std::optional<std::uint8_t> late_;
  std::string lastSuccess_;
};

}  // namespace trainradio
