// Production-test commands: band calibration, tuning sets, readings, transmitter
// test, machine type and code, field-strength and squelch settings.

#include <algorithm>

#include "sim/radio_model.h"
#include "sim/wire_bytes.h"
#include "sim/wire_layout.h"

namespace trainradio::sim {

namespace {

// Each payload size runs from the payload start to one past the last byte that reply writes; for
// the band reply that is three bytes for each frequency from kOffsetBand on.
constexpr std::size_t kBandPayload = wire::kOffsetBand + 3 * kBandFrequencyCount - frame::kOffsetPayload;
constexpr std::size_t kTuningPayload = wire::kOffsetTuningPoint + 1 - frame::kOffsetPayload;
constexpr std::size_t kMonitoringPayload = wire::kMonitoringEnd - frame::kOffsetPayload;

// Clamping happens in int before narrowing, so a jittered -2 becomes 0 instead of wrapping to
// 65534 in a uint16_t.
template <typename T>
T Clamped(int value, int low, int high) {
  return static_cast<T>(std::clamp(value, low, high));
}

}  // namespace

RadioModel::Reply RadioModel::SwitchBandPoint(ByteView request) {
  ProductionInfo& p = state_.production;
  // The selector and two 24-bit big-endian frequencies are stored, and the reply is a plain
  // acknowledgement.
  p.bandSelector = GetU8(request, wire::kOffsetSwitchSelector);
  p.operatingTransmit = GetU24Be(request, wire::kOffsetSwitchTransmit);
  p.operatingReceive = GetU24Be(request, wire::kOffsetSwitchReceive);
  return Acknowledge(request);
}

// The reply echoes the request head, then writes frequency i as three bytes at kOffsetBand + 3*i.
RadioModel::Reply RadioModel::ReadBand(ByteView request) {
  PayloadWriter out(kBandPayload);
  EchoHead(out, request);
  for (std::size_t i = 0; i < kBandFrequencyCount; ++i) {
    out.U24(wire::kOffsetBand + 3 * i, state_.production.band[i]);
  }
  return out.Take();
}

RadioModel::Reply RadioModel::WriteBand(ByteView request) {
  for (std::size_t i = 0; i < kBandFrequencyCount; ++i) {
    state_.production.band[i] = GetU24Be(request, wire::kOffsetBand + 3 * i);
  }
  return Acknowledge(request);
}

// The read request carries level and point at offsets of its own; together they pick one stored
// set through TuningSetIndex. They are echoed at the write's offsets, so the reply has the same
// layout as a write request.
RadioModel::Reply RadioModel::ReadTuning(ByteView request) {
  const std::uint8_t level = GetU8(request, wire::kOffsetReadTuningLevel);
  const std::uint8_t point = GetU8(request, wire::kOffsetReadTuningPoint);
  const auto& set = state_.production.tuning[TuningSetIndex(point, level)];
  PayloadWriter out(kTuningPayload);
  EchoHead(out, request);
  for (std::size_t i = 0; i < kTuningValueCount; ++i) out.U8(wire::kOffsetTuningValues + i, set[i]);
  out.U8(wire::kOffsetTuningLevel, level);
  out.U8(wire::kOffsetTuningPoint, point);
  return out.Take();
}

RadioModel::Reply RadioModel::WriteTuning(ByteView request) {
  const std::uint8_t level = GetU8(request, wire::kOffsetTuningLevel);
  const std::uint8_t point = GetU8(request, wire::kOffsetTuningPoint);
  auto& set = state_.production.tuning[TuningSetIndex(point, level)];
  // The raw value bytes are copied; this relies on Handle having checked the frame against the
  // command's minimum size.
  std::copy_n(request.begin() + wire::kOffsetTuningValues, kTuningValueCount, set.begin());
  return Acknowledge(request);
}

// The position is reset, so a new script starts from its first set.
void RadioModel::SetReadingScript(std::vector<ReadingSet> script) {
  state_.production.readingScript = std::move(script);
  scriptPosition_ = 0;
}

RadioModel::Reply RadioModel::ReadMonitoring(ByteView request) {
  const ProductionInfo& p = state_.production;
  const Monitoring& m = p.monitoring;
  PayloadWriter out(kMonitoringPayload);
  EchoHead(out, request);
  // A script replaces the simulated readings. Each read takes the next set and then keeps
  // repeating the last one. Example with two sets: position 0 gives set 0 and moves to 1; position
  // 1 gives set 1 and moves to 2; position 2 gives set min(2,1)=1 and stays at 2.
  if (!p.readingScript.empty()) {
    const ReadingSet& set = p.readingScript[std::min(scriptPosition_, p.readingScript.size() - 1)];
    scriptPosition_ = std::min(scriptPosition_ + 1, p.readingScript.size());
    out.U16(wire::kOffsetFieldStrength, set.fieldStrength);
    out.U16(wire::kOffsetSupply, set.supply);
    out.U8(wire::kOffsetDataQuality, set.dataQuality);
    out.U16(wire::kOffsetSquelchThreshold, set.squelch);
    out.U16(wire::kOffsetStandingWave, set.standingWave);
    return out.Take();
  }
  // Without a script, each reading is the stored value plus jitter (field strength ±15, supply ±3,
  // data quality ±4), clamped to its field width. The squelch threshold is reported as configured,
  // without jitter.
  out.U16(wire::kOffsetFieldStrength, Clamped<std::uint16_t>(m.fieldStrength + Jitter(15), 0, 0xFFFF));
  out.U16(wire::kOffsetSupply, Clamped<std::uint16_t>(m.supply + Jitter(3), 0, 0xFFFF));
  out.U8(wire::kOffsetDataQuality, Clamped<std::uint8_t>(m.dataQuality + Jitter(4), 0, 0xFF));
  out.U16(wire::kOffsetSquelchThreshold, p.squelchThreshold);
  // A standing wave exists only while the transmitter is keyed.
  out.U16(wire::kOffsetStandingWave,
          p.transmitting ? Clamped<std::uint16_t>(m.standingWave + Jitter(4), 0, 0xFFFF) : 0);
  return out.Take();
}

// Only kTransmitOn keys the transmitter, and any other switch value turns it off. The raw switch
// byte is echoed back unchanged.
RadioModel::Reply RadioModel::TransmitterTest(ByteView request) {
  ProductionInfo& p = state_.production;
  p.transmitMode = GetU8(request, wire::kOffsetTransmitMode);
  p.transmitting = GetU8(request, wire::kOffsetTransmitSwitch) == wire::kTransmitOn;
  PayloadWriter out(4);
  EchoHead(out, request);
  out.U8(wire::kOffsetTransmitMode, p.transmitMode);
  out.U8(wire::kOffsetTransmitSwitch, GetU8(request, wire::kOffsetTransmitSwitch));
  return out.Take();
}

RadioModel::Reply RadioModel::InitMachineType(ByteView request) {
  state_.production.machineType = GetU8(request, wire::kOffsetInitType);
  state_.production.machineCode = GetU24Be(request, wire::kOffsetInitCode);
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::SetFieldStrength(ByteView request) {
  state_.production.fieldStrengthLevel = GetU8(request, wire::kOffsetSelector);
  return Acknowledge(request);
}

RadioModel::Reply RadioModel::SetSquelch(ByteView request) {
  ProductionInfo& p = state_.production;
  p.squelchSelector = GetU8(request, wire::kOffsetSelector);
  // Take-present sets the threshold from the present squelch level ±6, and default restores the
  // fixed default. Any other selector is stored but leaves the threshold as it was.
  if (p.squelchSelector == wire::kSquelchTakePresent) {
    p.squelchThreshold = Clamped<std::uint16_t>(p.monitoring.squelchLevel + Jitter(6), 0, 0xFFFF);
  } else if (p.squelchSelector == wire::kSquelchDefault) {
    p.squelchThreshold = wire::kDefaultSquelchThreshold;
  }
  return Acknowledge(request);
}

}  // namespace trainradio::sim
