/*
 * Holds the fixed table of 23 machine types, each a list text and a one-byte code, in list-index
 * order, and looks up a type's list entry and its index by code. Several product texts appear
 * twice under different codes, so the code, not the text, identifies a type.
 */
#include "protest/machine_types.h"

namespace trainradio::protest {

namespace {

// Entries 9 to 17 repeat the texts of 0 to 8 under other codes.
constexpr const char* kHandheldUhf = "RM20D数字手持机UHF403~470MHz\t\t";
constexpr const char* kHandheldVhf350 = "RM20D数字手持机VHF350~400MHz";
constexpr const char* kHandheldVhf130 = "RM20D数字手持机VHF130~174MHz";
constexpr const char* kHandheldVhf60 = "RM20D数字手持机VHF60~88MHz";
constexpr const char* kDispatchUhf = "RM20T数字手持机UHF403~470MHz（列调型）";
constexpr const char* kDispatchVhf = "RM20T数字手持机VHF136~174MHz";
constexpr const char* kNoCentre = "RM20C数字手持机UHF915~917MHz（无中心控制）";
constexpr const char* kPttId = "RM20P PTTID手持机UHF403~470MHz";
constexpr const char* kTrunking = "RM20G数字手持机UHF403~470MHz（集群型）";

// Position in this array is the list index that NumberingRequest::typeIndex refers to.
constexpr std::array<MachineType, kMachineTypeCount> kTypes{{
    {kHandheldUhf, 0x11},
    {kHandheldVhf350, 0x12},
    {kHandheldVhf130, 0x13},
    {kHandheldVhf60, 0x14},
    {kDispatchUhf, 0x21},
    {kDispatchVhf, 0x22},
    {kNoCentre, 0x31},
    {kPttId, 0x41},
    {kTrunking, 0x51},
    {kHandheldUhf, 0x81},
    {kHandheldVhf350, 0x82},
    {kHandheldVhf130, 0x83},
    {kHandheldVhf60, 0x84},
    {kDispatchUhf, 0x91},
    {kDispatchVhf, 0x92},
    {kNoCentre, 0xA1},
    {kPttId, 0xB1},
    {kTrunking, 0xC1},
    {"RM650D车台UHF403~470MHz", 0xD1},
    {"RM650D车台VHF350~400MHz", 0xD2},
    {"RM650D车台VHF130~174MHz", 0xD3},
    {"RM650S船台VHF220~240MHz", 0xD4},
    {"RM660船台VHF220~240MHz", 0xD5},
}};

}  // namespace

const std::array<MachineType, kMachineTypeCount>& MachineTypes() { return kTypes; }

std::string MachineTypeListText(const MachineType& type) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // The code is printed as two upper-case hex digits: the high nibble comes from the shift, the
  // low nibble from the mask. For example, 0xA1 gives "[A1] " followed by the text.
  return std::string{'[', kHex[type.code >> 4], kHex[type.code & 0x0F], ']', ' '} + type.text;
}

// A linear search that returns the first match. A code that is not in the table, such as 0x15,
// gives -1.
int MachineTypeIndex(std::uint8_t code) {
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace trainradio::protest
