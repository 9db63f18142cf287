#pragma once
// Controls of the basic-information page and the drop-down lists whose items
// stand for codes of the common-parameter block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/basic_info_codec.h"

namespace trainradio {

inline constexpr int kBasicInfoPageId = 183;
inline constexpr int kChannelRows = static_cast<int>(basic_info::kChannelRows);

inline constexpr int kIdVoiceOn = 1174;
inline constexpr int kIdVoiceOff = 1175;
inline constexpr int kIdPowerLow = 1124;
inline constexpr int kIdPowerHigh = 1127;
inline constexpr int kIdPowerManual = 1129;
inline constexpr int kIdToneOnPowerOn = 1186;
inline constexpr int kIdToneOnPttRelease = 1185;
inline constexpr int kIdToneOnChannelSwitch = 1184;
inline constexpr int kIdParity = 1393;
inline constexpr int kIdSerialRate = 1394;
inline constexpr int kIdDataBits = 1400;
inline constexpr int kIdStopBits = 1401;
inline constexpr int kIdAirSpeed = 1399;
inline constexpr int kIdPttLimit = 1180;
inline constexpr int kIdPttLimitSpin = 1181;
inline constexpr int kIdSleepDelay = 1182;
inline constexpr int kIdSleepDelaySpin = 1183;
inline constexpr int kIdManualPower = 1664;
inline constexpr int kIdChannelGroup = 1165;
inline constexpr int kIdChannelGroupSpin = 1166;
inline constexpr int kIdSingleFrequency = 1211;
inline constexpr int kIdReadButton = 2090;
inline constexpr int kIdWriteButton = 2091;

// One channel row: number label, transmit and receive edits, digital box.
struct ChannelRowIds {
  int label;
  int send;
  int receive;
  int digital;
};
inline constexpr std::array<ChannelRowIds, kChannelRows> kChannelRowIds{{
    {1616, 1187, 1188, 1257}, {1617, 1189, 1190, 1265}, {1618, 1191, 1192, 1273},
    {1619, 1193, 1194, 1281}, {1620, 1195, 1196, 1289}, {1621, 1197, 1198, 1297},
    {1622, 1199, 1200, 1313}, {1623, 1201, 1202, 1321}, {1624, 1203, 1204, 1329},
    {1625, 1205, 1206, 1337}, {1626, 1207, 1208, 1345}, {1627, 1209, 1210, 1353},
    {1628, 2219, 2220, 1361}, {1629, 2221, 1222, 1369}, {1630, 1223, 1224, 1377},
    {1631, 1225, 1226, 1385},
}};

namespace basic_info {

// A drop-down list and the code each of its items has on the wire.
struct CodeTable {
  int controlId;
  std::uint8_t CommonParameters::*field;
  std::array<std::string_view, 10> items;
  std::array<std::uint8_t, 10> codes;
  std::size_t count;
  int fallbackIndex;  // item for a code outside the table; -1 keeps the selection
  int startIndex;     // selection at start and after a reset

  // Item index for a received code, by the table's fall-back rule.
  constexpr int ItemForCode(std::uint8_t code) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (codes[i] == code) return static_cast<int>(i);
    }
    return fallbackIndex;
  }
  // The code of an item; 0x00 for no selection or an index beyond the items.
  constexpr std::uint8_t CodeForItem(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < count ? codes[static_cast<std::size_t>(index)] : 0x00;
  }
};

inline constexpr std::array<CodeTable, 5> kCodeTables{{
    {kIdSerialRate, &CommonParameters::serialRate,
     {"300", "600", "1200", "2400", "4800", "7200", "9600", "14400", "19200", "38400"},
     {0x03, 0x06, 0x11, 0x22, 0x33, 0x34, 0x44, 0x55, 0x66, 0x77}, 10, 9, 6},
    {kIdParity, &CommonParameters::parity, {"无校验", "偶校验", "奇校验"}, {0xCC, 0x3C, 0xC3}, 3, 0, 0},
    {kIdDataBits, &CommonParameters::dataBits, {"5", "6", "7", "8", "9"}, {0x00, 0x01, 0x02, 0x03, 0x07}, 5, 4, 3},
    {kIdStopBits, &CommonParameters::stopBits, {"1", "2"}, {0x00, 0x01}, 2, -1, 0},
    {kIdAirSpeed, &CommonParameters::airSpeed, {"6400", "9600", "12800", "19200"}, {0x11, 0x22, 0x33, 0x44}, 4, 3,
     1},
}};

// The table of a drop-down list; nullptr for a control that has none.
constexpr const CodeTable* FindCodeTable(int controlId) {
  for (const CodeTable& table : kCodeTables) {
    if (table.controlId == controlId) return &table;
  }
  return nullptr;
}

// The table of a drop-down list, chosen at compile time: a control without a
// table does not compile.
template <int ControlId>
constexpr const CodeTable& CodeTableOf() {
  constexpr const CodeTable* table = FindCodeTable(ControlId);
  static_assert(table != nullptr, "this control has no code table");
  return *table;
}

}  // namespace basic_info
}  // namespace trainradio
