#pragma once
// Scripted line faults of the simulated radio, applied to its responses.

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/frame.h"

namespace trainradio::sim {

// How a response is re-framed as a LongFrame.
enum class LongForm {
  kEa,       // 0xEA, same code and payload, additive check
  kEc,       // 0xEC, same, a frame that readers log but do not decode
  kNoCheck,  // 0xEA with code 0x55 and no check; the payload is the response's code + payload
};

// Bytes put before a response by the noise fault; none of them is a start byte.
inline Bytes DefaultNoise() {
  static constexpr std::uint8_t kNoise[] = {0x00, 0x13, 0x55, 0xFF, 0x7E};
  return Bytes(std::begin(kNoise), std::end(kNoise));
}

// The stale answer the stale fault glues behind a response by default: a
// manual-power answer (0x7B) with power byte 0x00, an answer to a request not
// yet made.
inline Bytes DefaultStaleAnswer() { return ShortFrame::Build(0x7B, Bytes{0x00, 0x00, 0x00}); }

// Each count applies to the next that many responses that reach it; a dropped
// response consumes only the drop count.
struct FaultPlan {
  int dropNext = 0;
  int corruptNext = 0;                          // check byte inverted in its low bit
  int delayNext = 0;
  std::chrono::milliseconds delay{2500};        // past the 2000 ms response time
  int noiseNext = 0;
  Bytes noise = DefaultNoise();
  int splitNext = 0;                            // two writes with a pause between
  std::chrono::milliseconds splitPause{300};
  int longNext = 0;
  LongForm longForm = LongForm::kEa;
  int hangUpAfter = -1;                         // hang up instead of answering once this
                                                // many responses went out; -1 never
  int staleNext = 0;                            // `staleAnswer` glued behind the response,
  std::uint8_t staleAfter = 0x1F;               // counting responses of this code only
  Bytes staleAnswer = DefaultStaleAnswer();
  int alterNextWrites = 0;                      // writes kept altered: a frequency write's first
                                                // programmed transmit frequency one step lower,
                                                // a parameter set's first value one higher
  bool operator==(const FaultPlan&) const = default;
};

// A piece of line output: wait `pauseBefore`, then write `bytes`.
struct Chunk {
  std::chrono::milliseconds pauseBefore{0};
  Bytes bytes;
};

struct Delivery {
  std::vector<Chunk> chunks;      // empty when the response is dropped
  bool hangUp = false;            // close the line instead of answering
  std::string applied;            // the faults used, for logs ("" for none)
};

class FaultInjector {
 public:
  explicit FaultInjector(FaultPlan plan = {}) : plan_(std::move(plan)) {}
  // Replaces the remaining counts; the count of answered responses goes on.
  void SetPlan(FaultPlan plan) { plan_ = std::move(plan); }
  const FaultPlan& Plan() const { return plan_; }

  // What goes on the line for one response frame.
  Delivery Apply(Bytes response);
  // The request as the radio takes it: a frequency write the alter fault
  // reaches keeps its first programmed transmit frequency one 6.25 kHz step
  // lower (its check byte made good), as a radio that normalises a value
  // would. Any other request, and a write with no programmed channel, is
  // taken unchanged and uses up nothing.
  Bytes AlterRequest(Bytes request);

 private:
  FaultPlan plan_;
  int answered_ = 0;
};

// The same response as a LongFrame; `shortFrame` is a whole, checked ShortFrame.
Bytes ToLongFrame(ByteView shortFrame, LongForm form);

}  // namespace trainradio::sim
