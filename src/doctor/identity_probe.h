#pragma once
// Asks a radio who it is: the version read 0x99 (96 05 80 99 00 01 8B) at each
// baud rate the radios use, and the machine type, machine code and version
// from its 0x9A answer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link.h"

namespace trainradio::doctor {

inline constexpr std::uint32_t kProbeBauds[] = {9600, 19200};

struct RadioIdentity {
  std::uint32_t baud = 0;
  std::uint8_t typeCode = 0;
  std::string typeText;     // the machine-type list's entry, or "未知机型"
  std::string machineCode;  // 7 digits
  std::string version;
};

struct ProbeResult {
  std::optional<RadioIdentity> radio;
  OpenFailure openFailure = OpenFailure::kNone;  // the port could not be opened
  std::string failureText;                       // why, when it could not be opened
  std::vector<std::uint32_t> silentBauds;        // asked at these and got no answer
};

// Opens `path` alone, asks at each of kProbeBauds in turn until one answers,
// waiting `timeout` for each; only a checked 0x9A that arrived after the
// question counts. Closes the port again.
ProbeResult ProbeIdentity(const std::string& path, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// The identity in a 0x9A frame; nullopt for any other frame.
std::optional<RadioIdentity> IdentityFromFrame(const Bytes& frame, std::uint32_t baud);

}  // namespace trainradio::doctor
