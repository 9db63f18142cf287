#pragma once
// Reference files: what the program does today, kept under tests/data and
// compared byte for byte. With TRAINRADIO_RECORD_REFERENCES=1 in the
// environment a comparison writes the actual bytes into the source tree
// instead (and passes): the one way to re-record, used when a change of
// behaviour is meant.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace trainradio::testing {

inline bool RecordingReferences() {
  const char* value = std::getenv("TRAINRADIO_RECORD_REFERENCES");
  return value != nullptr && std::string_view(value) == "1";
}

inline std::filesystem::path ReferencePath(const std::string& relativePath) {
  return std::filesystem::path(TRAINRADIO_TEST_DATA_DIR) / relativePath;
}

// The text as one line of a report or a recording: CR, LF, tabs, backslashes
// and control bytes as C escapes; non-ASCII bytes kept where the text is
// UTF-8, else as \xNN (a GBK file).
inline std::string EscapedLine(std::string_view text) {
  const auto isUtf8 = [](std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
      if (n == 0 || i + n > s.size()) return false;
      for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
      }
      i += n;
    }
    return true;
  };
  const bool utf8 = isUtf8(text);
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F || (b >= 0x80 && !utf8)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Lines split at LF; each keeps whatever CR it had.
inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    const std::size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(begin));
      break;
    }
    lines.push_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Where `expected` and `actual` part: the first line that differs, both
// sides escaped; nullopt when they are the same bytes.
inline std::optional<std::string> FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return std::nullopt;
  const std::vector<std::string> e = SplitLines(expected);
  const std::vector<std::string> a = SplitLines(actual);
  std::size_t line = 0;
  while (line < e.size() && line < a.size() && e[line] == a[line]) ++line;
  std::ostringstream report;
  report << "first difference at line " << line + 1 << " (of " << e.size() << " expected, " << a.size()
         << " actual)\n";
  report << "  expected: " << (line < e.size() ? EscapedLine(e[line]) : "<end of file>") << '\n';
  report << "  actual:   " << (line < a.size() ? EscapedLine(a[line]) : "<end of file>") << '\n';
  if (line >= e.size() && line >= a.size()) report << "  (the files differ only in their last line break)\n";
  return report.str();
}

inline std::optional<std::string> ReadReference(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares `actual` with the reference `relativePath` under tests/data, or
// records it there (see above). A missing or different reference fails the
// test with the first differing line.
inline void ExpectMatchesReference(const std::string& relativePath, const std::string& actual) {
  const std::filesystem::path path = ReferencePath(relativePath);
  if (RecordingReferences()) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    out.close();
    ASSERT_TRUE(out) << "cannot write the reference " << path;
    return;
  }
  const std::optional<std::string> expected = ReadReference(path);
  ASSERT_TRUE(expected) << "no reference " << path
                        << "; record it with TRAINRADIO_RECORD_REFERENCES=1 ctest -R Reference";
  if (const std::optional<std::string> difference = FirstDifference(*expected, actual)) {
    ADD_FAILURE() << "today's behaviour differs from the reference " << path << '\n'
                  << *difference
                  << "If the change is meant, re-record: TRAINRADIO_RECORD_REFERENCES=1 ctest -R Reference";
  }
}

// Bytes as the reference files show them: "96 05 80 99".
inline std::string HexLine(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", b);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

// The test name of a case of a reference table: the case's `name`, which also
// names its file.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Replaces every occurrence of `what` (when not empty) with `replacement`.
inline std::string Replaced(std::string text, const std::string& what, const std::string& replacement) {
  if (what.empty()) return text;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + replacement.size())) {
    text.replace(at, what.size(), replacement);
  }
  return text;
}

}  // namespace trainradio::testing
