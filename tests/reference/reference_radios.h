#pragma once
// Radios and images the references are made of: simulated radios that differ
// from the factory-fresh one, the answers of a set of reads taken into an
// image, and the input files the command line is given.

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame.h"
#include "protest/protest_image.h"
#include "sim/radio_model.h"
#include "terminal/terminal_image.h"

namespace trainradio::testing {

struct ReadRequest {
  std::uint8_t code;
  Bytes payload;
};

// Version, common, the group's frequencies and functions, manual power.
std::vector<ReadRequest> BasicParts(std::uint8_t group);
// Those, the identity, the channel's dispatch parameters and the keys.
std::vector<ReadRequest> AllTerminalParts(std::uint8_t group, int channel);
// Version, common, identity: what an identity write changes.
std::vector<ReadRequest> IdentityParts();
// Machine and band, then (`sets`) the six parameter sets.
std::vector<ReadRequest> ProtestParts(bool sets);

// The model's answers to `requests` taken into an image; a request the model
// does not answer, or an answer the image does not take, fails the test.
TerminalImage TerminalImageOf(sim::RadioModel& model, const std::vector<ReadRequest>& requests);
protest::ProtestImage ProtestImageOf(sim::RadioModel& model, const std::vector<ReadRequest>& requests);

// What the pages meet at their edges: the last group, a channel off the
// 12.5 kHz raster and one at 0, GBK owner texts, every flag and key set.
sim::RadioModel OddTerminalRadio();
// Band codes at their limits, tuning bytes at 0 and 255, another machine.
sim::RadioModel OddProtestRadio();
// A radio some values of which a technician changed: group 1 channel 5,
// manual power, owner, dispatch of channel 1, band and two tuning sets.
sim::RadioModel ChangedRadio();

// Input files for the command line, in `folder`; each returns its path.
// A terminal file of the changed radio, saved by the pages after their reads.
std::string ChangedTerminalFile(const std::string& folder);
// A production-test parameter file of the changed radio.
std::string ChangedProtestFile(const std::string& folder);
// Backups of the changed radio as a write takes them.
std::string ChangedTerminalBackup(const std::string& folder);
std::string ChangedProtestBackup(const std::string& folder);

}  // namespace trainradio::testing
