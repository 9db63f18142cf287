#include "core/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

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

// The user-defined areas of code page 936 and the private-use characters
// Windows gives them, so that a name made with such a character comes back
// with the same bytes.
struct UserArea {
  unsigned char leadFirst, leadLast, trailFirst, trailLast;
  std::uint32_t first;
};
constexpr UserArea kUserAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000},
    {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6},  // trail 0x7F is none
};

std::size_t TrailsPerLead(const UserArea& a) {
  const std::size_t n = a.trailLast - a.trailFirst + 1u;
  return a.trailFirst <= 0x7F && a.trailLast >= 0x7F ? n - 1 : n;
}

std::optional<std::uint32_t> UserAreaChar(std::string_view pair) {
  if (pair.size() < 2) return std::nullopt;
  const auto lead = static_cast<unsigned char>(pair[0]);
  const auto trail = static_cast<unsigned char>(pair[1]);
  for (const UserArea& a : kUserAreas) {
    if (lead < a.leadFirst || lead > a.leadLast || trail < a.trailFirst || trail > a.trailLast || trail == 0x7F) {
      continue;
    }
    const std::size_t column = trail - a.trailFirst - (trail > 0x7F && a.trailFirst < 0x7F ? 1u : 0u);
    return a.first + static_cast<std::uint32_t>((lead - a.leadFirst) * TrailsPerLead(a) + column);
  }
  return std::nullopt;
}

std::optional<std::string> UserAreaBytes(std::uint32_t cp) {
  for (const UserArea& a : kUserAreas) {
    const std::size_t perLead = TrailsPerLead(a);
    const std::size_t count = (a.leadLast - a.leadFirst + 1u) * perLead;
    if (cp < a.first || cp >= a.first + count) continue;
    const std::size_t at = cp - a.first;
    std::size_t trail = a.trailFirst + at % perLead;
    if (a.trailFirst < 0x7F && trail >= 0x7F) ++trail;
    return std::string{static_cast<char>(a.leadFirst + at / perLead), static_cast<char>(trail)};
  }
  return std::nullopt;
}

void AppendUtf8(std::uint32_t cp, std::string& out) {
  out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
  out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

// The GBK bytes of a user-defined character at the start of `utf8`, or nullopt.
std::optional<std::string> UserAreaBytesAt(std::string_view utf8) {
  if (Utf8SequenceLength(utf8) != 3) return std::nullopt;
  const std::uint32_t cp = (static_cast<unsigned char>(utf8[0]) & 0x0Fu) << 12 |
                           (static_cast<unsigned char>(utf8[1]) & 0x3Fu) << 6 |
                           (static_cast<unsigned char>(utf8[2]) & 0x3Fu);
  return UserAreaBytes(cp);
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  return ConvertAll(ToGbk(), utf8, utf8.size(), [](std::string_view rest, std::string& out) {
    // A character GBK lacks is skipped whole; a broken byte one at a time.
    const std::size_t length = Utf8SequenceLength(rest);
    const std::optional<std::string> user = UserAreaBytesAt(rest);
    out.append(user ? *user : "?");
    return length == 0 ? std::size_t{1} : length;
  });
}

std::string GbkToUtf8(std::string_view gbk) {
  return ConvertAll(FromGbk(), gbk, gbk.size() * 3 / 2, [](std::string_view rest, std::string& out) {
    // An unassigned lead/trail pair is dropped as a pair, so that its trail
    // byte is not taken as the lead of the next character.
    const std::size_t skip = GbkCharLength(rest);
    if (const std::optional<std::uint32_t> user = skip == 2 ? UserAreaChar(rest) : std::nullopt) {
      AppendUtf8(*user, out);
      return skip;
    }
    for (std::size_t i = 0; i < skip; ++i) out.append(kReplacementUtf8);
    return skip;
  });
}

std::size_t GbkLength(std::string_view utf8) { return Utf8ToGbk(utf8).size(); }

bool IsValidGbk(std::string_view gbk) {
  std::string sink;
  while (!gbk.empty()) {
    std::size_t used = 0;
    if (FromGbk().Run(gbk, sink, used) == Converter::Stop::kDone) return true;
    gbk.remove_prefix(used);
    if (!UserAreaChar(gbk)) return false;
    gbk.remove_prefix(2);
  }
  return true;
}

namespace {

// Encodes `utf8` into `out` up to the first character GBK cannot express;
// returns where that character starts, or npos when there is none.
std::size_t EncodeUpToFirstLack(std::string_view utf8, std::string& out) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t used = 0;
    if (ToGbk().Run(utf8.substr(at), out, used) == Converter::Stop::kDone) return std::string_view::npos;
    at += used;
    const std::optional<std::string> user = UserAreaBytesAt(utf8.substr(at));
    if (!user) return at;
    out += *user;
    at += 3;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> Utf8ToGbkExact(std::string_view utf8) {
  std::string out;
  if (EncodeUpToFirstLack(utf8, out) != std::string_view::npos) return std::nullopt;
  return out;
}

std::optional<std::string> FirstCharWithoutGbk(std::string_view utf8) {
  std::string sink;
  const std::size_t at = EncodeUpToFirstLack(utf8, sink);
  if (at == std::string_view::npos) return std::nullopt;
  // A broken byte stands alone.
  return std::string(utf8.substr(at, std::max<std::size_t>(Utf8SequenceLength(utf8.substr(at)), 1)));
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
