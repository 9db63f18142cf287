// User-information commands: identity, train-dispatch parameters, key settings.

#include <algorithm>

#include "sim/radio_model.h"
#include "sim/wire_bytes.h"
#include "sim/wire_layout.h"

namespace trainradio::sim {

namespace {

// Each payload size runs from frame byte 4, where the payload starts, through the last byte of the
// response's final field; for dispatch that is 9 + 1 - 4 = 6 bytes, frame bytes 4..9.
constexpr std::size_t kIdentityPayload = wire::kOffsetOwnerInfo + kOwnerInfoSize - frame::kOffsetPayload;
constexpr std::size_t kDispatchPayload = wire::kOffsetDispatchChannel + 1 - frame::kOffsetPayload;
constexpr std::size_t kKeysPayload = wire::kOffsetKeys + kKeyCount - frame::kOffsetPayload;

}  // namespace

// The reply comes from the stored identity alone and the request is never read: the code goes out
// as three bytes, and the owner name and owner information are copied byte by byte at the same
// offsets WriteIdentity reads.
RadioModel::Reply RadioModel::ReadIdentity(ByteView) {
  // Bytes 4 and 5 are 00 00 as in the write request.
  PayloadWriter out(kIdentityPayload);
  const UserInfo& u = state_.user;
  out.U24(wire::kOffsetIdentityCode, u.identityCode);
  for (std::size_t i = 0; i < kOwnerNameSize; ++i) out.U8(wire::kOffsetOwnerName + i, u.ownerName[i]);
  for (std::size_t i = 0; i < kOwnerInfoSize; ++i) out.U8(wire::kOffsetOwnerInfo + i, u.ownerInfo[i]);
  return out.Take();
}

RadioModel::Reply RadioModel::WriteIdentity(ByteView request) {
  UserInfo& u = state_.user;
  // The identity code is a 24-bit big-endian value, and the name and information bytes are stored
  // verbatim.
  u.identityCode = GetU24Be(request, wire::kOffsetIdentityCode);
  std::copy_n(request.begin() + wire::kOffsetOwnerName, kOwnerNameSize, u.ownerName.begin());
  std::copy_n(request.begin() + wire::kOffsetOwnerInfo, kOwnerInfoSize, u.ownerInfo.begin());
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::ReadDispatch(ByteView request) {
  // Here the channel sits at byte 6, where the write request puts the dispatch number instead.
  const std::uint8_t channel = GetU8(request, wire::kOffsetReadDispatchChannel);
  // An index at or above kChannelCount gets no reply at all (nullopt), only a note, so the
  // dispatch table is never indexed past its end.
  if (channel >= kChannelCount) {
    lastNote_ = "ignored: channel outside 1..128";
    return std::nullopt;
  }
  const DispatchParameters& d = state_.user.dispatch[channel];
  PayloadWriter out(kDispatchPayload);
  // Bytes 4 and 5 echo the request, and the channel is repeated at byte 9 after the three
  // parameters at bytes 6..8.
  EchoHead(out, request);
  out.U8(wire::kOffsetDispatchNumber, d.dispatchNumber);
  out.U8(wire::kOffsetStaffNumber, d.staffNumber);
  out.U8(wire::kOffsetRadioType, d.radioType);
  out.U8(wire::kOffsetDispatchChannel, channel);
  return out.Take();
}

RadioModel::Reply RadioModel::WriteDispatch(ByteView request) {
  // The write request carries its channel at byte 9, after the three values, and is range-checked
  // the same way before anything is stored.
  const std::uint8_t channel = GetU8(request, wire::kOffsetDispatchChannel);
  if (channel >= kChannelCount) {
    lastNote_ = "ignored: channel outside 1..128";
    return std::nullopt;
  }
  DispatchParameters& d = state_.user.dispatch[channel];
  d.dispatchNumber = GetU8(request, wire::kOffsetDispatchNumber);
  d.staffNumber = GetU8(request, wire::kOffsetStaffNumber);
  d.radioType = GetU8(request, wire::kOffsetRadioType);
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::ReadKeys(ByteView request) {
  const KeySettings& k = state_.user.keys;
  PayloadWriter out(kKeysPayload);
  EchoHead(out, request);
  // The three 16-bit times sit at bytes 6, 8 and 10, and the key bytes start at 12, matching what
  // WriteKeys reads.
  out.U16(wire::kOffsetLongPress, k.longPressMs);
  out.U16(wire::kOffsetCombination, k.combinationMs);
  out.U16(wire::kOffsetTestInterval, k.testIntervalMs);
  for (std::size_t i = 0; i < kKeyCount; ++i) out.U8(wire::kOffsetKeys + i, k.keys[i]);
  return out.Take();
}

RadioModel::Reply RadioModel::WriteKeys(ByteView request) {
  KeySettings& k = state_.user.keys;
  // The times are taken big-endian and stored without any range check.
  k.longPressMs = GetU16Be(request, wire::kOffsetLongPress);
  k.combinationMs = GetU16Be(request, wire::kOffsetCombination);
  k.testIntervalMs = GetU16Be(request, wire::kOffsetTestInterval);
  std::copy_n(request.begin() + wire::kOffsetKeys, kKeyCount, k.keys.begin());
  return Acknowledge(request);
}

}  // namespace trainradio::sim
