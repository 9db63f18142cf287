#include "protest/protest_image.h"

#include <utility>

#include "core/byte_fields.h"
#include "core/frequency.h"
#include "protest/protest_parameter_file.h"
#include "ui/message.h"

namespace trainradio::protest {

namespace {

constexpr std::array<BandPoint, 3> kPoints{BandPoint::kLow, BandPoint::kMid, BandPoint::kHigh};
constexpr std::array<std::uint8_t, 2> kPowers{kPowerLow, kPowerHigh};

std::optional<std::uint8_t> AnswerCodeOf(std::uint8_t c) {
  if (c == code::kBandRead || c == code::kWriteBand) return code::kBandRead;
  if (c == code::kBasicRead || c == code::kWriteBasic) return code::kBasicRead;
  if (c == code::kMachineRead) return c;
  return std::nullopt;
}

std::optional<std::uint8_t> WriteCodeOf(std::uint8_t answer) {
  if (answer == code::kBandRead) return code::kWriteBand;
  if (answer == code::kBasicRead) return code::kWriteBasic;
  return std::nullopt;
}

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
      const std::string label = set < 0 ? std::string(kParameterFields[f].name) + "?"
                                        : ParameterKey(f, static_cast<std::size_t>(set));
      out.push_back({label, std::to_string(block.values[f])});
    }
  }
  return out;
}

const ImageCodec& ProtestImageCodec() {
  static const ImageCodec codec{AnswerCodeOf, WriteCodeOf, IndexOf, ProtestPartFields};
  return codec;
}

ProtestImage ProtestImage::FromValues(const BandCodes& band, const ParameterSets& sets) {
  ProtestImage image;
  image.Take(ShortFrame::Build(code::kWriteBand, WriteBandPayload(band)));
  for (const std::uint8_t power : kPowers) {
    for (const BandPoint point : kPoints) {
      const ParameterSet& set = sets[static_cast<std::size_t>(SetIndex(point, power))];
      image.Take(ShortFrame::Build(code::kWriteBasic, WriteBasicPayload(BlockOf(set, power, point))));
    }
  }
  return image;
}

std::optional<BandCodes> ProtestImage::Band() const {
  const Bytes* frame = Find({code::kBandRead, 0});
  if (frame == nullptr) return std::nullopt;
  return DecodeBand(*frame);
}

ParameterSets ProtestImage::Sets() const {
  ParameterSets sets{};
  for (const int index : Indexes(code::kBasicRead)) {
    const BasicBlock block = DecodeBasic(*Find({code::kBasicRead, index}));
    const int set = SetIndex(BandPointFromCode(block.bandPointCode), block.powerLevel);
    if (set >= 0) sets[static_cast<std::size_t>(set)] = SetOf(block);
  }
  return sets;
}

std::optional<std::uint32_t> ProtestImage::MachineCode() const {
  const Bytes* frame = Find({code::kMachineRead, 0});
  if (frame == nullptr) return std::nullopt;
  return GetU24Be(*frame, offset::kMachineCode);
}

ProtestImageExchange::ProtestImageExchange(ProgramState& state)
    : ui::Window(state.host, ui::DialogTemplate{.id = 0, .kind = ui::DialogKind::kChild}), exchange_(*this, state) {
  OnMessage(ui::kWmFrameReceived, [this](const ui::Message& m) -> std::int64_t {
    if (const std::optional<CheckedFrame> frame = exchange_.Receive(m)) {
      if (!exchange_.Take(*frame)) exchange_.LogIgnored(exchange_.IsLate(frame->code()));
    }
    return 0;
  });
  OnTimer(kResponseTimerId, [this] { exchange_.OnTimeout(); });
}

bool ProtestImageExchange::Start(Chain chain) {
  succeeded_ = false;
  chain.onDone = [this] { succeeded_ = true; };
  chain.onFailed = [this] { succeeded_ = false; };
  return exchange_.Run(std::move(chain));
}

bool ProtestImageExchange::StartRead() {
  if (exchange_.Busy()) return false;
  image_ = ProtestImage();
  const auto keep = [this](const CheckedFrame& f) { image_.Take(ByteView(f.ComRece.data(), f.length)); };
  auto step = [&](std::uint8_t request, std::function<Bytes()> payload, std::uint8_t response, const char* text) {
    return ChainStep{.request = request, .payload = std::move(payload), .response = response, .onAnswer = keep,
                     .successText = text};
  };
  Chain chain;
  chain.steps.push_back(step(code::kReadMachine, EmptyPayload, code::kMachineRead, "读取机型和版本信息成功!"));
  chain.steps.push_back(step(code::kReadBand, EmptyPayload, code::kBandRead, "读取频段成功!"));
  for (const std::uint8_t power : kPowers) {
    for (const BandPoint point : kPoints) {
      // The radio moves to the point before it gives the point's set.
      chain.steps.push_back(step(
          code::kSwitchBand,
          [this, point] {
            const BandCodes band = image_.Band().value_or(BandCodes{});
            const std::size_t i = BandIndexOf(point);
            return SwitchPayload({point, band[i], band[i + 1]});
          },
          code::kSwitchBandDone, "切换频率成功!"));
      chain.steps.back().onAnswer = {};
      chain.steps.push_back(step(code::kReadBasic, [power, point] { return ReadBasicPayload(power, point); },
                                 code::kBasicRead, "基本参数读取成功!"));
    }
  }
  return Start(std::move(chain));
}

bool ProtestImageExchange::StartWrite(const ProtestImage& image) {
  if (exchange_.Busy()) return false;
  Chain chain;
  // The band first, as the page's full write sends it.
  std::vector<ImagePart> order;
  for (const auto& entry : image.parts()) {
    if (entry.first.code == code::kBandRead) order.insert(order.begin(), entry.first);
    else order.push_back(entry.first);
  }
  for (const ImagePart& part : order) {
    const std::optional<std::uint8_t> request = image.WriteCode(part);
    const std::optional<Bytes> payload = image.WritePayload(part);
    if (!request || !payload) continue;
    chain.steps.push_back({.request = *request,
                           .payload = [p = *payload] { return p; },
                           .response = static_cast<std::uint8_t>(*request + 1),
                           .successText = *request == code::kWriteBand ? "更改频段成功!" : "基本参数设置成功!"});
  }
  if (chain.steps.empty()) return false;
  return Start(std::move(chain));
}

}  // namespace trainradio::protest
