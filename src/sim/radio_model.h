#pragma once
// One simulated single-channel train radio: request frame in, response frames out.
// Not thread-safe; the pty endpoint serialises access.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "sim/radio_state.h"

namespace trainradio::sim {

class RadioModel {
 public:
  RadioModel();
  explicit RadioModel(RadioState state);

  // Answers one request frame (a ShortFrame from byte 0; bytes behind its length
  // are ignored). Returns the response frame, or nothing for a frame that is not
  // a ShortFrame, has a wrong check byte, carries an unknown code or is shorter
  // than its command's layout; LastNote() then says why.
  std::vector<Bytes> Handle(ByteView request);

  const RadioState& State() const { return state_; }
  RadioState& MutableState() { return state_; }

  // Counts the requests that changed the state; lets a host save only after writes.
  std::uint64_t Revision() const { return revision_; }
  // One line about the last request: what it did, or why it got no answer.
  const std::string& LastNote() const { return lastNote_; }

  // The readings vary pseudo-randomly; a fixed seed makes a run repeatable.
  void SeedReadings(std::uint32_t seed) { rng_ = seed ? seed : 1; }
  // Answers readings requests with `script` from its first set on (see
  // ProductionInfo::readingScript); an empty script gives the varying readings
  // back. A model made from a state with a script also starts at its first set.
  void SetReadingScript(std::vector<ReadingSet> script);

  bool operator==(const RadioModel& other) const { return state_ == other.state_; }

 private:
  struct Command;
  static const Command* FindCommand(std::uint8_t code);

  // Each handler reads a request that has at least its command's size and
  // returns the response payload (bytes from offset 4 on), or nullopt when the
  // radio ignores the request (LastNote() set).
  using Reply = std::optional<Bytes>;
  Reply ReadVersion(ByteView request);
  Reply ReadCommon(ByteView request);
  Reply WriteCommon(ByteView request);
  Reply ReadFrequencies(ByteView request);
  Reply WriteFrequencies(ByteView request);
  Reply ReadFunctions(ByteView request);
  Reply WriteFunctions(ByteView request);
  Reply ReadManualPower(ByteView request);
  Reply WriteManualPower(ByteView request);
  Reply ReadIdentity(ByteView request);
  Reply WriteIdentity(ByteView request);
  Reply ReadDispatch(ByteView request);
  Reply WriteDispatch(ByteView request);
  Reply ReadKeys(ByteView request);
  Reply WriteKeys(ByteView request);
  Reply SwitchBandPoint(ByteView request);
  Reply ReadBand(ByteView request);
  Reply WriteBand(ByteView request);
  Reply ReadTuning(ByteView request);
  Reply WriteTuning(ByteView request);
  Reply ReadMonitoring(ByteView request);
  Reply TransmitterTest(ByteView request);
  Reply InitMachineType(ByteView request);
  Reply SetFieldStrength(ByteView request);
  Reply SetSquelch(ByteView request);

  // The first of the channels of the group in byte 5; nullptr, with the note
  // set, when the group is outside 1..8.
  Channel* GroupChannels(ByteView request);
  int Jitter(int spread);

  RadioState state_;
  std::uint64_t revision_ = 0;
  std::string lastNote_;
  std::uint32_t rng_ = 0x2545F491;
  std::size_t scriptPosition_ = 0;  // the next set of the reading script
};

}  // namespace trainradio::sim
