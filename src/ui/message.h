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
inline constexpr std::uint32_t kWmFrameReceived = kWmUser + 600;  // 1624
inline constexpr std::uint32_t kWmPortLost = kWmUser + 601;       // the line went away

struct Message {
  std::uint32_t id = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  std::any payload;  // values carried by value across threads (a frame, a path)
};

// Message box buttons, icons and results.
namespace mb {
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kButtonMask = 0xF;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
inline constexpr unsigned kIconMask = 0xF0;
}  // namespace mb

inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

}  // namespace trainradio::ui
