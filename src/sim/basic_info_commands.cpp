// Basic-information commands: version, common parameters, channel frequencies and
// functions, manual power.

#include <algorithm>

#include "sim/radio_model.h"
#include "sim/wire_bytes.h"
#include "sim/wire_layout.h"

namespace trainradio::sim {

namespace {

// The answer to a group's read: the request's head, then one row a channel.
template <class PutRow>
Bytes GroupRows(ByteView request, const Channel* channels, std::size_t stride, PutRow putRow) {
  // The size is two bytes ahead of the rows plus one stride for each channel; rows start at
  // kOffsetBody.
  PayloadWriter out(2 + kChannelsPerGroup * stride);
  EchoHead(out, request);
  // Row r starts at kOffsetBody + stride·r. With a stride of 6, row 2 starts 12 bytes after
  // kOffsetBody.
  for (std::size_t r = 0; r < kChannelsPerGroup; ++r) putRow(out, wire::kOffsetBody + stride * r, channels[r]);
  return out.Take();
}

}  // namespace

RadioModel::Reply RadioModel::ReadVersion(ByteView request) {
  // The text is followed by a zero byte: readers copy (length - 8) bytes from
  // byte 10, one more than the text, and would otherwise take the check byte
  // into the text.
  const std::string& text = state_.basic.version;
  // A longer version text is cut to kMaxVersionLength bytes.
  const std::size_t textSize = std::min(text.size(), kMaxVersionLength);
  // The final +1 makes the payload one byte longer than the text, and no U8 below writes that
  // byte; it is the terminator the comment above describes.
  PayloadWriter out(wire::kOffsetVersionText - frame::kOffsetPayload + textSize + 1);
  EchoHead(out, request);
  out.U8(wire::kOffsetMachineType, state_.production.machineType);
  out.U24(wire::kOffsetMachineCode, state_.production.machineCode);
  for (std::size_t i = 0; i < textSize; ++i) {
    // Each char is copied as one raw byte, so an encoded text goes out byte for byte.
    out.U8(wire::kOffsetVersionText + i, static_cast<std::uint8_t>(text[i]));
  }
  return out.Take();
}

RadioModel::Reply RadioModel::ReadCommon(ByteView) {
  const auto& block = state_.basic.common;
  // The stored common block is itself the reply; nothing from the request is echoed.
  return Bytes(block.begin(), block.end());
}

RadioModel::Reply RadioModel::WriteCommon(ByteView request) {
  // Copies kCommonBlockSize bytes from kOffsetCommonBlock. The request length is not checked here.
  std::copy_n(request.begin() + wire::kOffsetCommonBlock, kCommonBlockSize,
              state_.basic.common.begin());
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::ReadFrequencies(ByteView request) {
  const Channel* channels = GroupChannels(request);
  // No group for this request means no reply at all.
  if (channels == nullptr) return std::nullopt;
  return GroupRows(request, channels, wire::kFrequencyRowStride,
                   [](PayloadWriter& out, std::size_t at, const Channel& channel) {
                     // Each row holds a 24-bit transmit value and then the 24-bit receive value
                     // three bytes later.
                     out.U24(at, channel.transmit);
                     out.U24(at + 3, channel.receive);
                   });
}

RadioModel::Reply RadioModel::WriteFrequencies(ByteView request) {
  Channel* channels = GroupChannels(request);
  if (channels == nullptr) return std::nullopt;
  for (std::size_t r = 0; r < kChannelsPerGroup; ++r) {
    // The same row layout that ReadFrequencies writes, read back into the group's channels.
    const std::size_t at = wire::kOffsetBody + wire::kFrequencyRowStride * r;
    channels[r].transmit = GetU24Be(request, at);
    channels[r].receive = GetU24Be(request, at + 3);
  }
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::ReadFunctions(ByteView request) {
  const Channel* channels = GroupChannels(request);
  if (channels == nullptr) return std::nullopt;
  return GroupRows(request, channels, wire::kFunctionRowStride,
                   [](PayloadWriter& out, std::size_t at, const Channel& channel) { out.U8(at, channel.function); });
}

RadioModel::Reply RadioModel::WriteFunctions(ByteView request) {
  Channel* channels = GroupChannels(request);
  if (channels == nullptr) return std::nullopt;
  for (std::size_t r = 0; r < kChannelsPerGroup; ++r) {
    // One function byte per row, at a stride of kFunctionRowStride.
    channels[r].function = GetU8(request, wire::kOffsetBody + wire::kFunctionRowStride * r);
  }
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::ReadManualPower(ByteView request) {
  PayloadWriter out(3);
  EchoHead(out, request);
  // Only the power byte follows the echoed head in this three-byte payload.
  out.U8(wire::kOffsetManualPower, state_.basic.manualPower);
  return out.Take();
}

RadioModel::Reply RadioModel::WriteManualPower(ByteView request) {
  state_.basic.manualPower = GetU8(request, wire::kOffsetManualPower);
  return Acknowledge(request);
}

}  // namespace trainradio::sim
