#include "core/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace trainradio {

namespace {

// glibc's "GBK" is code page 936 as Windows uses it, 0x80 <-> U+20AC included;
// "GB18030" would instead accept four-byte sequences and move the euro sign,
// which files and radios written on Windows never contain.
constexpr const char* kGbkName = "GBK";
constexpr const char* kUtf8Name = "UTF-8";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One conversion descriptor per thread and direction: iconv_t keeps shift state
// and must not be shared between threads, and opening one per call is slow.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  enum class Stop { kDone, kInvalid, kIncomplete };

  // Converts as much of `in` as possible, appending to `out`; `used` tells how
  // many input bytes were consumed before the stop. Without the conversion
  // module only ASCII can be trusted: it is copied and anything else stops.
  Stop Run(std::string_view in, std::string& out, std::size_t& used) {
    if (!ok()) return CopyAscii(in, out, used);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[1024];
    for (;;) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof(buffer);
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int err = errno;
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      used = in.size() - inLeft;
      if (rc != static_cast<std::size_t>(-1)) return Stop::kDone;
      if (err == E2BIG) continue;
      return err == EINVAL ? Stop::kIncomplete : Stop::kInvalid;
    }
  }

 private:
  static Stop CopyAscii(std::string_view in, std::string& out, std::size_t& used) {
    used = 0;
    while (used < in.size() && static_cast<unsigned char>(in[used]) < 0x80) out.push_back(in[used++]);
    return used == in.size() ? Stop::kDone : Stop::kInvalid;
  }

  iconv_t cd_;
};

// Converts the whole of `in`: each place the converter stops at is handed to
// `replace`, which appends a stand-in and returns how many bytes it covers.
template <typename Replace>
std::string ConvertAll(Converter& converter, std::string_view in, std::size_t reserve, Replace replace) {
  std::string out;
  out.reserve(reserve);
  while (!in.empty()) {
    std::size_t used = 0;
    if (converter.Run(in, out, used) == Converter::Stop::kDone) break;
    in.remove_prefix(used);
    in.remove_prefix(replace(in, out));
  }
  return out;
}

Converter& ToGbk() {
  thread_local Converter converter(kGbkName, kUtf8Name);
  return converter;
}

Converter& FromGbk() {
  thread_local Converter converter(kUtf8Name, kGbkName);
  return converter;
}

bool IsGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsGbkTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t Utf8SequenceLength(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  std::uint32_t min = 0;
  std::uint32_t cp = 0;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, min = 0x80, cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, min = 0x800, cp = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, min = 0x10000, cp = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  return ConvertAll(ToGbk(), utf8, utf8.size(), [](std::string_view rest, std::string& out) {
    // A character GBK lacks is skipped whole; a broken byte one at a time.
    const std::size_t length = Utf8SequenceLength(rest);
    out.push_back('?');
    return length == 0 ? std::size_t{1} : length;
  });
}

std::string GbkToUtf8(std::string_view gbk) {
  return ConvertAll(FromGbk(), gbk, gbk.size() * 3 / 2, [](std::string_view rest, std::string& out) {
    // An unassigned lead/trail pair is dropped as a pair, so that its trail
    // byte is not taken as the lead of the next character.
    const std::size_t skip = GbkCharLength(rest);
    for (std::size_t i = 0; i < skip; ++i) out.append(kReplacementUtf8);
    return skip;
  });
}

std::size_t GbkLength(std::string_view utf8) { return Utf8ToGbk(utf8).size(); }

bool IsValidGbk(std::string_view gbk) {
  std::string sink;
  std::size_t used = 0;
  return FromGbk().Run(gbk, sink, used) == Converter::Stop::kDone;
}

std::optional<std::string> Utf8ToGbkExact(std::string_view utf8) {
  std::string out;
  std::size_t used = 0;
  if (ToGbk().Run(utf8, out, used) != Converter::Stop::kDone) return std::nullopt;
  return out;
}

std::size_t GbkCharLength(std::string_view gbk) {
  if (gbk.empty()) return 0;
  if (gbk.size() >= 2 && IsGbkLead(static_cast<unsigned char>(gbk[0])) &&
      IsGbkTrail(static_cast<unsigned char>(gbk[1]))) {
    return 2;
  }
  return 1;
}

}  // namespace trainradio
