/*
 * Tests big-endian field access on byte buffers. Reads past the end count as zero bytes instead of
 * failing. A write that does not fit returns false and leaves every byte as it was, and SetField
 * zero-pads the rest of its field. RequestPayload takes offsets in frame terms.
 */
#include "core/byte_fields.h"

#include <gtest/gtest.h>

namespace trainradio {
namespace {

const Bytes kFrame{0x96, 0x08, 0x80, 0x9A, 0x00, 0x01, 0x0C, 0x5C, 0x11, 0x41};

TEST(ByteFieldsTest, ReadsBigEndianFieldsAtTheirOffsets) {
  EXPECT_EQ(GetU8(kFrame, 3), 0x9A);
  // Bytes 6 and 7 are 0x0C and 0x5C, giving 0x0C5C; GetU24Be adds byte 8, 0x11.
  EXPECT_EQ(GetU16Be(kFrame, 6), 0x0C5C);
  EXPECT_EQ(GetU24Be(kFrame, 6), 0x0C5C11u);
}

TEST(ByteFieldsTest, FieldsPastTheEndReadAsZeroBytes) {
  EXPECT_EQ(GetU8(kFrame, 10), 0);
  // An offset of SIZE_MAX reads as zero, so the offset check cannot wrap around.
  EXPECT_EQ(GetU8(kFrame, SIZE_MAX), 0);
  // Offset 9 holds 0x41 and offset 10 is past the end, so the result is 0x4100.
  EXPECT_EQ(GetU16Be(kFrame, 9), 0x4100);  // half inside
  EXPECT_EQ(GetU24Be(kFrame, 8), 0x114100u);
  EXPECT_EQ(GetU24Be(ByteView{}, 0), 0u);
}

TEST(ByteFieldsTest, ZeroEndedTextStopsAtZeroFieldEndOrFrameEnd) {
  const Bytes f{'a', 'b', 0, 'c', 'd', 'e'};
  EXPECT_EQ(GetZeroEnded(f, 0, 5), "ab");
  // The field length of 2 stops at "cd" before the frame end; with length 19 the frame end stops
  // it at "cde".
  EXPECT_EQ(GetZeroEnded(f, 3, 2), "cd");
  EXPECT_EQ(GetZeroEnded(f, 3, 19), "cde");
  EXPECT_EQ(GetZeroEnded(f, 6, 4), "");
  EXPECT_EQ(GetZeroEnded(f, 100, 4), "");
}

TEST(ByteFieldsTest, WritesLandAtTheirOffsetsMostSignificantFirst) {
  Bytes f(10, 0);
  EXPECT_TRUE(SetU8(f, 0, 0x96));
  EXPECT_TRUE(SetU16Be(f, 1, 0x03E8));
  EXPECT_TRUE(SetU24Be(f, 3, 0x011994));
  EXPECT_EQ(f, (Bytes{0x96, 0x03, 0xE8, 0x01, 0x19, 0x94, 0, 0, 0, 0}));
}

TEST(ByteFieldsTest, AWriteThatDoesNotFitChangesNothing) {
  Bytes f(4, 0xAA);
  EXPECT_FALSE(SetU8(f, 4, 1));
  EXPECT_FALSE(SetU16Be(f, 3, 0x0102));
  EXPECT_FALSE(SetU24Be(f, 2, 0x010203));
  // 0x1000000 needs 25 bits, one more than three bytes hold.
  EXPECT_FALSE(SetU24Be(f, 0, 0x1000000));  // value wider than the field
  // Adding the field width to this offset would wrap around, and that must still count as not
  // fitting.
  EXPECT_FALSE(SetU24Be(f, SIZE_MAX - 1, 1));
  EXPECT_FALSE(SetField(f, 1, 2, Bytes{1, 2, 3}));  // text longer than the field
  EXPECT_EQ(f, Bytes(4, 0xAA));
}

TEST(ByteFieldsTest, FieldIsZeroFilledBehindItsBytes) {
  Bytes f(6, 0xAA);
  EXPECT_TRUE(SetField(f, 1, 4, Bytes{'a', 'b'}));
  EXPECT_EQ(f, (Bytes{0xAA, 'a', 'b', 0, 0, 0xAA}));
}

TEST(ByteFieldsTest, RequestPayloadIsAddressedByFrameOffsets) {
  // Ten frame bytes with payload starting at 4 make six payload bytes.
  RequestPayload p(10);  // payload bytes 4..9
  EXPECT_TRUE(p.U8(4, 0x00));
  EXPECT_TRUE(p.U8(5, 0x01));
  // Frame offsets 7 to 9 are payload bytes 3 to 5. Frame byte 6 was never written and stays zero
  // in the result.
  EXPECT_TRUE(p.U24(7, 0x0C5C11));
  EXPECT_FALSE(p.U8(10, 0xFF));  // the check byte's place is not the payload's
  EXPECT_EQ(p.Take(), (Bytes{0x00, 0x01, 0x00, 0x0C, 0x5C, 0x11}));
}

}  // namespace
}  // namespace trainradio
