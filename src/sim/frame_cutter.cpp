#include "sim/frame_cutter.h"

namespace trainradio::sim {

namespace {

enum class Candidate { kIncomplete, kGood, kBad };

// Looks at the frame that would start at `at`; `size` gets its whole length.
Candidate Inspect(ByteView bytes, std::size_t at, std::size_t& size) {
  const ByteView rest = bytes.subspan(at);
  if (rest.size() < frame::kHeaderLength) return Candidate::kIncomplete;
  const auto after = BytesAfterHeader(rest);
  // A short frame needs at least its address and code behind the length byte.
  if (!after || (rest[0] == frame::kShortStart && rest[frame::kOffsetLength] < 3)) {
    return Candidate::kBad;
  }
  size = frame::kHeaderLength + *after;
  if (rest.size() < size) return Candidate::kIncomplete;
  return VerifyFrame(rest, size) ? Candidate::kGood : Candidate::kBad;
}

}  // namespace

void FrameCutter::Feed(ByteView bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  if (buffer_.size() > kMaxPending) Discard(buffer_.size() - kMaxPending);
}

void FrameCutter::Discard(std::size_t count) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
  discarded_ += count;
}

std::optional<Bytes> FrameCutter::Next() {
  for (;;) {
    std::size_t skip = 0;
    while (skip < buffer_.size() && !frame::IsStartByte(buffer_[skip])) ++skip;
    if (skip > 0) Discard(skip);
    if (buffer_.empty()) return std::nullopt;

    std::size_t size = 0;
    const Candidate head = Inspect(buffer_, 0, size);
    if (head == Candidate::kGood) {
      Bytes out(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
      return out;
    }
    if (head == Candidate::kBad) {
      Discard(1);
      continue;
    }
    // The head is incomplete; a false start byte would stall us until the line
    // goes quiet, so take a good frame that lies wholly behind it now.
    for (std::size_t at = 1; at < buffer_.size(); ++at) {
      if (!frame::IsStartByte(buffer_[at])) continue;
      std::size_t later = 0;
      if (Inspect(buffer_, at, later) == Candidate::kGood) {
        Discard(at);
        return Next();
      }
    }
    return std::nullopt;
  }
}

std::optional<Bytes> FrameCutter::Flush() {
  while (!buffer_.empty()) {
    if (auto f = Next()) return f;
    if (!buffer_.empty()) Discard(1);
  }
  return std::nullopt;
}

}  // namespace trainradio::sim
