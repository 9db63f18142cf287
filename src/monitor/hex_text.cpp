/*
 * Turns typed hexadecimal text into bytes. TrimHexText cuts white space, and JoinHexLines folds
 * several lines into one. ParseHexText converts the text to GBK, rejects a text that is too long
 * or a token holding a letter past F, and then reads one byte for each three characters.
 */
#include "monitor/hex_text.h"

#include "core/gbk.h"

namespace trainradio {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Only letters past F count as an error; other characters such as '*' let the token through, and
// it reads as 0.
bool IsNonHexLetter(char c) { return (c >= 'G' && c <= 'Z') || (c >= 'g' && c <= 'z'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::uint8_t TokenValue(char high, char low) {
  const int h = DigitValue(high);
  const int l = DigitValue(low);
  if (h < 0 || l < 0) return 0;
  return static_cast<std::uint8_t>(h * 16 + l);
}

}  // namespace

std::string_view TrimHexText(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

HexTextResult ParseHexText(std::string_view text) {
  HexTextResult result;
  // Counted in the 8-bit form, as the length limit and the three-character
  // steps were always meant for it.
  std::string narrow = Utf8ToGbk(TrimHexText(text));
  if (narrow.size() > kMaxHexTextLength) {
    result.error = HexTextError::kTooLong;
    return result;
  }
  // The appended blank gives the last token its separator. "96 04" grows to 6 characters, and 6 /
  // 3 = 2 bytes; without the blank, 5 / 3 = 1 would drop 04. At the limit, 1535 + 1 = 1536 gives
  // 512 bytes.
  narrow += ' ';
  const std::size_t count = narrow.size() / 3;
  // Every token is checked before any byte is stored, so an error returns no bytes.
  for (std::size_t k = 0; k < count; ++k) {
    if (IsNonHexLetter(narrow[3 * k]) || IsNonHexLetter(narrow[3 * k + 1])) {
      result.error = HexTextError::kNotHex;
      result.bytes.clear();
      return result;
    }
  }
  result.bytes.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    result.bytes.push_back(TokenValue(narrow[3 * k], narrow[3 * k + 1]));
  }
  return result;
}

std::string JoinHexLines(std::string_view text) {
  // "96 04\r\n 80 \r\n" becomes "96 04 80": each \r and \n ends a line, and the empty piece
  // between them is skipped.
  if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
  std::string joined;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = TrimHexText(text.substr(0, end));
    if (!line.empty()) {
      if (!joined.empty()) joined += ' ';
      joined += line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return joined;
}

}  // namespace trainradio
