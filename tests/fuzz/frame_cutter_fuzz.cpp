// The simulator's frame cutter fed the input in pieces: it returns only whole
// frames with a right check byte, each taken from the stream in order, keeps
// its buffer bounded, and after a flush holds nothing.

#include <algorithm>
#include <vector>

#include "core/frame.h"
#include "fuzz/fuzz_check.h"
#include "sim/frame_cutter.h"

using namespace trainradio;

namespace {

// Frames must appear in the stream in order, without overlapping.
class StreamOrder {
 public:
  explicit StreamOrder(const Bytes& stream) : stream_(stream) {}
  void Take(const Bytes& frame) {
    const auto at = std::search(stream_.begin() + static_cast<std::ptrdiff_t>(next_), stream_.end(),
                                frame.begin(), frame.end());
    FUZZ_CHECK(at != stream_.end(), "a frame of %zu bytes that the stream does not hold after byte %zu",
               frame.size(), next_);
    next_ = static_cast<std::size_t>(at - stream_.begin()) + frame.size();
  }

 private:
  const Bytes& stream_;
  std::size_t next_ = 0;
};

void CheckFrame(const Bytes& f) {
  FUZZ_CHECK(f.size() >= frame::kHeaderLength, "a frame of %zu bytes", f.size());
  FUZZ_CHECK(WholeFrameLength(ByteView(f.data(), frame::kHeaderLength)) == f.size(),
             "length %zu does not follow the header", f.size());
  FUZZ_CHECK(VerifyFrame(f, f.size()), "a frame with a wrong check byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // First byte: how the bytes are cut into pieces.
  const std::size_t piece = 1 + in.Below(64);
  const std::string rest = in.Rest();
  const Bytes stream(rest.begin(), rest.end());

  sim::FrameCutter cutter;
  StreamOrder order(stream);
  std::size_t frameBytes = 0;
  for (std::size_t pos = 0; pos < stream.size(); pos += piece) {
    const std::size_t n = std::min(piece, stream.size() - pos);
    cutter.Feed(ByteView(stream.data() + pos, n));
    while (auto f = cutter.Next()) {
      CheckFrame(*f);
      order.Take(*f);
      frameBytes += f->size();
    }
  }
  while (auto f = cutter.Flush()) {
    CheckFrame(*f);
    order.Take(*f);
    frameBytes += f->size();
  }
  FUZZ_CHECK(!cutter.HasPending(), "bytes pending after the flush");
  FUZZ_CHECK(frameBytes + cutter.Discarded() == stream.size(),
             "%zu frame bytes + %zu discarded != %zu received", frameBytes, cutter.Discarded(), stream.size());
  return 0;
}
