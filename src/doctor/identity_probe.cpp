/*
 * Finds out which radio answers on a serial device. ProbeIdentity opens the path and sets each
 * probe baud rate in turn. At each rate AskOnce sends the machine-read short frame and collects
 * bytes until a checked answer decodes or the time-out passes. CutFrame carves whole frames out of
 * the byte stream, skipping noise, and IdentityFromFrame turns a matching frame into a
 * RadioIdentity, with the type text taken from the machine-type list. The port is closed again
 * before the result returns.
 */
#include "doctor/identity_probe.h"

#include <algorithm>
#include <array>

#include "core/frame.h"
#include "link/posix_serial_port.h"
#include "protest/machine_types.h"
#include "protest/protest_commands.h"

namespace trainradio::doctor {
namespace {

using Clock = std::chrono::steady_clock;

// Drops trailing tabs and spaces from the list entry's text.
std::string TrimmedTypeText(const char* text) {
  std::string s = text;
  while (!s.empty() && (s.back() == '\t' || s.back() == ' ')) s.pop_back();
  return s;
}

// The first whole frame at the front of `pending` after dropping bytes that
// start none; nullopt while it is still incomplete.
std::optional<Bytes> CutFrame(Bytes& pending) {
  while (!pending.empty() && !frame::IsStartByte(pending.front())) pending.erase(pending.begin());
  // The whole length can only be read once a full header is there.
  if (pending.size() < frame::kHeaderLength) return std::nullopt;
  const std::size_t length = WholeFrameLength(ByteView(pending.data(), pending.size()));
  // A zero or oversized length means this start byte began no usable frame. It is dropped, and the
  // search resynchronises on the next start byte.
  if (length == 0 || length > frame::kMaxCheckedLength) {
    pending.erase(pending.begin());
    return CutFrame(pending);
  }
  // Incomplete: the bytes stay in `pending` for the next read.
  if (pending.size() < length) return std::nullopt;
  Bytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
  return frame;
}

// Asks once at the line's current speed; the identity, or nullopt at the time-out.
std::optional<RadioIdentity> AskOnce(PosixSerialPort& port, std::uint32_t baud, std::chrono::milliseconds timeout) {
  // Only bytes that arrive after the question may answer it.
  port.Purge();
  const Bytes request = ShortFrame::Build(protest::code::kReadMachine, protest::EmptyPayload());
  port.Write(request.data(), request.size());
  // One deadline covers the whole question, and each wait gets what is left of it. The wait is at
  // least 1 ms, so a remainder that rounds to 0 still waits instead of spinning.
  const auto deadline = Clock::now() + timeout;
  Bytes pending;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const PortResult waited = port.WaitReadable(std::max(left, std::chrono::milliseconds(1)));
    // A hung-up or failed port ends this rate's attempt at once. Other results that are not ready
    // loop back to the deadline check.
    if (waited.status == PortStatus::kHungUp || waited.status == PortStatus::kFailed) return std::nullopt;
    if (!waited.Ok()) continue;
    std::array<std::uint8_t, 512> buffer{};
    const PortResult read = port.Read(buffer.data(), buffer.size());
    pending.insert(pending.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.count));
    // Every whole frame that arrived is tried. Frames that are not a valid answer are discarded,
    // and only a valid answer ends the wait early.
    while (const auto frame = CutFrame(pending)) {
      if (auto identity = IdentityFromFrame(*frame, baud)) return identity;
    }
  }
  return std::nullopt;
}

}  // namespace

// Frames that are too short to hold a code, that are not short frames, that carry another code or
// that fail the check are rejected before any decoding.
std::optional<RadioIdentity> IdentityFromFrame(const Bytes& frame, std::uint32_t baud) {
  if (frame.size() <= frame::kOffsetCode || frame[frame::kOffsetStart] != frame::kShortStart ||
      frame[frame::kOffsetCode] != protest::code::kMachineRead || !VerifyFrame(frame, frame.size())) {
    return std::nullopt;
  }
  const protest::MachineInfo info = protest::DecodeMachine(frame);
  RadioIdentity identity;
  identity.baud = baud;
  identity.typeCode = info.typeCode;
  identity.machineCode = info.machineCode;
  identity.version = info.version;
  // A type code absent from the list gives a negative index and the unknown-model text.
  const int index = protest::MachineTypeIndex(info.typeCode);
  identity.typeText = index >= 0 ? TrimmedTypeText(protest::MachineTypes()[static_cast<std::size_t>(index)].text)
                                 : "未知机型";
  return identity;
}

ProbeResult ProbeIdentity(const std::string& path, std::chrono::milliseconds timeout) {
  ProbeResult result;
  PosixSerialPort port;
  if (const OpenResult opened = port.Open(path); !opened.Ok()) {
    result.openFailure = opened.failure;
    result.failureText = opened.text;
    return result;
  }
  // A rate the line cannot be set to counts as silent, like one that got no answer, so silentBauds
  // holds every rate tried without result.
  for (const std::uint32_t baud : kProbeBauds) {
    if (!port.SetLine(baud).Ok()) {
      result.silentBauds.push_back(baud);
      continue;
    }
    result.radio = AskOnce(port, baud, timeout);
    if (result.radio) break;
    result.silentBauds.push_back(baud);
  }
  port.Close();
  return result;
}

}  // namespace trainradio::doctor
