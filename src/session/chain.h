#pragma once
// A chain of requests as data: each step a request, the one response code
// accepted as its answer, what the answer does, and how the chain ends. A
// ChainRunner (session/chain_runner.h) runs it on a radio session.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/frame.h"
#include "link/link.h"

namespace trainradio {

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

struct ChainStep {
  std::uint8_t request = 0;
  // Built when the step is handed to the line (before a pause it asks for),
  // so it may use what earlier answers brought. Capped at 250 bytes.
  std::function<Bytes()> payload;
  std::uint8_t response = 0;
  // Takes the answer; may queue further steps (ChainRunner::Then) or end the
  // chain (ChainRunner::Fail).
  std::function<void(const CheckedFrame&)> onAnswer;
  // Published after "\r\n" with the answer's code once the answer was taken.
  std::string successText;
  // The line stays quiet this long before the request (0x16 of a read: 100),
  // counted from when the line is free.
  int pauseBeforeMs = 0;
  // The line stays quiet this long after the request, beyond the pause every
  // write holds (a production test's switch to the test channel: 500).
  int holdAfterMs = 0;
  // Run when the step is due: a text ends the chain refused with it, nothing sent.
  std::function<std::optional<std::string>()> check;
};

enum class ChainEndKind { kDone, kTimedOut, kPortClosed, kWriteFailed, kRefused };

struct ChainEnd {
  ChainEndKind kind = ChainEndKind::kDone;
  // The notice of a chain that did not end done: kOperationFailedText (time
  // out), kPortClosedDuringText, kWriteFailedText, or the refusal's own text
  // (Fail, a step's check); "" when done.
  std::string text;
  // Status part 2 at the end: the chain's done status (see Chain), or
  // kOperationFailedStatus when it did not end done.
  std::string status;
};

struct Chain {
  std::deque<ChainStep> steps;
  // Status when done; nullopt: the last answered step's success text without its "!".
  std::optional<std::string> doneStatus;
  // When set, gives the status when done instead (a guard that read back or
  // backed up the write decides it then).
  std::function<std::string()> doneStatusOf;
  // Each request as it is handed to the line, before it is published.
  std::function<void(std::uint8_t request)> onRequest;
  // Exactly once, however the chain ends (not when its runner goes away first).
  std::function<void(const ChainEnd&)> onEnd;

  // A page's own ends, run by the window's exchange (exchange/command_exchange.h)
  // around the status and notice it shows; a runner alone never calls them.
  std::function<void()> onDone;    // after the done status
  std::function<void()> onFailed;  // before the failure's status and notice
};

// A success text as status part 2 shows it: without its "!".
std::string StatusTextOf(std::string successText);
// What `chain`, as it stands, will put into status part 2 at its end when its
// last step is the last one answered; steps added later change nothing.
std::function<std::string()> EndStatusOf(const Chain& chain);

// Hands each request of `chain` whose code `taps` accepts to `sent`, as the
// whole frame, when it is built. False, with the chain unchanged, when no
// step is tapped.
bool TapRequests(Chain& chain, const std::function<bool(std::uint8_t code)>& taps,
                 const std::function<void(ByteView frame)>& sent);

}  // namespace trainradio
