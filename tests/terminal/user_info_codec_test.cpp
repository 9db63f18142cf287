#include "terminal/user_info_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "core/gbk.h"

namespace trainradio::user_info {
namespace {

TEST(UserInfoCodecTest, ShortFramesReadAsZeroBeyondTheirEnd) {
  const Bytes shortFrame = {0x96, 0x03, 0x80, 0x77};
  const KeySettings keys = DecodeKeys(shortFrame);
  EXPECT_EQ(keys.longPressMs, 0);
  EXPECT_EQ(keys.testIntervalMs, 0);
  EXPECT_FALSE(keys.keyBox[20]);
  const DispatchParameters d = DecodeDispatch(shortFrame);
  EXPECT_EQ(d.dispatchNumber, 0);
  EXPECT_EQ(d.type, RadioType::kHandheld);
  EXPECT_EQ(DecodeIdentity(shortFrame).ownerName, "");
  EXPECT_FALSE(DecodeAuthenticationFlag(shortFrame));
  EXPECT_EQ(DecodeVersionText(Bytes{}), "");
}

TEST(UserInfoCodecTest, VersionTextLengthComesFromTheLengthByte) {
  struct Case {
    const char* name;
    std::uint8_t lengthByte;
    std::string expected;
  };
  Bytes frame(400, 'v');
  frame[0] = 0x96;
  frame[2] = 0x80;
  frame[3] = 0x9A;
  const Case cases[] = {
      {"below 9: empty", 0x08, ""},
      {"9: only the check byte follows the head", 0x09, ""},
      {"10: one byte of text before the check byte", 0x0A, "v"},
      {"long: at most 99 bytes", 0xFF, std::string(99, 'v')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame[1] = c.lengthByte;
    EXPECT_EQ(DecodeVersionText(frame), c.expected);
  }
}

TEST(UserInfoCodecTest, IdentityPayloadCutsTextsToTheirFields) {
  const Bytes payload = WriteIdentityPayload(0x12345678, std::string(30, 'n'), std::string(70, 'i'));
  ASSERT_EQ(payload.size(), 87u);  // bytes 4..90
  EXPECT_EQ(payload[2], 0x34);     // low 24 bits, MSB first
  EXPECT_EQ(payload[3], 0x56);
  EXPECT_EQ(payload[4], 0x78);
  EXPECT_EQ(payload[9 - 4 + 18], 'n');
  EXPECT_EQ(payload[28 - 4], 'i');
  EXPECT_EQ(payload[86], 'i');
}

TEST(UserInfoCodecTest, LeadingNumbers) {
  struct Case {
    const char* text;
    std::uint32_t number;
    std::uint32_t low24;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {"257", 257, 257},
      {"12x3", 12, 12},
      {"16777217", 16777217, 1},
      // Saturated as a number, but exact in its low 24 bits (10^20 - 1 mod 2^24).
      {"99999999999999999999", 4294967295u, 1048575},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumber(c.text), c.number);
    EXPECT_EQ(LeadingNumberLow24(c.text), c.low24);
  }
}

}  // namespace
}  // namespace trainradio::user_info
