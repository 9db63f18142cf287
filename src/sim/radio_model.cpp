/*
 * Decodes and answers the simulated radio's request frames. Handle checks the frame's start byte,
 * length and check byte, then looks the code up in a fixed command table. It checks the command's
 * minimum size, calls the matching member handler, and wraps a returned payload in a short frame
 * under the response code. Every refusal returns no frames and leaves its reason in lastNote_; a
 * dispatched command leaves its name there. revision_ counts handled commands marked as changing
 * state, so callers can detect a change without comparing states.
 */
#include "sim/radio_model.h"

#include <array>
#include <cstdio>

#include "sim/wire_layout.h"

namespace trainradio::sim {

// Each table row pairs a request code with its response code and a member-function handler, which
// is called on the model with the request trimmed to its own length.
struct RadioModel::Command {
  std::uint8_t request;
  std::uint8_t response;
  // Whole request frame, check byte included: the bytes the radio reads. Reads
  // that use no payload byte are answered without their head bytes too, as
  // typed in by hand.
  std::size_t minSize;
  // The revision is raised only when the handler also returns a payload.
  bool changesState;
  const char* name;
  Reply (RadioModel::*handler)(ByteView);
};

namespace {

std::string Hex2(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

// A linear search over the table where the first match wins, so a repeated code would hide later
// rows; an unknown code gives nullptr. The table is static, so the returned pointer stays valid.
const RadioModel::Command* RadioModel::FindCommand(std::uint8_t code) {
  using M = RadioModel;
  // Request code, response code, request size, changes state, name, handler.
  static constexpr std::array<Command, 25> kCommands{{
      {wire::kReadVersion, 0x9A, 5, false, "read version", &M::ReadVersion},
      {wire::kReadCommon, 0x23, 5, false, "read common parameters", &M::ReadCommon},
      {wire::kWriteCommon, 0x21, 17, true, "write common parameters", &M::WriteCommon},
      {wire::kReadFrequencies, 0x17, 7, false, "read channel frequencies", &M::ReadFrequencies},
      {wire::kWriteFrequencies, 0x15, 103, true, "write channel frequencies", &M::WriteFrequencies},
      {wire::kReadFunctions, 0x1F, 7, false, "read channel functions", &M::ReadFunctions},
      {wire::kWriteFunctions, 0x1D, 55, true, "write channel functions", &M::WriteFunctions},
      {wire::kReadManualPower, 0x7B, 5, false, "read manual power", &M::ReadManualPower},
      {wire::kWriteManualPower, 0x79, 8, true, "write manual power", &M::WriteManualPower},
      {wire::kReadIdentity, 0x53, 5, false, "read identity", &M::ReadIdentity},
      {wire::kWriteIdentity, 0x51, 92, true, "write identity", &M::WriteIdentity},
      {wire::kReadDispatch, 0x73, 8, false, "read train-dispatch parameters", &M::ReadDispatch},
      {wire::kWriteDispatch, 0x71, 11, true, "write train-dispatch parameters", &M::WriteDispatch},
      {wire::kReadKeys, 0x77, 5, false, "read key settings", &M::ReadKeys},
      {wire::kWriteKeys, 0x75, 34, true, "write key settings", &M::WriteKeys},
      {wire::kSwitchBandPoint, 0x11, 14, true, "switch band point", &M::SwitchBandPoint},
      {wire::kReadBand, 0x9E, 5, false, "read band", &M::ReadBand},
      {wire::kWriteBand, 0x9C, 31, true, "write band", &M::WriteBand},
      {wire::kReadTuning, 0x94, 9, false, "read basic parameters", &M::ReadTuning},
      {wire::kWriteTuning, 0x92, 17, true, "write basic parameters", &M::WriteTuning},
      {wire::kReadMonitoring, 0x96, 5, false, "read monitoring readings", &M::ReadMonitoring},
      {wire::kTransmitterTest, 0x98, 9, true, "transmitter test", &M::TransmitterTest},
      {wire::kInitMachineType, wire::kInitMachineTypeResponse, 11, true, "initialise machine type",
       &M::InitMachineType},
      {wire::kSetFieldStrength, 0xA1, 8, true, "set field-strength level", &M::SetFieldStrength},
      {wire::kSetSquelch, 0xA5, 8, true, "set SQ threshold", &M::SetSquelch},
  }};
  for (const auto& c : kCommands) {
    if (c.request == code) return &c;
  }
  return nullptr;
}

RadioModel::RadioModel() : state_(DefaultRadioState()) {}
RadioModel::RadioModel(RadioState state) : state_(std::move(state)) {}

std::vector<Bytes> RadioModel::Handle(ByteView request) {
  // Only short-start frames count as requests; any other start byte is refused here.
  if (request.size() < frame::kHeaderLength || request[0] != frame::kShortStart) {
    lastNote_ = "ignored: not a request frame (must start with 0x96 and have a header)";
    return {};
  }
  // A buffer longer than the stated frame is trimmed to n before checking, so trailing bytes are
  // ignored. At least one byte beyond the header is required.
  const std::size_t n = WholeFrameLength(request);
  if (n > request.size() || n < frame::kHeaderLength + 1) {
    lastNote_ = "ignored: frame shorter than its length byte says";
    return {};
  }
  request = request.first(n);
  if (!VerifyFrame(request, n)) {
    lastNote_ = "ignored: wrong check byte";
    return {};
  }
  const std::uint8_t code = request[frame::kOffsetCode];
  const Command* command = FindCommand(code);
  if (command == nullptr) {
    lastNote_ = "ignored: unknown command code " + Hex2(code);
    return {};
  }
  // For example, a 12-byte write of common parameters is refused with "needs 17 bytes, got 12".
  if (n < command->minSize) {
    lastNote_ = std::string("ignored: ") + command->name + " needs " +
                std::to_string(command->minSize) + " bytes, got " + std::to_string(n);
    return {};
  }
  lastNote_ = command->name;
  Reply payload = (this->*(command->handler))(request);
  // A handler that returns no payload sends nothing and leaves the revision unchanged; lastNote_
  // keeps whatever the handler set, such as a refused channel group.
  if (!payload) return {};
  if (command->changesState) ++revision_;
  return {ShortFrame::Build(command->response, *payload)};
}

// Groups are numbered from 1 on the wire, and group g maps to the channel at (g - 1) *
// kChannelsPerGroup; for example, group 3 starts at 2 * kChannelsPerGroup.
Channel* RadioModel::GroupChannels(ByteView request) {
  const std::uint8_t g = request[wire::kOffsetGroup];
  if (g < 1 || g > kChannelGroups) {
    lastNote_ = "ignored: channel group outside 1..8";
    return nullptr;
  }
  return &state_.basic.channels[(g - 1) * kChannelsPerGroup];
}

int RadioModel::Jitter(int spread) {
  // xorshift32: cheap, repeatable for a given seed.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The modulus of 2*spread+1 gives results from -spread to spread; with spread 15 there are 31
  // values, 0..30, shifted down by 15.
  return static_cast<int>(rng_ % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
}

}  // namespace trainradio::sim
