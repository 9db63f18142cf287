/*
 * Gives the production-test image its codec and builds, reads and writes ProtestImage objects with
 * it. The codec covers how a frame is keyed, which write request rebuilds it, and how its values
 * are listed and named. Read answers and write requests for the band and the basic blocks map to
 * the same key, so an image filled from the radio and one made by FromValues hold matching parts.
 * ProtestImageExchange runs chains through its ChainWindow. Each read fills a fresh shared image,
 * and a write turns an image's parts back into write steps, band first.
 */
#include "protest/protest_image.h"

#include <cstdio>
#include <utility>

#include "core/byte_fields.h"
#include "core/frequency.h"
#include "protest/protest_backup.h"
#include "protest/protest_parameter_file.h"

namespace trainradio::protest {

namespace {


// The band's read answer and its write request both give the band's answer code, and the same
// holds for a basic block. A write frame taken into an image therefore sits where the matching
// read answer would. The machine answer maps only from itself, and any other code gives no part.
std::optional<std::uint8_t> AnswerCodeOf(std::uint8_t c) {
  if (c == code::kBandRead || c == code::kWriteBand) return code::kBandRead;
  if (c == code::kBasicRead || c == code::kWriteBasic) return code::kBasicRead;
  if (c == code::kMachineRead) return c;
  return std::nullopt;
}

// Only the band and basic blocks have a write request; the machine answer gives none, so
// StartWrite leaves it out.
std::optional<std::uint8_t> WriteCodeOf(std::uint8_t answer) {
  if (answer == code::kBandRead) return code::kWriteBand;
  if (answer == code::kBasicRead) return code::kWriteBasic;
  return std::nullopt;
}

// A basic block is keyed by its power byte above its point code: power 0x22 at point code 0x33
// gives 0x2233, the C2 set. Bytes 14 and 15 hold these codes in both the 0x94 answer and the 0x91
// request, so both key alike. The band and the machine answer are single parts at index 0.
int IndexOf(std::uint8_t answer, ByteView frame) {
  if (answer != code::kBasicRead) return 0;
  return GetU8(frame, offset::kPowerLevel) << 8 | GetU8(frame, offset::kBandPointCode);
}

}  // namespace

std::vector<ImageField> ProtestPartFields(const ImagePart& part, ByteView frame) {
  std::vector<ImageField> out;
  if (part.code == code::kBandRead) {
    const BandCodes band = DecodeBand(frame);
    for (std::size_t i = 0; i < kBandCount; ++i) out.push_back({kBandKeys[i], FrequencyText(band[i])});
  } else if (part.code == code::kBasicRead) {
    const BasicBlock block = DecodeBasic(frame);
    const int set = SetIndex(BandPointFromCode(block.bandPointCode), block.powerLevel);
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      // A block whose codes name no set has no file key, so it is labelled with the bare field
      // name and a "?".
      const std::string label = set < 0 ? std::string(kParameterFields[f].name) + "?"
                                        : ParameterKey(f, static_cast<std::size_t>(set));
      out.push_back({label, std::to_string(block.values[f])});
    }
  }
  return out;
}

std::string ProtestPartName(const ImagePart& part) {
  const auto hex = [](int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value & 0xFF));
    return std::string(buffer);
  };
  switch (part.code) {
    case code::kMachineRead:
      return "机型和版本";
    case code::kBandRead:
      return "频段";
    case code::kBasicRead: {
      // This splits the key IndexOf built. Unlike SetIndex, which takes any non-low power byte as
      // high, this accepts only 0x11 and 0x22 as a power.
      const int power = part.index >> 8, point = part.index & 0xFF;
      const bool powerValid = power == kPowerHigh || power == kPowerLow;
      const int set = powerValid ? SetIndex(BandPointFromCode(static_cast<std::uint8_t>(point)),
                                            static_cast<std::uint8_t>(power))
                                 : -1;
      if (set >= 0) return std::string("参数组") + kSetNames[static_cast<std::size_t>(set)];
      // For example, power 0x44 at point 0x11 gives "参数组(功率代码44 频点代码11)".
      return "参数组(功率代码" + hex(power) + " 频点代码" + hex(point) + ")";
    }
    default:
      return "应答" + hex(part.code);
  }
}

