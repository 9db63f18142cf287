/*
 * Tests the hex text reader and the line joiner used for typed frames. ParseHexText trims
 * surrounding white space and then reads in steps of three characters: two digit characters, then
 * one separator that is never examined. A trailing half token is therefore dropped. A token that
 * holds a letter from G to Z in either case makes the whole text an error with no bytes, and any
 * other non-hex token reads 0. Length is counted in bytes of the 8-bit form, after trimming.
 * JoinHexLines turns text typed over several lines into one line before parsing.
 */
#include "monitor/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trainradio {
namespace {

// On error the expected bytes are empty; the reader never returns partial bytes.
struct ParseCase {
  const char* name;
  std::string text;
  HexTextError error;
  Bytes bytes;
};

TEST(HexTextTest, ReadsTokensOfThreeCharacters) {
  const std::vector<ParseCase> cases = {
      {"blank separated", "96 04 80 42 07 57", HexTextError::kNone, {0x96, 0x04, 0x80, 0x42, 0x07, 0x57}},
      {"separator not examined", "96,04,80", HexTextError::kNone, {0x96, 0x04, 0x80}},
      {"letter as separator", "96g04", HexTextError::kNone, {0x96, 0x04}},
      {"no separators", "9604", HexTextError::kNone, {0x96}},
      {"non-digit token reads 0", "96 4*", HexTextError::kNone, {0x96, 0x00}},
      {"token with a blank reads 0", "96  4", HexTextError::kNone, {0x96, 0x00}},
      {"mixed case digits", "ab CD eF", HexTextError::kNone, {0xAB, 0xCD, 0xEF}},
      {"trailing half token dropped", "96 04 8", HexTextError::kNone, {0x96, 0x04}},
      {"white space trimmed", " \t96 04\r\n ", HexTextError::kNone, {0x96, 0x04}},
      {"line break shifts the tokens", "96 04\r\n80", HexTextError::kNone, {0x96, 0x04, 0x00}},
      {"empty", "", HexTextError::kNone, {}},
      {"blanks only", "   ", HexTextError::kNone, {}},
      {"letter g in a token", "96 0g 80", HexTextError::kNotHex, {}},
      {"capital Z first", "Z6 04", HexTextError::kNotHex, {}},
      {"0x prefix", "0x96", HexTextError::kNotHex, {}},
      {"bad token at the end", "96 04 8G", HexTextError::kNotHex, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HexTextResult r = ParseHexText(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.ok(), c.error == HexTextError::kNone);
  }
}

// Builds `piece` repeated `times` times for the length tests.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(HexTextTest, TextOverSeveralLinesIsReadAsOneLine) {
  struct Case {
    const char* name;
    std::string typed;
    std::string joined;
  };
  // A single line is kept as it is, blanks included. With several lines, each line is trimmed at
  // the break, the lines are joined by one blank, and empty lines are dropped.
  const std::vector<Case> cases = {
      {"one line kept as it is", " 96 04 ", " 96 04 "},
      {"CR LF", "96 04\r\n80", "96 04 80"},
      {"blanks at the break", "96 04 \r\n 80", "96 04 80"},
      {"bare LF and empty lines", "96\n\n04\n", "96 04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinHexLines(c.typed), c.joined);
  }
  // Joining first yields 0x80 as the third byte, where parsing the raw text would read "\n8" as
  // 0x00.
  EXPECT_EQ(ParseHexText(JoinHexLines("96 04 \r\n 80")).bytes, (Bytes{0x96, 0x04, 0x80}));
}

TEST(HexTextTest, LimitIs1535Characters) {
  // 512 tokens with their separators, the last blank trimmed: 1535 characters.
  const std::string longest = Repeat("a5 ", 512);
  const HexTextResult ok = ParseHexText(longest);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.bytes, Bytes(512, 0xA5));

  // The extra "a" makes 1536 characters with no trailing blank to trim, so the limit is exceeded
  // whatever the tokens hold.
  const std::string tooLong = Repeat("a5 ", 511) + "a5a";
  ASSERT_EQ(tooLong.size(), 1536u);
  EXPECT_EQ(ParseHexText(tooLong).error, HexTextError::kTooLong);
  // Blanks around the text do not count.
  EXPECT_TRUE(ParseHexText("  " + longest + "  ").ok());
}

TEST(HexTextTest, CountsChineseCharactersAsTwo) {
  // 768 characters that take 1536 bytes in the 8-bit form.
  EXPECT_EQ(ParseHexText(Repeat("中", 768)).error, HexTextError::kTooLong);
  // "中" is D6 D0: not hexadecimal, no letter from G to Z, so it reads 0.
  const HexTextResult r = ParseHexText("中 96");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, (Bytes{0x00, 0x96}));
}

}  // namespace
}  // namespace trainradio
