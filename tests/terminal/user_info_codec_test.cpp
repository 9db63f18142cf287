/*
 * Checks the user-info codec in both directions. Each request case builds a frame from a command
 * code and a payload builder, and must match the expected hex byte for byte; an empty expected
 * frame means the builder refuses the input. The plain tests pin down several decoding rules: the
 * field offsets, the text limits, the bit positions of the boxes and flags, the fallback for
 * unknown radio types, zero reads past a short frame's end, and how leading digits are parsed.
 */
#include "terminal/user_info_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "core/gbk.h"
#include "terminal/hex_frames.h"

namespace trainradio::user_info {
namespace {

using testing::Hex;
using testing::HexText;
using testing::RequestCase;


// Builds an identity from UTF-8 texts converted to GBK, because the field limits are counted in
// GBK bytes.
Identity Gbk(std::uint32_t code, const std::string& name, const std::string& info) {
  return Identity{code, Utf8ToGbk(name), Utf8ToGbk(info)};
}

// Sets every key box and test box along with the three timings; when written out, each of the 21
// box bytes becomes C0, with bits 7 and 6 set.
KeySettings AllBoxes() {
  KeySettings keys{1000, 500, 6000, {}, {}};
  keys.keyBox.fill(true);
  keys.testBox.fill(true);
  return keys;
}

// A stored 0x23 frame whose flags byte (frame byte 8) is 4F, so bit 7, the authentication bit, is
// clear.
const Bytes kStoredCommon = Hex("96 0F 80 23 00 01 3C 00 4F 22 44 CC 03 00 22 00 C3");

class UserRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(UserRequestTest, IsByteExactOrRefused) { EXPECT_EQ(testing::BuiltFrame(GetParam()), GetParam().frame); }

// Channels are sent as the channel minus one: 1 becomes 00, 16 becomes 0F and 128 becomes 7F,
// while 0 and 257 are refused. Identity codes take three big-endian bytes, so 257 is 00 01 01, and
// a code above FFFFFF is refused. Key timings are big-endian pairs, so 1000 is 03 E8. The common
// write keeps the stored block, changes the code from 23 to 20, and sets or clears bit 7 of the
// flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRequestTest,
    ::testing::Values(
        RequestCase{"ReadIdentity", kReadIdentity, [] { return Bytes{}; }, "96 03 80 52 47"},
        RequestCase{"ReadKeys", kReadKeys, [] { return ReadKeysPayload(); }, "96 05 80 76 00 01 64"},
        RequestCase{"ReadDispatchChannel1", kReadDispatch, [] { return ReadDispatchPayload(1); },
                    "96 06 80 72 00 01 00 63"},
        RequestCase{"ReadDispatchChannel16", kReadDispatch, [] { return ReadDispatchPayload(16); },
                    "96 06 80 72 00 01 0F 6C"},
        RequestCase{"ReadDispatchChannel0Refused", kReadDispatch, [] { return ReadDispatchPayload(0); }, ""},
        RequestCase{"ReadDispatchChannel257Refused", kReadDispatch, [] { return ReadDispatchPayload(257); }, ""},
        RequestCase{"WriteDispatchHandheldChannel1", kWriteDispatch,
                    [] { return WriteDispatchPayload({1, 1, RadioType::kHandheld, 1}); },
                    "96 09 80 70 00 01 01 01 00 00 6E"},
        RequestCase{"WriteDispatchSectionChiefChannel128", kWriteDispatch,
                    [] { return WriteDispatchPayload({255, 15, RadioType::kSectionChief, 128}); },
                    "96 09 80 70 00 01 FF 0F 02 7F E3"},
        RequestCase{"WriteDispatchChannel0Refused", kWriteDispatch,
                    [] { return WriteDispatchPayload({1, 1, RadioType::kHandheld, 0}); }, ""},
        RequestCase{"WriteKeysNoBox", kWriteKeys, [] { return WriteKeysPayload({1000, 500, 6000, {}, {}}); },
                    HexText(Hex("96 20 80 74 00 01 03 E8 01 F4 17 70 00*21 3A"))},
        RequestCase{"WriteKeysAllBoxes", kWriteKeys, [] { return WriteKeysPayload(AllBoxes()); },
                    HexText(Hex("96 20 80 74 00 01 03 E8 01 F4 17 70 C0*21 FA"))},
        RequestCase{"WriteIdentity257", kWriteIdentity, [] { return WriteIdentityPayload(Gbk(257, "", "")); },
                    HexText(Hex("96 5A 80 50 00 00 00 01 01 00*82 1C"))},
        RequestCase{"WriteIdentityOwnerAbc", kWriteIdentity,
                    [] { return WriteIdentityPayload(Gbk(257, "abc", "")); },
                    HexText(Hex("96 5A 80 50 00 00 00 01 01 61 62 63 00*79 7C"))},
        RequestCase{"WriteIdentityLargestCode", kWriteIdentity,
                    [] { return WriteIdentityPayload(Gbk(0xFFFFFF, "", "")); },
                    HexText(Hex("96 5A 80 50 00 00 FF FF FF 00*82 E3"))},
        RequestCase{"WriteIdentityCodeBeyond24BitsRefused", kWriteIdentity,
                    [] { return WriteIdentityPayload(Gbk(0x1000000, "", "")); }, ""},
        RequestCase{"WriteIdentityNameOf20BytesRefused", kWriteIdentity,
                    [] { return WriteIdentityPayload(Gbk(257, "一二三四五六七八九十", "")); }, ""},
        RequestCase{"WriteIdentityInfoOf64BytesRefused", kWriteIdentity,
                    [] { return WriteIdentityPayload(Gbk(257, "", std::string(62, 'i') + "中")); }, ""},
        RequestCase{"WriteCommonAuthenticationChecked", 0x20,
                    [] { return WriteCommonPayload(kStoredCommon, true); },
                    "96 0F 80 20 00 01 3C 00 CF 22 44 CC 03 00 22 00 40"},
        RequestCase{"WriteCommonAuthenticationUnchecked", 0x20,
                    [] { return WriteCommonPayload(kStoredCommon, false); },
                    "96 0F 80 20 00 01 3C 00 4F 22 44 CC 03 00 22 00 C0"}),
    testing::CaseName);

// The payload spans frame bytes 4 to 90. The name field takes bytes 9 to 27 (19 bytes) and the
// information field takes the 63 bytes from 28 to the end. A 19-byte name (nine two-byte
// characters plus one ASCII) and 63 bytes of information fill them exactly with no terminator; one
// byte more is refused by the cases above.
TEST(UserInfoCodecTest, TextsMayFillTheirFieldsWithoutATerminator) {
  const std::string name = Utf8ToGbk("一二三四五六七八九a");  // 19 bytes
  const std::optional<Bytes> payload = WriteIdentityPayload({257, name, std::string(63, 'i')});
  ASSERT_TRUE(payload.has_value());
  ASSERT_EQ(payload->size(), 87u);  // bytes 4..90
  EXPECT_EQ(std::string(payload->begin() + (9 - 4), payload->begin() + (28 - 4)), name);
  EXPECT_EQ(payload->back(), 'i');
}

// Each case copies a name field into the frame from byte 9. Decoding stops at the first zero byte
// or at the field's 19-byte end. The information starts at byte 28 whatever the name holds, and
// the code comes from bytes 6 to 8.
TEST(UserInfoCodecTest, IdentityResponseCarriesCodeAndTexts) {
  struct Case {
    const char* name;
    Bytes nameField;
    std::string expected;
  };
  const Case cases[] = {
      {"19 non-zero bytes", Bytes(19, 'Z'), std::string(19, 'Z')},
      {"leading zero", Hex("00 5A*18"), ""},
      {"zero in the middle", Hex("61 62 00 63"), "ab"},
      {"Chinese", Hex("D5 C5 C8 FD"), "张三"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes frame = Hex("96 5A 80 53 00 00 12 34 56 00*82 00");
    std::copy(c.nameField.begin(), c.nameField.end(), frame.begin() + 9);
    frame[28] = 'I';  // the byte after the name field belongs to the information
    const Identity identity = DecodeIdentity(frame);
    EXPECT_EQ(identity.code, 0x123456u);
    EXPECT_EQ(identity.ownerName, c.expected);
    EXPECT_EQ(identity.ownerInfo, "I");
  }
}

// The type byte is frame byte 8. Codes 00 to 03 map to the four types, and any other value (here
// 05 and FF) falls back to handheld. The channel byte 04 reads as channel 5, the sent value plus
// one.
TEST(UserInfoCodecTest, DispatchResponseTypes) {
  const std::pair<std::uint8_t, RadioType> cases[] = {
      {0x00, RadioType::kHandheld},     {0x01, RadioType::kLocomotive}, {0x02, RadioType::kSectionChief},
      {0x03, RadioType::kConventional}, {0x05, RadioType::kHandheld},   {0xFF, RadioType::kHandheld},
  };
  for (const auto& [code, type] : cases) {
    SCOPED_TRACE(code);
    const DispatchParameters d = DecodeDispatch(Bytes{0x96, 0x09, 0x80, 0x73, 0x00, 0x01, 0x02, 0x03, code, 0x04});
    EXPECT_EQ(d.dispatchNumber, 2);
    EXPECT_EQ(d.staffNumber, 3);
    EXPECT_EQ(d.type, type);
    EXPECT_EQ(d.channel, 5);
  }
}

// Each box byte gives its key box from bit 7 and its test box from bit 6: 40 gives test only, 3F
// neither, FF both and 80 key only. Writing back therefore turns 3F into 00 and FF into C0.
TEST(UserInfoCodecTest, KeyBytesGiveTheirTwoBoxes) {
  Bytes frame = Hex("96 20 80 77 00 01 0B B8 02 58 27 10 00*21 00");
  frame[12] = 0x40;
  frame[13] = 0x3F;
  frame[14] = 0xFF;
  frame[15] = 0x80;
  const KeySettings keys = DecodeKeys(frame);
  EXPECT_EQ(keys.longPressMs, 3000);
  EXPECT_EQ(keys.combinationMs, 600);
  EXPECT_EQ(keys.testIntervalMs, 10000);
  const bool keyBox[] = {false, false, true, true};
  const bool testBox[] = {true, false, true, false};
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(keys.keyBox[k], k < 4 && keyBox[k]);
    EXPECT_EQ(keys.testBox[k], k < 4 && testBox[k]);
  }
  // Written back, the bits the boxes do not show are 0.
  EXPECT_EQ(WriteKeysPayload(keys), Hex("00 01 0B B8 02 58 27 10 40 00 C0 80 00*17"));
}

TEST(UserInfoCodecTest, AuthenticationIsBitSevenOfTheFlags) {
  EXPECT_TRUE(DecodeAuthenticationFlag(Hex("96 0F 80 23 00 01 3C 00 CF 22 44 CC 03 00 22 00 43")));
  EXPECT_FALSE(DecodeAuthenticationFlag(kStoredCommon));
  EXPECT_TRUE(DecodeAuthenticationFlag(Hex("96 0F 80 23 00 01 3C 00 80")));
}

// A four-byte frame holds no fields, so each decoder reads the missing bytes as zero. That gives
// zero times, cleared boxes, the handheld type, an empty name, code 0 and authentication off.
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
  EXPECT_EQ(DecodeIdentity(shortFrame).code, 0u);
  EXPECT_FALSE(DecodeAuthenticationFlag(shortFrame));
}

// Reads the digits before the first non-digit, giving 0 when there are none. Values past the
// 32-bit range saturate at 4294967295, while 16777217, though above the 24-bit code limit, passes
// through unchanged.
TEST(UserInfoCodecTest, LeadingNumbers) {
  struct Case {
    const char* text;
    std::uint32_t number;
  };
  const Case cases[] = {
      {"", 0}, {"abc", 0}, {"257", 257}, {"12x3", 12}, {"16777217", 16777217},
      {"99999999999999999999", 4294967295u},  // saturated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumber(c.text), c.number);
  }
}

}  // namespace
}  // namespace trainradio::user_info
