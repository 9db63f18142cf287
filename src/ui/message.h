#pragma once
// Window messages and the values that travel with them.

#include <any>
#include <cstdint>

namespace trainradio::ui {

using WindowHandle = std::uint64_t;  // 0: no window
inline constexpr WindowHandle kNoWindow = 0;

inline constexpr std::uint32_t kWmUser = 0x0400;
inline constexpr std::uint32_t kWmRefreshPorts = kWmUser + 1;     // 1025
inline constexpr std::uint32_t kWmParameterFile = kWmUser + 12;   // 1036

struct Message {
  std::uint32_t id = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  std::any payload;  // values carried by value across threads (a path, a text)
};

// Message box buttons, icons and results.
namespace mb {
enum Flags : unsigned {
  kOk = 0x0,
  kOkCancel = 0x1,
  kYesNo = 0x4,
  kButtonMask = 0xF,
  kIconError = 0x10,
  kIconQuestion = 0x20,
  kIconWarning = 0x30,
  kIconInformation = 0x40,
  kIconMask = 0xF0,
  // The second button (Cancel, No) is the default one, taken by Enter.
  kDefaultButton2 = 0x100,
};
}  // namespace mb

inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

}  // namespace trainradio::ui
