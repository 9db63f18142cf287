#pragma once
// The machine types a radio can be initialised as: list text and wire code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace trainradio::protest {

struct MachineType {
  const char* text;  // as shown in the list, trailing tabs included
  std::uint8_t code;
};

inline constexpr std::size_t kMachineTypeCount = 23;

const std::array<MachineType, kMachineTypeCount>& MachineTypes();

// The list entry of a type: its code in hex, then its text ("[81] RM20D…").
// Several texts stand for two codes each; only the code tells them apart.
std::string MachineTypeListText(const MachineType& type);

// List index of a machine type code, or -1 when the code is not in the list.
int MachineTypeIndex(std::uint8_t code);

}  // namespace trainradio::protest
