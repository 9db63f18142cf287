#pragma once
// A radio's factory calibration as the answers it gave: the band and the six
// stored parameter sets, plus the machine answer that names the radio.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/radio_image.h"
#include "exchange/chain_window.h"
#include "exchange/program_state.h"
#include "protest/protest_commands.h"
#include "ui/window.h"

namespace trainradio::protest {

const ImageCodec& ProtestImageCodec();

class ProtestImage : public RadioImage {
 public:
  ProtestImage() : RadioImage(ProtestImageCodec()) {}

  // The frames a write of the whole band and all sets sends.
  static ProtestImage FromValues(const BandCodes& band, const ParameterSets& sets);

  std::optional<BandCodes> Band() const;
  // The parameter blocks the image holds, one a set, in the order they came.
  std::vector<BasicBlock> Blocks() const;
  // The sets the image holds; the others stay zero.
  ParameterSets Sets() const;
  std::optional<std::uint32_t> MachineCode() const;
};

// The values of one part, labelled as the parameter file names them.
std::vector<ImageField> ProtestPartFields(const ImagePart& part, ByteView frame);
// The part as a person names it: "机型和版本", "频段", "参数组A2"; a set with a
// power or point code no set has names both codes.
std::string ProtestPartName(const ImagePart& part);

// Reads the machine answer, the band and the six sets (each after a switch
// to its band point, as the page's full read does), and writes an image back,
// beside the page and without touching what it shows.
class ProtestImageExchange : public ChainWindow {
 public:
  explicit ProtestImageExchange(ProgramState& state);

  bool StartRead();
  // Reads the machine answer alone: which radio is on the line.
  bool StartReadMachine();
  bool StartWrite(const ProtestImage& image);
  const ProtestImage& image() const { return *image_; }

 private:
  std::shared_ptr<ProtestImage> image_ = std::make_shared<ProtestImage>();
};

}  // namespace trainradio::protest
