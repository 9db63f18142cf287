// GBK <-> UTF-8: whatever the bytes, the UTF-8 side is well-formed, and
// whatever decodes or encodes exactly comes back unchanged.

#include <string>
#include <string_view>

#include "core/gbk.h"
#include "fuzz/fuzz_check.h"

using namespace trainradio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as GBK (from a radio or a file).
  const std::string utf8 = GbkToUtf8(bytes);
  FUZZ_CHECK(fuzz::IsValidUtf8(utf8), "GBK of %zu bytes decoded to broken UTF-8", size);
  if (IsValidGbk(bytes)) {
    const auto back = Utf8ToGbkExact(utf8);
    FUZZ_CHECK(back && *back == bytes, "valid GBK did not come back unchanged");
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < size; i += GbkCharLength(bytes.substr(i))) ++characters;
  FUZZ_CHECK(characters <= size, "character steps left the input");

  // The bytes as text typed or read as UTF-8.
  const std::string gbk = Utf8ToGbk(bytes);
  FUZZ_CHECK(IsValidGbk(gbk), "encoding produced bytes that do not decode");
  FUZZ_CHECK(GbkLength(bytes) == gbk.size(), "GbkLength disagrees with the encoding");
  if (const auto exact = Utf8ToGbkExact(bytes)) {
    FUZZ_CHECK(*exact == gbk, "exact and lenient encodings differ on encodable text");
    FUZZ_CHECK(GbkToUtf8(*exact) == bytes, "encodable text did not come back unchanged");
  }
  return 0;
}
