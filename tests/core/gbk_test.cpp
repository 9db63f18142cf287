/*
 * Checks conversion between UTF-8 and GBK bytes. Utf8ToGbk puts '?' where GBK has no bytes, and
 * Utf8ToGbkExact gives nullopt instead. GbkToUtf8 puts replacement characters where bytes are not
 * valid GBK and goes on decoding after them. The cases also cover byte counts and user-defined
 * areas carried as private-use characters. They also cover the first character an exact encoding
 * stops at, the length of the first GBK character, and calls from several threads at once.
 */
#include "core/gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace trainradio {
namespace {

// The three UTF-8 bytes that the cases expect GbkToUtf8 to put in place of bytes that are not
// valid GBK.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(GbkTest, ChineseRoundTrip) {
  struct Case {
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"", ""},
      {"TelSet", "TelSet"},
      {"发射频率01", "\xB7\xA2\xC9\xE4\xC6\xB5\xC2\xCA" "01"},
      {"张三", "\xD5\xC5\xC8\xFD"},
      {"癩癧", "\xB0\x5D\xB0\x5B"},  // trail bytes that look like ']' and '['
      {"€", "\x80"},
      {"·—", "\xA1\xA4\xA1\xAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    // GbkLength counts the GBK bytes without building them, so it must match the size of the
    // converted text.
    EXPECT_EQ(GbkLength(c.utf8), c.gbk.size());
    EXPECT_TRUE(IsValidGbk(c.gbk));
    // Where every character has GBK bytes, the exact conversion gives the same bytes as the lossy
    // one.
    EXPECT_EQ(Utf8ToGbkExact(c.utf8), c.gbk);
  }
}

TEST(GbkTest, ByteLengths) {
  EXPECT_EQ(GbkLength("中"), 2u);
  EXPECT_EQ(GbkLength("机主姓名abc"), 11u);
  EXPECT_EQ(GbkLength("a😀b"), 3u);  // the '?' counts one byte
}

TEST(GbkTest, UnconvertibleTextBecomesQuestionMark) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  // Valid UTF-8 the encoding lacks gives one '?' per character, but broken UTF-8 gives one per
  // byte: a cut three-byte sequence yields two and an encoded surrogate three.
  const Case cases[] = {
      {"emoji", "a😀b", "a?b"},
      {"two emoji", "😀😀", "??"},
      {"invalid byte", "a\xFF" "b", "a?b"},
      {"cut sequence at end", "a\xE4\xB8", "a??"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"mixed", "中😀文", "\xD6\xD0?\xCE\xC4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    // A single substitution anywhere makes the exact conversion give nothing at all.
    EXPECT_EQ(Utf8ToGbkExact(c.utf8), std::nullopt);
  }
}

TEST(GbkTest, InvalidBytesBecomeReplacementAndDecodingGoesOn) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  };
  // A lead byte whose next byte cannot complete a character yields one replacement, and that next
  // byte is decoded afresh, so ASCII and line ends after it survive. An unassigned pair yields one
  // replacement per byte.
  const Case cases[] = {
      {"0xFF", "a\xFF" "b", "a" + kFffd + "b"},
      {"lone lead at end", "ab\xA1", "ab" + kFffd},
      {"lead before ASCII", "\x81" "0x", kFffd + "0x"},
      {"unassigned pair", "\xA2\xE3\xD6\xD0", kFffd + kFffd + "中"},
      // Taken byte by byte, AB B0 would decode as a character and eat the lead of 啊.
      {"unassigned pair before a character", "\xA2\xAB\xB0\xA1", kFffd + kFffd + "啊"},
      {"lead before newline", "\xD6\r\n", kFffd + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    EXPECT_FALSE(IsValidGbk(c.gbk));
  }
}

// Characters of the user-defined areas keep their bytes through a read and a
// save, as private-use characters in between, where Windows puts them.
TEST(GbkTest, UserDefinedAreasRoundTripThroughPrivateUse) {
  struct Case {
    const char* gbk;
    const char* utf8;
  };
  const Case cases[] = {
      {"\xAA\xA1", "\uE000"}, {"\xAF\xFE", "\uE233"}, {"\xF8\xA1", "\uE234"}, {"\xFE\xFE", "\uE4C5"},
      {"\xA1\x40", "\uE4C6"}, {"\xA1\x7E", "\uE504"}, {"\xA1\x80", "\uE505"}, {"\xA1\xA0", "\uE525"},
      {"\xA2\x40", "\uE526"}, {"\xA7\xA0", "\uE765"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Framing each pair between a two-byte character and an ASCII letter shows that it takes
    // exactly two bytes, no more and no less.
    const std::string gbk = std::string("\xD5\xC5") + c.gbk + "a";  // 张, the character, a
    const std::string utf8 = std::string("张") + c.utf8 + "a";
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_TRUE(IsValidGbk(gbk));
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
    EXPECT_EQ(Utf8ToGbkExact(utf8), gbk);
  }
  // Private use beyond the areas has no bytes.
  EXPECT_EQ(Utf8ToGbkExact("\uE766"), std::nullopt);
  EXPECT_EQ(Utf8ToGbk("\uE766"), "?");
}

TEST(GbkTest, FirstCharWithoutGbkNamesWhereAnExactEncodingStops) {
  EXPECT_EQ(FirstCharWithoutGbk("李四a"), std::nullopt);
  EXPECT_EQ(FirstCharWithoutGbk("张\uE000"), std::nullopt);  // a user-defined character has bytes
  EXPECT_EQ(FirstCharWithoutGbk("李😀a😀"), "😀");
  // For invalid UTF-8 the offending byte itself is named.
  EXPECT_EQ(FirstCharWithoutGbk("a\xFF" "b"), "\xFF");
}

// GbkCharLength measures only the first character. It is 2 for a lead byte followed by a byte that
// can trail it, and 0 for empty input. It is 1 for ASCII, a lone lead, a lead before 0x7F, or a
// byte such as 0x80 that stands alone.
TEST(GbkTest, CharLength) {
  EXPECT_EQ(GbkCharLength(""), 0u);
  EXPECT_EQ(GbkCharLength("a"), 1u);
  EXPECT_EQ(GbkCharLength("\xD6\xD0"), 2u);
  EXPECT_EQ(GbkCharLength("\xB0\x5D"), 2u);
  EXPECT_EQ(GbkCharLength("\xD6"), 1u);
  EXPECT_EQ(GbkCharLength("\xD6\x7F"), 1u);
  EXPECT_EQ(GbkCharLength("\x80\x80"), 1u);
}

TEST(GbkTest, ConcurrentConversionsAgree) {
  const std::string utf8 = "发射频率01=4505250 机主姓名😀";
  const std::string gbk = Utf8ToGbk(utf8);
  const std::string back = GbkToUtf8(gbk + "\xFF");
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  // Each thread counts its mismatches in its own slot of failures, so no two threads write the
  // same element.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (Utf8ToGbk(utf8) != gbk || GbkToUtf8(gbk + "\xFF") != back) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  // The emoji came out as '?' in the first conversion, and the trailing 0xFF as one replacement
  // character.
  EXPECT_EQ(back, "发射频率01=4505250 机主姓名?" + kFffd);
}

}  // namespace
}  // namespace trainradio
