/*
 * Checks the frame helpers on hand-made frames: the whole length a four-byte header announces, how
 * many bytes follow that header, the expected check byte, verification, and building short frames.
 * In these cases a short frame (start 0x96) is its length byte plus 2 long, and its check is the
 * XOR of every byte before it. A long frame (0xEA or 0xEC) carries a two-byte little-endian L and
 * is L + 5 long. Its check is the low byte of the sum from byte 1 on.
 */
#include "core/frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace trainradio {
namespace {

// One hand-made frame and what each helper should say about it; wholeLength 0 marks bytes from
// which no header length can be read.
struct FrameCase {
  const char* name;
  Bytes bytes;
  std::size_t wholeLength;                   // from the first four bytes
  std::optional<std::size_t> bytesAfter;     // nullopt: header dropped
  std::optional<std::uint8_t> check;         // expected check over the whole frame
  std::optional<bool> verifies;              // nullopt: header only, nothing to verify
};

TEST(FrameTest, ExampleFrames) {
  // Worked checks: for 96 03 80 21 the XOR is 0x34, and for EA 02 00 21 34 56 the sum from byte 1
  // is 173 = 0xAD. With 0x55 as fourth byte a long frame has no check and is L + 4 long. L = 507
  // announces 512 bytes and BytesAfterHeader drops it, while 511 is kept.
  const FrameCase cases[] = {
      {"short without payload", {0x96, 0x03, 0x80, 0x21, 0x34}, 5, 1, 0x34, true},
      {"short with one byte", {0x96, 0x04, 0x80, 0x42, 0x07, 0x57}, 6, 2, 0x57, true},
      {"short wrong check", {0x96, 0x04, 0x80, 0x42, 0x07, 0x56}, 6, 2, 0x57, false},
      {"long EA", {0xEA, 0x02, 0x00, 0x21, 0x34, 0x56, 0xAD}, 7, 3, 0xAD, true},
      {"long EA wrong check", {0xEA, 0x02, 0x00, 0x21, 0x34, 0x56, 0xAC}, 7, 3, 0xAD, false},
      {"long sum above 255", {0xEA, 0x03, 0x00, 0x9A, 0xFF, 0xFF, 0xFF, 0x9A}, 8, 4, 0x9A, true},
      {"long without check", {0xEA, 0x02, 0x00, 0x55, 0x34, 0x56}, 6, 2, std::nullopt, true},
      {"long EC", {0xEC, 0x02, 0x00, 0x21, 0x34, 0x56, 0xAD}, 7, 3, 0xAD, true},
      {"long L=507 dropped", {0xEA, 0xFB, 0x01, 0x21}, 512, std::nullopt, std::nullopt,
       std::nullopt},
      {"long L=506 kept", {0xEA, 0xFA, 0x01, 0x21}, 511, 507, std::nullopt, std::nullopt},
      {"long L=506 without check", {0xEA, 0xFA, 0x01, 0x55}, 510, 506, std::nullopt,
       std::nullopt},
      {"short length 255", {0x96, 0xFF, 0x80, 0x21}, 257, 253, std::nullopt, std::nullopt},
      {"unknown start byte", {0x42, 0x03, 0x80, 0x21, 0x34}, 0, std::nullopt, std::nullopt, false},
      {"incomplete header", {0x96, 0x03, 0x80}, 0, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WholeFrameLength(c.bytes), c.wholeLength);
    EXPECT_EQ(BytesAfterHeader(c.bytes), c.bytesAfter);
    // Header-only cases stop here, since their few bytes hold no whole frame to check.
    if (!c.verifies) continue;
    const std::size_t n = c.bytes.size();
    // An unknown start byte announces no length, so only the check and the verification are
    // compared for it.
    if (c.wholeLength != 0) {
      EXPECT_EQ(c.wholeLength, n);
      EXPECT_EQ(frame::kHeaderLength + *c.bytesAfter, n);
    }
    EXPECT_EQ(ExpectedCheck(c.bytes, n), c.check);
    EXPECT_EQ(VerifyFrame(c.bytes, n), *c.verifies);
  }
}

TEST(FrameTest, BuildShortFrame) {
  EXPECT_EQ(ShortFrame::Build(0x42, Bytes{0x07}), (Bytes{0x96, 0x04, 0x80, 0x42, 0x07, 0x57}));
  EXPECT_EQ(ShortFrame::Build(0x21), (Bytes{0x96, 0x03, 0x80, 0x21, 0x34}));
}

TEST(FrameTest, BuildCutsPayloadToLargestFrame) {
  const Bytes payload(300, 0x5A);
  const Bytes built = ShortFrame::Build(0x33, payload);
  // The 300 bytes are cut to 252 so that the length byte reaches 3 + 252 = 255, giving 4 + 252 + 1
  // = 257 bytes.
  ASSERT_EQ(built.size(), 257u);
  EXPECT_EQ(built[frame::kOffsetLength], 0xFF);
  EXPECT_EQ(WholeFrameLength(built), built.size());
  EXPECT_TRUE(VerifyFrame(built, built.size()));
}

TEST(FrameTest, LargestLongFrameVerifies) {
  // L = 0x01FA = 506 payload bytes make the largest long frame that is kept: 4 + 506 + 1 = 511
  // bytes.
  Bytes bytes = {0xEA, 0xFA, 0x01, 0x21};
  for (std::size_t i = 0; i < 506; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  std::uint32_t sum = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i) sum += bytes[i];
  bytes.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  ASSERT_EQ(bytes.size(), 511u);
  EXPECT_TRUE(VerifyFrame(bytes, bytes.size()));
  // Flipping one bit of a payload byte changes the sum, so the stored check byte no longer
  // matches.
  bytes[100] ^= 0x01;
  EXPECT_FALSE(VerifyFrame(bytes, bytes.size()));
}

TEST(FrameTest, VerifyRefusesLengthsOutsideTheBytes) {
  const Bytes ok = {0x96, 0x03, 0x80, 0x21, 0x34};
  // A length past the end of the bytes, or one too short for any frame, makes verification fail;
  // an empty view fails as well.
  EXPECT_FALSE(VerifyFrame(ok, 6));
  EXPECT_FALSE(VerifyFrame(ok, 1));
  EXPECT_FALSE(VerifyFrame(ok, 0));
  EXPECT_EQ(ExpectedCheck(ok, 6), std::nullopt);
  EXPECT_FALSE(VerifyFrame(ByteView{}, 0));
}

}  // namespace
}  // namespace trainradio
