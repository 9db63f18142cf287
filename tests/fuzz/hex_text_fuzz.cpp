// The monitor's hexadecimal text: the byte count follows the three-character
// rule, errors carry no bytes, and the canonical form reads back the same bytes.

#include <cstdio>
#include <string>
#include <string_view>

#include "core/gbk.h"
#include "fuzz/fuzz_check.h"
#include "monitor/hex_text.h"

using namespace trainradio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const HexTextResult parsed = ParseHexText(text);
  const std::size_t narrow = Utf8ToGbk(TrimHexText(text)).size();

  FUZZ_CHECK((parsed.error == HexTextError::kTooLong) == (narrow > kMaxHexTextLength),
             "too-long verdict wrong for %zu 8-bit characters", narrow);
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.bytes.empty(), "a refused text still gave bytes");
    return 0;
  }
  FUZZ_CHECK(parsed.bytes.size() == (narrow + 1) / 3, "%zu bytes from %zu characters", parsed.bytes.size(),
             narrow);
  FUZZ_CHECK(parsed.bytes.size() <= frame::kMonitorSendSize, "more bytes than one send");

  // The form the monitor shows bytes in, upper and lower case.
  for (const char* format : {"%02X ", "%02x "}) {
    std::string shown;
    char two[4];
    for (auto b : parsed.bytes) {
      std::snprintf(two, sizeof two, format, b);
      shown += two;
    }
    const HexTextResult again = ParseHexText(shown);
    FUZZ_CHECK(again.ok() && again.bytes == parsed.bytes, "shown bytes did not read back");
  }
  return 0;
}
