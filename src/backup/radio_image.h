#pragma once
// What a radio holds, as the answers it gave: one frame per part. Write
// requests share the layout of the answers to the reads of their part, so
// what was sent and what was read back land in the same form and compare
// field by field. A codec says which frames carry which part and what a part
// shows to a person.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"

namespace trainradio {

// A part of the radio: the answer's code and, for parts kept per channel
// group, channel or parameter set, which one (0 otherwise).
struct ImagePart {
  std::uint8_t code = 0;
  int index = 0;
  auto operator<=>(const ImagePart&) const = default;
};

// One value of a part as a person reads it.
struct ImageField {
  std::string label;
  std::string value;
};

// A value that differs, with both texts; "" for a value that was not there.
struct ValueDifference {
  std::string label;
  std::string expected;
  std::string actual;
};

struct ImageCodec {
  // The answer code of the part a frame's code carries (a read's answer or a
  // write request); nullopt for frames that carry none.
  std::optional<std::uint8_t> (*answerCodeOf)(std::uint8_t code);
  // The write request of an answer code; nullopt for parts only read.
  std::optional<std::uint8_t> (*writeCodeOf)(std::uint8_t answer);
  // Which group, channel or set a frame of the answer code is about.
  int (*indexOf)(std::uint8_t answer, ByteView frame);
  std::vector<ImageField> (*fields)(const ImagePart& part, ByteView frame);
  // The part as a person names it ("信道组1频率"); an index the part cannot
  // have is shown as it stands.
  std::string (*partName)(const ImagePart& part);
};

class RadioImage {
 public:
  explicit RadioImage(const ImageCodec& codec) : codec_(&codec) {}

  // Takes a whole frame (from byte 0, check byte included): an answer to a
  // read or a write request of a part. False for any other frame, which
  // changes nothing.
  bool Take(ByteView frame);

  const std::map<ImagePart, Bytes>& parts() const { return parts_; }
  bool empty() const { return parts_.empty(); }
  // The indexes of the parts of one answer code, ascending.
  std::vector<int> Indexes(std::uint8_t answer) const;
  const Bytes* Find(const ImagePart& part) const;
  const ImageCodec& codec() const { return *codec_; }

  // The request that puts a part back as it was read, and its payload: the
  // answer's bytes behind its code. nullopt for parts only read.
  std::optional<std::uint8_t> WriteCode(const ImagePart& part) const { return codec_->writeCodeOf(part.code); }
  std::optional<Bytes> WritePayload(const ImagePart& part) const;

 private:
  const ImageCodec* codec_;
  std::map<ImagePart, Bytes> parts_;
};

// Every value of `expected`'s writable parts that `actual` holds differently
// or not at all, in part order. Parts only `actual` holds are not compared.
std::vector<ValueDifference> CompareImages(const RadioImage& expected, const RadioImage& actual);

// The notice of a read-back that found `differences`, a line each; "" when
// there are none.
std::string ReadBackText(const std::vector<ValueDifference>& differences);

// "信道3 发射频率: 写入 4576000, 读回 4575500", with the two words given.
std::string DifferenceLine(const ValueDifference& d, const std::string& expectedWord, const std::string& actualWord);

}  // namespace trainradio
