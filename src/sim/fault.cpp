/*
 * Builds the simulated radio's line output for one response, and can alter one incoming write.
 * Apply checks for hang-up and drop first, then counts the response in answered_. The remaining
 * faults follow in a fixed order: long re-frame, corrupt, noise, split, stale append, delay. Each
 * fault uses up one from its count in the plan. answered_ is kept apart from the plan, so it
 * survives SetPlan. AlterRequest changes one value in a short write frame and recomputes its check
 * byte.
 */
#include "sim/fault.h"

#include "core/byte_fields.h"
#include "sim/wire_layout.h"

namespace trainradio::sim {

namespace {

bool Take(int& count) {
  // A count of zero or below means the fault is off; a true result uses one up.
  if (count <= 0) return false;
  --count;
  return true;
}

void Note(std::string& applied, const char* what) {
  // Joins fault names, e.g. "long frame, noise".
  if (!applied.empty()) applied += ", ";
  applied += what;
}

}  // namespace

Bytes ToLongFrame(ByteView shortFrame, LongForm form) {
  // A frame shorter than a header plus one byte is returned as it came.
  if (shortFrame.size() < frame::kHeaderLength + 1) return Bytes(shortFrame.begin(), shortFrame.end());
  const std::uint8_t code = shortFrame[frame::kOffsetCode];
  // Takes size − 5 bytes from kOffsetPayload; e.g. a 9-byte frame gives 4.
  const ByteView payload = shortFrame.subspan(frame::kOffsetPayload, shortFrame.size() - 5);
  Bytes out;
  out.push_back(form == LongForm::kEc ? frame::kLongStartNoDecode : frame::kLongStart);
  // With 4 payload bytes the length is 4, or 5 for kNoCheck, which counts its code byte. It is
  // written low byte first.
  const std::size_t length = payload.size() + (form == LongForm::kNoCheck ? 1 : 0);
  out.push_back(static_cast<std::uint8_t>(length & 0xFF));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  if (form == LongForm::kNoCheck) {
    out.push_back(frame::kLongNoCheckCode);
    out.push_back(code);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }
  out.push_back(code);
  out.insert(out.end(), payload.begin(), payload.end());
  // The check covers every byte after the start byte.
  out.push_back(LongFrame::Check(ByteView(out).subspan(1)));
  return out;
}

Bytes FaultInjector::AlterRequest(Bytes request) {
  if (plan_.alterNextWrites <= 0 || request.size() <= frame::kOffsetLength || request[0] != frame::kShortStart) {
    return request;
  }
  const auto altered = [&] {
    // The check byte sits one past the length byte's value and covers all bytes before it. The
    // count drops only when a change is actually made.
    const std::size_t checkAt = request[frame::kOffsetLength] + 1u;
    if (checkAt < request.size()) request[checkAt] = ShortFrame::Check(ByteView(request).first(checkAt));
    --plan_.alterNextWrites;
  };
  // 0x91: the first tuning value of a parameter set, one higher.
  if (request[frame::kOffsetCode] == wire::kWriteTuning && request.size() > wire::kOffsetTuningPoint + 1) {
    // As a uint8_t, 0xFF wraps to 0x00.
    ++request[wire::kOffsetTuningValues];
    altered();
    return request;
  }
  // 0x14: 00 g, then sixteen rows of transmit (3 bytes) and receive (3 bytes):
  // the first programmed transmit frequency, one step lower.
  constexpr std::uint8_t kWriteFrequencies = 0x14;
  constexpr std::size_t kFirstRow = 6, kRowSize = 6, kRows = 16;
  constexpr std::uint32_t kUnprogrammed = 0xFFFFFF;
  if (request.size() < kFirstRow + kRowSize * kRows + 1 || request[frame::kOffsetCode] != kWriteFrequencies) {
    return request;
  }
  for (std::size_t r = 0; r < kRows; ++r) {
    const std::size_t at = kFirstRow + kRowSize * r;
    const std::uint32_t code = GetU24Be(request, at);
    // Rows holding 0xFFFFFF or 0 are skipped. Only the first other row is lowered by one.
    if (code == kUnprogrammed || code == 0) continue;
    SetU24Be(request, at, code - 1);
    altered();
    return request;
  }
  // With no programmed row, the count is left unused.
  return request;
}

Delivery FaultInjector::Apply(Bytes response) {
  Delivery d;
  // With hangUpAfter 2, the third response hangs up. So does every later one, since answered_ no
  // longer grows.
  if (plan_.hangUpAfter >= 0 && answered_ >= plan_.hangUpAfter) {
    d.hangUp = true;
    d.applied = "hang-up";
    return d;
  }
  // A drop returns before answered_ grows, so it neither counts toward hang-up nor uses up any
  // other fault.
  if (Take(plan_.dropNext)) {
    d.applied = "drop";
    return d;
  }
  ++answered_;
  // Thanks to the short-circuit, staleNext is used up only by responses whose code is staleAfter.
  const bool stale = response.size() > frame::kOffsetCode && response[frame::kOffsetCode] == plan_.staleAfter &&
                     Take(plan_.staleNext);
  if (Take(plan_.longNext)) {
    response = ToLongFrame(response, plan_.longForm);
    Note(d.applied, "long frame");
  }
  if (Take(plan_.corruptNext) && !response.empty()) {
    // This runs after any long re-frame, so it flips that frame's last byte. For kNoCheck, that
    // byte is payload.
    response.back() ^= 0x01;
    Note(d.applied, "corrupt check");
  }
  if (Take(plan_.noiseNext)) {
    // Noise goes in after the corruption, so back() above still pointed at the frame's end.
    response.insert(response.begin(), plan_.noise.begin(), plan_.noise.end());
    Note(d.applied, "noise");
  }
  if (Take(plan_.splitNext) && response.size() >= 2) {
    // A 9-byte response splits into 4 bytes and 5 bytes, with splitPause before the second part.
    const auto half = static_cast<std::ptrdiff_t>(response.size() / 2);
    d.chunks.push_back({{}, Bytes(response.begin(), response.begin() + half)});
    d.chunks.push_back({plan_.splitPause, Bytes(response.begin() + half, response.end())});
    Note(d.applied, "split");
  } else {
    d.chunks.push_back({{}, std::move(response)});
  }
  if (stale) {
    // In the same write as the response's end: already there when the
    // response is handled and the next request goes out.
    Bytes& last = d.chunks.back().bytes;
    last.insert(last.end(), plan_.staleAnswer.begin(), plan_.staleAnswer.end());
    Note(d.applied, "stale answer");
  }
  if (Take(plan_.delayNext)) {
    // The delay goes before the first chunk, so a split keeps its pause between the parts.
    d.chunks.front().pauseBefore += plan_.delay;
    Note(d.applied, "delay");
  }
  return d;
}

}  // namespace trainradio::sim
