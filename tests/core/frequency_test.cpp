/*
 * Checks the mapping between frequency text and the three-byte wire code. Text to code takes the
 * leading decimal digits, multiplies by 10, divides by 625 dropping the remainder and keeps the
 * low 24 bits. Code to text multiplies by 625, divides by 10 and keeps at most the first seven
 * characters. Wire bytes run most significant first.
 */
#include "core/frequency.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace trainradio {
namespace {

TEST(FrequencyTest, TextToWire) {
  struct Case {
    std::string text;
    std::uint32_t code;
  };
  // Trailing letters are ignored and leading ones give 0, because only the digits at the start of
  // the text count.
  const Case cases[] = {
      {"4505250", 0x011994},     // 4505250 * 10 / 625 = 72084
      {"4400000", 0x011300},
      {"0", 0},
      {"", 0},
      {"4505200", 72083},        // remainder dropped
      {"45a", 0},                // 450 / 625
      {"4505250abc", 0x011994},
      {"abc4505250", 0},
      {"1048576000", 0},         // 16777216 = 1 << 24: low 24 bits only
      {"1048576625", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FrequencyCode(c.text), c.code);
  }
}

TEST(FrequencyTest, WireToText) {
  struct Case {
    std::array<std::uint8_t, 3> wire;
    std::string text;
  };
  const Case cases[] = {
      {{0x01, 0x19, 0x94}, "4505250"},
      {{0x01, 0x13, 0x00}, "4400000"},
      {{0x00, 0x00, 0x00}, "0"},
      {{0x00, 0x00, 0x01}, "62"},        // 625 / 10
      {{0x02, 0x71, 0x00}, "1000000"},   // 160000 * 625 / 10 = 10000000, cut to 7
      {{0xFF, 0xFF, 0xFF}, "1048575"},   // 1048575937 needs more than 32 bits on the way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each wire value goes to a code and back unchanged, while its text passes through the cut to
    // seven characters.
    const std::uint32_t code = GetFrequencyCode(c.wire.data());
    EXPECT_EQ(FrequencyText(code), c.text);
    std::array<std::uint8_t, 3> back{};
    PutFrequencyCode(code, back.data());
    EXPECT_EQ(back, c.wire);
  }
}

TEST(FrequencyTest, PutKeepsLow24Bits) {
  std::array<std::uint8_t, 3> out{};
  // Only the low three bytes are written, most significant first, so the 0x12 is dropped.
  PutFrequencyCode(0x12345678, out.data());
  EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x34, 0x56, 0x78}));
}

TEST(FrequencyTest, LeadingNumber) {
  EXPECT_EQ(LeadingNumber(""), 0u);
  EXPECT_EQ(LeadingNumber("45a"), 45u);
  EXPECT_EQ(LeadingNumber("007"), 7u);
  // Parsing starts at the very first byte, so a leading blank already yields 0.
  EXPECT_EQ(LeadingNumber(" 7"), 0u);
  EXPECT_EQ(LeadingNumber("12345678901234567"), 12345678901234567u);
  // Absurd digit runs saturate instead of wrapping around.
  const std::string thirty(30, '9');
  const std::string forty(40, '9');
  // The saturated value lies between max/100 and max/10, a bound that keeps a multiplication by 10
  // inside 64 bits.
  EXPECT_GE(LeadingNumber(thirty), std::numeric_limits<std::uint64_t>::max() / 100);
  EXPECT_EQ(LeadingNumber(thirty), LeadingNumber(forty));
  EXPECT_LE(LeadingNumber(forty), std::numeric_limits<std::uint64_t>::max() / 10);
  EXPECT_LT(FrequencyCode(forty), 1u << 24);
}

// A text is on step when its value is a multiple of 125, as 4505375 = 4505250 + 125 shows. Empty
// text and trailing letters count by their leading digits. A minus sign puts the text off step
// unless the value is zero.
TEST(FrequencyTest, StepCheck) {
  struct Case {
    std::string text;
    bool onStep;
  };
  const Case cases[] = {
      {"4505250", true},  {"4505300", false},  // 50 above
      {"4505200", false}, {"4505375", true},   // 125 above
      {"125", true},      {"62", false},       {"0", true},
      {"", true},         {"4505250x", true},  {"-125", false},
      {"-0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FrequencyOnStep(c.text), c.onStep);
  }
}

TEST(FrequencyTest, RoundTripOfRasterTexts) {
  // Any multiple of 125 converts exactly: 4000125 * 10 / 625 = 64002, and 64002 * 625 / 10 =
  // 4000125. Every text here has seven digits, so the cut to seven never shortens it.
  for (std::uint64_t hundredHz = 4000000; hundredHz <= 4100000; hundredHz += 125) {
    const std::string text = std::to_string(hundredHz);
    ASSERT_EQ(FrequencyText(FrequencyCode(text)), text);
  }
}

}  // namespace
}  // namespace trainradio
