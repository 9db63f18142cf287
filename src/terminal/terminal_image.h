#pragma once
// What a radio holds, as the answers it gave: one frame per part (the common
// parameters, each channel group's frequencies and functions, the manual power,
// the identity, each channel's dispatch parameters, the key settings, the
// version). Write requests share the layout of the answers, so what was sent
// and what was read back land in the same form and compare field by field.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"

namespace trainradio {

// A part of the radio: the answer's code and, for parts kept per channel group
// or per channel, its group or channel (0 otherwise).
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

// A value that differs, with both texts.
struct ValueDifference {
  std::string label;
  std::string expected;  // "" when the part was not there at all
  std::string actual;
};

class TerminalImage {
 public:
  // Takes a whole checked frame (from byte 0, check byte included): an answer
  // of a read or a write request of a part. False for any other frame, which
  // changes nothing.
  bool Take(ByteView frame);

  const std::map<ImagePart, Bytes>& parts() const { return parts_; }
  bool empty() const { return parts_.empty(); }
  // Groups and channels the image holds, ascending.
  std::vector<int> Groups() const;
  std::vector<int> DispatchChannels() const;
  // The machine code and version text of the version answer; nullopt without one.
  std::optional<std::uint32_t> MachineCode() const;
  std::optional<std::string> VersionText() const;

  // The write request that puts a part back as it was read: the same bytes
  // behind the request's code. nullopt for parts that cannot be written.
  static std::optional<Bytes> WritePayload(const ImagePart& part, ByteView answer);
  // The request that writes the part of an answer code; nullopt for read-only parts.
  static std::optional<std::uint8_t> WriteCode(std::uint8_t answerCode);

 private:
  std::map<ImagePart, Bytes> parts_;
};

// The values of one part, labelled ("信道3 发射频率").
std::vector<ImageField> PartFields(const ImagePart& part, ByteView frame);

// Every value of `expected` that `actual` holds differently or not at all,
// in part order. Parts only `actual` holds are not compared; the version is
// never compared.
std::vector<ValueDifference> CompareImages(const TerminalImage& expected, const TerminalImage& actual);

// "信道3 发射频率: 写入 4576000, 读回 4575500", with the two words given.
std::string DifferenceLine(const ValueDifference& d, const std::string& expectedWord, const std::string& actualWord);

}  // namespace trainradio
