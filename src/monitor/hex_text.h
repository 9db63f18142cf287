#pragma once
// The monitor's hexadecimal frame text ("96 04 80 42 07 57") read into bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/frame.h"

namespace trainradio {

// The longest text that can be sent: 1535 characters hold 512 bytes.
inline constexpr std::size_t kMaxHexTextLength = 1535;
inline constexpr const char* kHexTooLongText = "长度大于510字节,无法发送!";
inline constexpr const char* kHexNotHexText = "请输入正确的16进制字符串!";
inline constexpr const char* kHexInputErrorCaption = "输入错误";

enum class HexTextError {
  kNone,
  kTooLong,  // kMaxHexTextLength characters exceeded
  kNotHex,   // a token holds a letter from G to Z or g to z
};

struct HexTextResult {
  HexTextError error = HexTextError::kNone;
  Bytes bytes;
  bool ok() const { return error == HexTextError::kNone; }
};

// Reads a text as typed (UTF-8). Surrounding white space is ignored; the rest
// is counted and read in its 8-bit (GBK) form, three characters per byte: the
// first two form a token, the third separates and is never looked at, so
// "96,04" and "96 04" both give 96 04, and "9604" gives the single byte 96. A
// token's value is its hexadecimal reading, or 0 when it holds anything other
// than a hexadecimal digit ("4*" gives 0). An empty text gives no bytes.
HexTextResult ParseHexText(std::string_view text);

// A text typed over several lines as one line: each line without white space
// at its ends, joined by one blank; empty lines are left out. A text of one
// line comes back as it is.
std::string JoinHexLines(std::string_view text);

// The text without white space at both ends.
std::string_view TrimHexText(std::string_view text);

}  // namespace trainradio
