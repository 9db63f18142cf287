/*
 * Declares the user page's template builder along with the ids of every control the page
 * addresses, so the page code and the template share one set of numbers. The key-matrix tables are
 * indexed by key number, and KeyBoxId and TestBoxId derive each key's two check-box ids from that
 * index.
 */
#pragma once
// The user page's resources: its template and control ids.

#include <array>
#include <cstdint>

#include "terminal/user_info_codec.h"
#include "ui/dialog_template.h"

namespace trainradio {

// Becomes the id of the whole template.
inline constexpr int kUserInfoPageId = 185;

// Personal information.
inline constexpr int kIdIdentityCodeEdit = 1007;
inline constexpr int kIdOwnerNameEdit = 1056;
inline constexpr int kIdOwnerInfoEdit = 1171;
inline constexpr int kIdAuthenticationCheck = 1214;
inline constexpr int kIdUserReadButton = 2090;
inline constexpr int kIdUserWriteButton = 2091;

// Train-dispatch parameters.
inline constexpr int kIdChannelEdit = 1525;
inline constexpr int kIdChannelSpin = 1526;
inline constexpr int kIdDispatchNumberEdit = 1416;
inline constexpr int kIdDispatchNumberSpin = 1417;
inline constexpr int kIdStaffNumberEdit = 1418;
inline constexpr int kIdStaffNumberSpin = 1419;
// The id values do not set the radio order or grouping. These come from push order and kGroup in
// the template.
inline constexpr int kIdHandheldRadio = 1421;
inline constexpr int kIdLocomotiveRadio = 1425;
inline constexpr int kIdSectionChiefRadio = 1422;
inline constexpr int kIdConventionalRadio = 1426;
inline constexpr int kIdReadDispatchButton = 1423;
inline constexpr int kIdWriteDispatchButton = 1424;

// Key settings.
inline constexpr int kIdKeyGroup = 1632;
inline constexpr int kIdLongPressLabel = 1633;
inline constexpr int kIdCombinationLabel = 1634;
inline constexpr int kIdTestIntervalLabel = 1635;
inline constexpr int kIdLongPressEdit = 1527;
inline constexpr int kIdCombinationEdit = 1528;
inline constexpr int kIdTestIntervalEdit = 1529;
inline constexpr int kIdReadKeysButton = 2094;
inline constexpr int kIdWriteKeysButton = 2095;
inline constexpr int kIdFirstKeyBox = 1215;  // key k: "按键" box 1215 + 2k, "测机" box 1216 + 2k
// There is one head id per matrix column. The size of these arrays sets how many columns
// AddKeyGroup lays out.
inline constexpr std::array<int, 3> kIdKeyNameHeads = {1636, 1647, 1657};
inline constexpr std::array<int, 3> kIdKeyBoxHeads = {1637, 1648, 1658};
inline constexpr std::array<int, 3> kIdTestBoxHeads = {1638, 1649, 1659};
// Key-name labels in key order 0..20.
inline constexpr std::array<int, user_info::kKeyCount> kIdKeyNameLabels = {
    1639, 1640, 1641, 1642, 1643, 1644, 1645, 1646,  // column 1
    1650, 1651, 1652, 1653, 1654, 1655, 1656,        // column 2
    1660, 1661, 1662, 1663, 1664, 1665};             // column 3

// Key-name texts in key order 0..20.
inline constexpr std::array<const char*, user_info::kKeyCount> kKeyNames = {
    "红",       "长红",   "绿",     "绿-绿",  "长绿",     "绿-红",  "绿-黄",
    "黄",       "黄-黄",  "黄-黄-黄", "长黄",   "黄-红",    "黄-绿",  "黄-黄-红",
    "黄-黄-绿", "短PTT", "PTT-红", "PTT-黄", "PTT-绿", "K1键",   "K2键"};

// Interleaves the ids, so key 0 gets 1215 and 1216, key 1 gets 1217 and 1218, and key 20 gets 1255
// and 1256.
inline constexpr int KeyBoxId(std::size_t key) { return kIdFirstKeyBox + 2 * static_cast<int>(key); }
inline constexpr int TestBoxId(std::size_t key) { return KeyBoxId(key) + 1; }

// Returns a fresh template on each call.
ui::DialogTemplate UserInfoPageTemplate();

}  // namespace trainradio
