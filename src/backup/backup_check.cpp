/*
 * Builds and checks what a backup records about its frames: the SHA-256 check value over the frame
 * texts, the part list, the FrameNNN keys, and sentences for key lines or frames that do not fit
 * the backup's kind. FrameKey gives the canonical key form that FrameNumberOf, KeyShown and
 * KeyLineProblems compare against through IniKeyName. FrameProblems first requires every frame to
 * be an answer of the kind's codec and each part to appear once, and only then hands the parts to
 * the kind's own partProblems.
 */
#include "backup/backup_check.h"

#include <sodium.h>

#include <cstdio>
#include <map>

namespace trainradio::backup {

namespace {

constexpr const char* kPartSeparator = "、";

// Writes each byte as two lowercase digits, high nibble first: 0xA5 gives "a5", so a 32-byte
// digest yields 64 characters.
std::string LowerHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// Two upper-case hex digits, so 0x5 gives "05"; eight bytes hold any uint8_t value.
std::string CodeText(std::uint8_t code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", code);
  return buffer;
}

// The number of a frame key ("frame012" gives 12); 0 for any other key.
std::size_t FrameNumberOf(const std::string& lowerKey) {
  constexpr std::string_view kPrefix = "frame";
  // At least one character must follow "frame", so "frame" alone gives 0.
  if (lowerKey.size() <= kPrefix.size() || lowerKey.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  std::size_t number = 0;
  for (std::size_t i = kPrefix.size(); i < lowerKey.size(); ++i) {
    const char c = lowerKey[i];
    // Any non-digit gives 0, so "framecount" is never a frame number; the bound stops long digit
    // runs before the number can overflow.
    if (c < '0' || c > '9' || number > 100000) return 0;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return number;
}

// A key as messages show it: a frame key as FrameKey writes it.
std::string KeyShown(const std::string& lowerKey) {
  const std::size_t number = FrameNumberOf(lowerKey);
  // Only a key equal to IniKeyName of its canonical FrameKey is shown rewritten, so "frame012"
  // shows as FrameKey(12); other keys are shown as they stand.
  return number > 0 && lowerKey == IniKeyName(FrameKey(number)) ? FrameKey(number) : lowerKey;
}

}  // namespace

// Each text is followed by one line feed, the last included, so {"a","b"} hashes the bytes
// "a\nb\n"; reordering frames changes the value.
std::string CheckValue(const std::vector<std::string>& frameTexts) {
  if (::sodium_init() < 0) {
    // Nothing to do: SHA-256 has no processor-specific form for it to choose.
  }
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  for (const std::string& text : frameTexts) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>("\n"), 1);
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return LowerHex(digest, sizeof digest);
}

std::string PartList(const std::vector<std::string>& names) {
  std::string list;
  // The separator goes only between names: {"A","B"} gives "A、B", and an empty list gives "".
  for (const std::string& name : names) list += (list.empty() ? "" : kPartSeparator) + name;
  return list;
}

std::string FrameKey(std::size_t number) {
  char buffer[32];
  // Zero-padded to at least three digits: 7 gives Frame007, 1234 gives Frame1234.
  std::snprintf(buffer, sizeof buffer, "Frame%03zu", number);
  return buffer;
}

std::vector<std::string> KeyLineProblems(const IniSectionLines& lines, std::size_t count) {
  std::vector<std::string> problems;
  // Each repeat is reported with its own line and the line of the first occurrence taken from
  // keys.
  for (const auto& [key, line] : lines.repeated) {
    problems.push_back("第" + std::to_string(line) + "行又写了一次 " + KeyShown(key) + "（第" +
                       std::to_string(lines.keys.at(key)) + "行已有），只会读到第一次的值");
  }
  for (const auto& [key, line] : lines.keys) {
    // Only keys beginning with "frame" are checked, and FrameCount itself is exempt.
    if (key.rfind("frame", 0) != 0 || key == "framecount") continue;
    const std::size_t number = FrameNumberOf(key);
    // Flags non-numeric suffixes, numbers beyond count and non-canonical spellings; with count 3,
    // frame004 is flagged.
    if (number == 0 || number > count || key != IniKeyName(FrameKey(number))) {
      problems.push_back("第" + std::to_string(line) + "行的 " + KeyShown(key) + " 不在 FrameCount=" +
                         std::to_string(count) + " 所说的 " + FrameKey(1) + " 至 " + FrameKey(count) + " 之中");
    }
  }
  return problems;
}

std::vector<std::string> FrameProblems(const BackupKind& kind, const std::vector<Bytes>& frames,
                                       std::vector<std::string>& names) {
  std::vector<std::string> problems;
  std::vector<FramePart> parts;
  std::map<ImagePart, std::size_t> seen;
  names.clear();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Bytes& frame = frames[i];
    const std::uint8_t code = frame[frame::kOffsetCode];
    const std::optional<std::uint8_t> answer = kind.codec->answerCodeOf(code);
    // A frame passes only when its code is its own answer code; a request code maps elsewhere or
    // to nothing, and nullopt never equals a code.
    if (answer != code) {
      problems.push_back(FrameKey(i + 1) + " 不是" + kind.label + "备份的应答（命令码 " + CodeText(code) + "）");
      // names keeps one entry per frame so it stays aligned with frame numbers.
      names.push_back("?");
      continue;
    }
    const ImagePart part{code, kind.codec->indexOf(code, frame)};
    names.push_back(kind.codec->partName(part));
    // The first frame of each part is kept; a later one is reported against it and left out of
    // parts.
    if (const auto [at, added] = seen.emplace(part, i + 1); !added) {
      problems.push_back(FrameKey(i + 1) + " 与 " + FrameKey(at->second) + " 是同一部分（" + names.back() + "）");
      continue;
    }
    parts.push_back({i + 1, part});
  }
  // partProblems expects every frame to be a part with none repeated, so it runs only when no
  // earlier problem was found.
  if (problems.empty()) {
    for (std::string& problem : kind.partProblems(parts)) problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace trainradio::backup
