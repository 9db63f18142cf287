#pragma once
// A single-channel radio's terminal settings as the answers it gave: the
// common parameters, each channel group's frequencies and functions, the
// manual power, the identity, each channel's dispatch parameters, the key
// settings and the version.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/radio_image.h"

namespace trainradio {

const ImageCodec& TerminalImageCodec();

class TerminalImage : public RadioImage {
 public:
  TerminalImage() : RadioImage(TerminalImageCodec()) {}

  // Groups and channels the image holds, ascending.
  std::vector<int> Groups() const;
  std::vector<int> DispatchChannels() const;
  // The machine code and version text of the version answer; nullopt without one.
  std::optional<std::uint32_t> MachineCode() const;
  std::optional<std::string> VersionText() const;
};

// The values of one part, labelled ("信道3 发射频率").
std::vector<ImageField> PartFields(const ImagePart& part, ByteView frame);
// The part as a person names it: "公共参数", "信道组2频率", "列调信道5", ….
std::string TerminalPartName(const ImagePart& part);

}  // namespace trainradio
