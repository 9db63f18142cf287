#pragma once
// Log texts of sent and received frames, as the monitor shows them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/local_time.h"

namespace trainradio {

class FrameLogFormatter {
 public:
  // CR LF CR LF "发送信息(" time ")" CR LF, then "%02x " per byte.
  static std::string SentText(const LocalTime& time, const std::uint8_t* bytes, std::size_t count);
  // The same with "接收信息(".
  static std::string ReceivedText(const LocalTime& time, const std::uint8_t* bytes, std::size_t count);
  // "%Y-%m-%d %H:%M:%S".
  static std::string Timestamp(const LocalTime& time);
};

}  // namespace trainradio
