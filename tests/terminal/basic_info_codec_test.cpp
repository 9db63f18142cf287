/*
 * Checks the basic-info codec byte for byte against hex frames. Request cases pair a command code
 * and a payload builder with the frame text that testing::BuiltFrame must produce. Response tests
 * go the other way: they wrap a hex block into a frame, decode it, and compare with
 * default-constructed parameters plus the changes each case applies. The round-trip, over-range
 * and short-frame tests then cover what the example frames leave out. A star form such as "00*48"
 * writes a run of equal bytes; the all-digital case spells one such run out in full.
 */
#include "terminal/basic_info_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "terminal/hex_frames.h"

namespace trainradio::basic_info {
namespace {

using testing::Hex;
using testing::HexText;
using testing::RequestCase;

// The radio's example frames, and a few that show a field the examples leave alone.

CommonParameters EveryFieldChanged() {
  // Moves the times, power, single-frequency flag, two tone flags and list codes off the values in
  // the start frame. A field encoded into or decoded from the wrong byte then shows up both in
  // WriteCommonEveryField and in the round trip below.
  CommonParameters p;
  p.pttLimitSeconds = 44;
  p.sleepDelaySeconds = 7;
  p.voiceCompanding = false;
  p.toneOnPowerOn = false;
  p.singleFrequency = true;
  p.power = TransmitPower::kHigh;
  // List codes go onto the wire unchanged: 0x77, 0xC3, 0x07, 0x01 and 0x44 appear in that order in
  // the WriteCommonEveryField frame.
  p.serialRate = 0x77;
  p.parity = 0xC3;
  p.dataBits = 0x07;
  p.stopBits = 0x01;
  p.airSpeed = 0x44;
  return p;
}

// Only the first and last rows are filled. The frame shows 01 19 94 01 13 00, then 84 zero bytes
// (14 rows of 6), then 00 00 02 00 00 04. So each row is three transmit bytes and then three
// receive bytes, high byte first.
ChannelFrequencies RowOneAndSixteen() {
  ChannelFrequencies f;
  f.transmit[0] = 0x011994;  // 4505250
  f.receive[0] = 0x011300;   // 4400000
  f.transmit[15] = 2;
  f.receive[15] = 4;
  return f;
}

class BasicRequestTest : public ::testing::TestWithParam<RequestCase> {};

// In every case here the second byte is the frame's length less two, so a payload of the wrong
// size fails too. For example, 0x05 for the seven-byte ReadVersion frame and 0x65 for the 103-byte
// frequency frames.
TEST_P(BasicRequestTest, IsByteExact) { EXPECT_EQ(testing::BuiltFrame(GetParam()), GetParam().frame); }

// The manual-power cases show the wire byte is 255 minus the position: 0 goes out as FF, 255 as
// 00, and 128 as 7F.
INSTANTIATE_TEST_SUITE_P(
    Cases, BasicRequestTest,
    ::testing::Values(
        RequestCase{"ReadVersion", kReadVersion, ReadVersionPayload, "96 05 80 99 00 01 8B"},
        RequestCase{"ReadCommon", kReadCommon, [] { return Bytes{}; }, "96 03 80 22 37"},
        RequestCase{"ReadFrequenciesGroup1", kReadFrequencies, [] { return ReadGroupPayload(1); },
                    "96 05 80 16 00 01 04"},
        RequestCase{"ReadFrequenciesGroup2", kReadFrequencies, [] { return ReadGroupPayload(2); },
                    "96 05 80 16 00 02 07"},
        RequestCase{"ReadFrequenciesGroup8", kReadFrequencies, [] { return ReadGroupPayload(8); },
                    "96 05 80 16 00 08 0D"},
        RequestCase{"ReadFunctionsGroup1", kReadFunctions, [] { return ReadGroupPayload(1); },
                    "96 05 80 1E 00 01 0C"},
        RequestCase{"ReadManualPower", kReadManualPower, ReadManualPowerPayload, "96 05 80 7A 00 00 69"},
        RequestCase{"WriteManualPowerLow", kWriteManualPower, [] { return WriteManualPowerPayload(0); },
                    "96 06 80 78 00 00 FF 97"},
        RequestCase{"WriteManualPowerHigh", kWriteManualPower, [] { return WriteManualPowerPayload(255); },
                    "96 06 80 78 00 00 00 68"},
        RequestCase{"WriteManualPowerMiddle", kWriteManualPower, [] { return WriteManualPowerPayload(128); },
                    "96 06 80 78 00 00 7F 17"},
        RequestCase{"WriteCommonStartValues", kWriteCommon, [] { return WriteCommonPayload({}); },
                    "96 0F 80 20 00 01 3C 00 4F 22 44 CC 03 00 22 00 C0"},
        RequestCase{"WriteCommonWithAuthentication", kWriteCommon,
                    [] {
                      // Authentication alone turns frame byte 8 from 4F into CF (bit seven), and
                      // the check byte changes by the same bit, from C0 to 40.
                      CommonParameters p;
                      p.authentication = true;
                      return WriteCommonPayload(p);
                    },
                    "96 0F 80 20 00 01 3C 00 CF 22 44 CC 03 00 22 00 40"},
        RequestCase{"WriteCommonEveryField", kWriteCommon, [] { return WriteCommonPayload(EveryFieldChanged()); },
                    "96 0F 80 20 00 01 2C 07 66 11 77 C3 07 01 44 00 92"},
        RequestCase{"WriteFunctionsAllDigital", kWriteFunctions,
                    [] {
                      // Each row takes three bytes with 0x80 in the first, so 16 digital rows give
                      // the 48 bytes after the group bytes 00 01.
                      ChannelFunctions f;
                      f.digital.fill(true);
                      return WriteFunctionsPayload(f);
                    },
                    [] {
                      std::string frame = "96 35 80 1C 00 01 ";
                      for (int r = 0; r < 16; ++r) frame += "80 00 00 ";
                      return frame + "3E";
                    }()},
        RequestCase{"WriteFunctionsNoneDigital", kWriteFunctions, [] { return WriteFunctionsPayload({}); },
                    HexText(Hex("96 35 80 1C 00 01 00*48 3E"))},
        RequestCase{"WriteFunctionsGroup2FirstAndLastRow", kWriteFunctions,
                    [] {
                      // Group 2 shows in bytes 00 02. Row 0 gives 80 and its two zero bytes, then
                      // 14 empty rows follow, making 44 zeros in all, and row 15 gives 80 00 00.
                      ChannelFunctions f;
                      f.group = 2;
                      f.digital[0] = f.digital[15] = true;
                      return WriteFunctionsPayload(f);
                    },
                    HexText(Hex("96 35 80 1C 00 02 80 00*44 80 00 00 3D"))},
        RequestCase{"WriteFrequenciesRowOneAndSixteen", kWriteFrequencies,
                    [] { return WriteFrequenciesPayload(RowOneAndSixteen()).value(); },
                    HexText(Hex("96 65 80 14 00 01 01 19 94 01 13 00 00*84 00 00 02 00 00 04 FE"))},
        RequestCase{"WriteFrequenciesExampleRowOne", kWriteFrequencies,
                    [] {
                      ChannelFrequencies f;
                      f.transmit[0] = 0x011994;
                      f.receive[0] = 0x011300;
                      return WriteFrequenciesPayload(f).value();
                    },
                    HexText(Hex("96 65 80 14 00 01 01 19 94 01 13 00 00*90 F8"))},
        RequestCase{"WriteFrequenciesUnprogrammed", kWriteFrequencies,
                    [] {
                      // Unprogrammed codes fill all 96 row bytes with FF. The group byte still
                      // carries 03.
                      ChannelFrequencies f;
                      f.group = 3;
                      f.transmit.fill(kUnprogrammed);
                      f.receive.fill(kUnprogrammed);
                      return WriteFrequenciesPayload(f).value();
                    },
                    HexText(Hex("96 65 80 14 00 03 FF*96 64"))}),
    testing::CaseName);

// A code needing a 25th bit cannot fit the three bytes a code gets. The payload is nullopt rather
// than the low 24 bits.
TEST(BasicCodecTest, AFrequencyCodeBeyond24BitsIsRefusedNotCut) {
  ChannelFrequencies f;
  f.receive[7] = 0x1000000;
  EXPECT_EQ(WriteFrequenciesPayload(f), std::nullopt);
}

struct CommonCase {
  const char* name;
  // The test adds the header in front of this block and computes the check byte itself.
  std::string block;  // bytes 4 to 15 of a 0x23
  std::function<void(CommonParameters&)> expected;  // changes from the start values
};

void PrintTo(const CommonCase& c, std::ostream* os) { *os << c.name << ": " << c.block; }

class CommonResponseTest : public ::testing::TestWithParam<CommonCase> {};

TEST_P(CommonResponseTest, Decodes) {
  const CommonCase& c = GetParam();
  Bytes frame = Hex("96 0F 80 23 " + c.block);
  // The check byte comes from ShortFrame::Check over every byte before it, so the cases need no
  // hand-worked check value.
  frame.push_back(ShortFrame::Check(frame));
  // The expectation starts from default-constructed parameters, so StartValues asserts that the
  // start block decodes to the defaults.
  CommonParameters expected;
  c.expected(expected);
  EXPECT_EQ(DecodeCommon(frame), expected);
}

// Block byte 4 (frame byte 8) holds the flags. 4F and 1F decode alike because they differ only in
// bits four and six (0x50). The power byte decodes 22 as the default, 11 as high, and 00 or any
// other value as manual.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonResponseTest,
    ::testing::Values(
        CommonCase{"StartValues", "00 01 3C 00 4F 22 44 CC 03 00 22 00", [](CommonParameters&) {}},
        CommonCase{"BitsFourAndSixAreNotRead", "00 01 3C 00 1F 22 44 CC 03 00 22 00", [](CommonParameters&) {}},
        CommonCase{"SingleChannelOnly", "00 01 3C 00 20 22 44 CC 03 00 22 00",
                   [](CommonParameters& p) {
                     // With 0x20 the low four bits that 0x4F sets are clear, so companding and all
                     // three tones read false, and bit five turns single frequency on.
                     p.voiceCompanding = p.toneOnPttRelease = p.toneOnChannelSwitch = p.toneOnPowerOn = false;
                     p.singleFrequency = true;
                   }},
        CommonCase{"AuthenticationAndTimes", "00 01 05 1E CF 22 44 CC 03 00 22 00",
                   [](CommonParameters& p) {
                     // Block bytes 2 and 3 are the two times in seconds, 0x05 and 0x1E, which is
                     // 30. Bit seven in CF is authentication.
                     p.pttLimitSeconds = 5;
                     p.sleepDelaySeconds = 30;
                     p.authentication = true;
                   }},
        CommonCase{"HighPower", "00 01 3C 00 4F 11 44 CC 03 00 22 00",
                   [](CommonParameters& p) { p.power = TransmitPower::kHigh; }},
        CommonCase{"ManualPower", "00 01 3C 00 4F 00 44 CC 03 00 22 00",
                   [](CommonParameters& p) { p.power = TransmitPower::kManual; }},
        CommonCase{"AnyOtherPowerIsManual", "00 01 3C 00 4F 33 44 CC 03 00 22 00",
                   [](CommonParameters& p) { p.power = TransmitPower::kManual; }},
        CommonCase{"ListCodesAsSent", "00 01 3C 00 4F 22 99 12 05 02 05 00",
                   [](CommonParameters& p) {
                     p.serialRate = 0x99;
                     p.parity = 0x12;
                     p.dataBits = 0x05;
                     p.stopBits = 0x02;
                     p.airSpeed = 0x05;
                   }}),
    [](const ::testing::TestParamInfo<CommonCase>& p) { return std::string(p.param.name); });

// Encodes with the write payload but frames it under the response code. Encoder and decoder must
// therefore agree on every byte position.
TEST(BasicCodecTest, EveryCommonFieldSurvivesARoundTrip) {
  const CommonParameters p = EveryFieldChanged();
  Bytes frame = ShortFrame::Build(kCommonResponse, WriteCommonPayload(p));
  EXPECT_EQ(DecodeCommon(frame), p);
}

TEST(BasicCodecTest, FrequenciesKeepUnprogrammedChannelsAndTheRadiosGroup) {
  // The group comes from the frame's bytes 00 05. Only FF FF FF reads as kUnprogrammed, while FF
  // FF FE stays an ordinary code. Rows 2 to 14 take the 78 zero bytes.
  const ChannelFrequencies f = DecodeFrequencies(
      Hex("96 65 80 17 00 05 01 19 94 01 13 00 FF FF FF FF FF FE 00*78 00 00 02 00 00 04 00"));
  EXPECT_EQ(f.group, 5);
  EXPECT_EQ(f.transmit[0], 0x011994u);
  EXPECT_EQ(f.receive[0], 0x011300u);
  EXPECT_EQ(f.transmit[1], kUnprogrammed);
  EXPECT_EQ(f.receive[1], 0xFFFFFEu);
  EXPECT_EQ(f.transmit[15], 2u);
  EXPECT_EQ(f.receive[15], 4u);
}

TEST(BasicCodecTest, FunctionsUseBitSevenOnly) {
  // 7F sets every bit except seven. Rows 4 and 15 get 80 and FF, and only these two must read as
  // digital.
  Bytes frame = Hex("96 35 80 1F 00 07 7F*48 00");
  frame[FunctionOffset(4)] = 0x80;
  frame[FunctionOffset(15)] = 0xFF;
  const ChannelFunctions f = DecodeFunctions(frame);
  EXPECT_EQ(f.group, 7);
  for (std::size_t r = 0; r < kChannelRows; ++r) EXPECT_EQ(f.digital[r], r == 4 || r == 15) << r;
}

TEST(BasicCodecTest, ManualPowerIsTheInverseOfTheWireValue) {
  // 0x80 is 128, so the position is 255 minus 128, which is 127.
  for (const auto& [wire, position] : {std::pair{0x00, 255}, std::pair{0xFF, 0}, std::pair{0x80, 127}}) {
    SCOPED_TRACE(wire);
    EXPECT_EQ(DecodeManualPower(Bytes{0x96, 0x06, 0x80, 0x7B, 0x00, 0x00, static_cast<std::uint8_t>(wire)}),
              position);
  }
}

// A four-byte frame leaves every field reading zero: group 0, manual power 255 (the inverse of 0),
// and a zero power byte, which decodes as manual.
TEST(BasicCodecTest, ShortResponsesReadAsZeroBeyondTheirEnd) {
  const Bytes shortFrame = Hex("96 03 80 17");
  EXPECT_EQ(DecodeFrequencies(shortFrame), ChannelFrequencies{.group = 0});
  EXPECT_EQ(DecodeFunctions(shortFrame), ChannelFunctions{.group = 0});
  EXPECT_EQ(DecodeManualPower(shortFrame), 255);
  EXPECT_EQ(DecodeCommon(shortFrame).power, TransmitPower::kManual);
}

}  // namespace
}  // namespace trainradio::basic_info
