#pragma once
// Cuts request frames out of a received byte stream, resynchronising on garbage.

#include <cstddef>
#include <optional>

#include "core/frame.h"

namespace trainradio::sim {

class FrameCutter {
 public:
  // Bytes kept at most while waiting for a frame to complete.
  static constexpr std::size_t kMaxPending = 4096;

  void Feed(ByteView bytes);

  // The next whole frame with a right check byte, or nullopt until more bytes
  // come. Bytes before it that form no good frame (noise, a frame with a wrong
  // check byte, a long header above 506) are discarded and counted. A frame that
  // is still incomplete does not hide a good frame that starts inside it.
  std::optional<Bytes> Next();

  // The line went quiet: nothing pending can complete any more. Discards the
  // pending bytes up to the next good frame, which is returned, or all of them.
  std::optional<Bytes> Flush();

  bool HasPending() const { return !buffer_.empty(); }
  // Bytes discarded so far.
  std::size_t Discarded() const { return discarded_; }

 private:
  void Discard(std::size_t count);

  Bytes buffer_;
  std::size_t discarded_ = 0;
};

}  // namespace trainradio::sim