const ImageCodec& ProtestImageCodec() {
  // A function-local static, built once on first use and shared by every ProtestImage.
  static const ImageCodec codec{AnswerCodeOf, WriteCodeOf, IndexOf, ProtestPartFields, ProtestPartName};
  return codec;
}

ProtestImage ProtestImage::FromValues(const BandCodes& band, const ParameterSets& sets) {
  ProtestImage image;
  // The band is built first, then each set as the 0x91 frame the page would send for it, so the
  // image is keyed like one read from the radio.
  image.Take(ShortFrame::Build(code::kWriteBand, WriteBandPayload(band)));
  for (const SetRef& ref : AllSets()) {
    const ParameterSet& set = sets[static_cast<std::size_t>(SetIndex(ref.point, ref.power))];
    image.Take(ShortFrame::Build(code::kWriteBasic, WriteBasicPayload(BlockOf(set, ref.power, ref.point))));
  }
  return image;
}

std::optional<BandCodes> ProtestImage::Band() const {
  const Bytes* frame = Find({code::kBandRead, 0});
  if (frame == nullptr) return std::nullopt;
  return DecodeBand(*frame);
}

std::vector<BasicBlock> ProtestImage::Blocks() const {
  std::vector<BasicBlock> blocks;
  // Each block is decoded from the key Indexes returns, in that order.
  for (const int index : Indexes(code::kBasicRead)) blocks.push_back(DecodeBasic(*Find({code::kBasicRead, index})));
  return blocks;
}

ParameterSets ProtestImage::Sets() const {
  ParameterSets sets{};
  for (const BasicBlock& block : Blocks()) {
    const int set = SetIndex(BandPointFromCode(block.bandPointCode), block.powerLevel);
    // A block whose codes name no set is dropped, and a set with no block stays all zero.
    if (set >= 0) sets[static_cast<std::size_t>(set)] = SetOf(block);
  }
  return sets;
}

std::optional<std::uint32_t> ProtestImage::MachineCode() const {
  const Bytes* frame = Find({code::kMachineRead, 0});
  if (frame == nullptr) return std::nullopt;
  return GetU24Be(*frame, offset::kMachineCode);
}

ProtestImageExchange::ProtestImageExchange(ProgramState& state) : ChainWindow(state) {}

bool ProtestImageExchange::StartRead() {
  if (Busy()) return false;
  // Each read makes a fresh image and hands the same pointer to the steps, so image() shows what
  // this read has filled.
  image_ = std::make_shared<ProtestImage>();
  Chain chain;
  chain.steps = ProtestReadSteps(image_, true, AllSets());
  return Start(std::move(chain));
}

bool ProtestImageExchange::StartReadMachine() {
  if (Busy()) return false;
  image_ = std::make_shared<ProtestImage>();
  Chain chain;
  chain.steps.push_back(ProtestMachineStep(image_));
  return Start(std::move(chain));
}

bool ProtestImageExchange::StartWrite(const ProtestImage& image) {
  if (Busy()) return false;
  Chain chain;
  // The band first, as the page's full write sends it.
  std::vector<ImagePart> order;
  for (const auto& entry : image.parts()) {
    // The band is moved to the front whatever its place in parts(); the other parts keep their
    // order.
    if (entry.first.code == code::kBandRead) order.insert(order.begin(), entry.first);
    else order.push_back(entry.first);
  }
  for (const ImagePart& part : order) {
    const std::optional<std::uint8_t> request = image.WriteCode(part);
    const std::optional<Bytes> payload = image.WritePayload(part);
    // Parts with no write request, such as the machine answer, get no step.
    if (!request || !payload) continue;
    chain.steps.push_back({.request = *request,
                           .payload = [p = *payload] { return p; },
                           .response = static_cast<std::uint8_t>(*request + 1),
                           .successText = *request == code::kWriteBand ? "更改频段成功!" : "基本参数设置成功!"});
  }
  // An image with nothing to write starts no chain and returns false.
  if (chain.steps.empty()) return false;
  return Start(std::move(chain));
}

}  // namespace trainradio::protest
