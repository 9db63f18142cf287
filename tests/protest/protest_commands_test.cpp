/*
 * Checks the production-test protocol in both directions. Requests built by the payload helpers
 * and ShortFrame::Build are compared byte for byte with whole frames, and the mode, selector and
 * set-index tables are pinned. Hand-made frames from FrameOf and Codes are fed to the band,
 * basic-block, readings and machine decoders, including frames too short to hold their fields. A
 * decoded block is also turned into a ParameterSet and back, showing both layouts hold the same
 * values, and a last test pins the machine-type list and its lookup.
 */
#include "protest/protest_commands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/frequency.h"
#include "protest/machine_types.h"

namespace trainradio::protest {
namespace {

// Every request in the table below carries 00 01 right after its code. Putting those two bytes in
// front of the payload gives hand-made answers the same lead before ShortFrame::Build adds the
// rest.
Bytes FrameOf(std::uint8_t code, Bytes payload) {
  payload.insert(payload.begin(), {0x00, 0x01});
  return ShortFrame::Build(code, payload);
}

// Converts the texts in order into the band array; slots after the last text stay zero.
BandCodes Codes(std::initializer_list<const char*> texts) {
  BandCodes codes{};
  std::size_t i = 0;
  for (const char* text : texts) codes[i++] = FrequencyCode(text);
  return codes;
}

// --- requests -------------------------------------------------------------------

struct RequestCase {
  const char* name;
  std::uint8_t code;
  Bytes payload;
  Bytes expected;  // the whole frame, check byte included
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class ProTestRequestTest : public ::testing::TestWithParam<RequestCase> {};

// Each case compares the whole built frame. A change in ShortFrame::Build's length, header or
// check byte therefore fails every case.
TEST_P(ProTestRequestTest, FrameIsByteExact) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(ShortFrame::Build(c.code, c.payload), c.expected);
}

// Values 1 to 7 go out in the byte order 1, 6, 00, 2, 5, 7, 3, 4, the inverse of DecodeBasic's
// positions below. The reserved byte 0x99 is replaced by 00, and the power level and point code
// come last.
const BasicBlock kBlock{{1, 2, 3, 4, 5, 6, 7}, 0x99, kPowerLow, 0x22};

INSTANTIATE_TEST_SUITE_P(
    EveryRequest, ProTestRequestTest,
    ::testing::Values(
        RequestCase{"SwitchTestChannel", code::kSwitchBand,
                    SwitchPayload({BandPoint::kTest, FrequencyCode("4505250"), FrequencyCode("4505250")}),
                    {0x96, 0x0C, 0x80, 0x10, 0x00, 0x01, 0xF0, 0x01, 0x19, 0x94, 0x01, 0x19, 0x94, 0xFB}},
        RequestCase{"SwitchLowPoint", code::kSwitchBand,
                    SwitchPayload({BandPoint::kLow, FrequencyCode("4000000"), FrequencyCode("4200000")}),
                    {0x96, 0x0C, 0x80, 0x10, 0x00, 0x01, 0xF1, 0x00, 0xFA, 0x00, 0x01, 0x06, 0x80, 0x87}},
        RequestCase{"ReadBand", code::kReadBand, EmptyPayload(), {0x96, 0x05, 0x80, 0x9D, 0x00, 0x01, 0x8F}},
        RequestCase{"WriteBand", code::kWriteBand,
                    WriteBandPayload(Codes({"4000000", "4200000", "4400000", "4505250", "4000000", "4200000",
                                            "4400000", "4505250"})),
                    {0x96, 0x1D, 0x80, 0x9B, 0x00, 0x01, 0x00, 0xFA, 0x00, 0x01, 0x06, 0x80, 0x01,
                     0x13, 0x00, 0x01, 0x19, 0x94, 0x00, 0xFA, 0x00, 0x01, 0x06, 0x80, 0x01, 0x13,
                     0x00, 0x01, 0x19, 0x94, 0x91}},
        RequestCase{"ReadBasicMidLowPower", code::kReadBasic, ReadBasicPayload(kPowerLow, BandPoint::kMid),
                    {0x96, 0x07, 0x80, 0x93, 0x00, 0x01, 0x22, 0x22, 0x83}},
        RequestCase{"ReadBasicAtTheTestChannel", code::kReadBasic, ReadBasicPayload(kPowerHigh, BandPoint::kTest),
                    {0x96, 0x07, 0x80, 0x93, 0x00, 0x01, 0x11, 0x00, 0x92}},
        // Power control, sensitivity, 00, prompt volume, analogue deviation,
        // frequency adjustment, balanced modulation, digital deviation, power, point.
        RequestCase{"WriteBasicNeverSendsTheReservedByte", code::kWriteBasic, WriteBasicPayload(kBlock),
                    {0x96, 0x0F, 0x80, 0x91, 0x00, 0x01, 1, 6, 0x00, 2, 5, 7, 3, 4, 0x22, 0x22, 0x89}},
        RequestCase{"ReadReadings", code::kReadReadings, EmptyPayload(), {0x96, 0x05, 0x80, 0x95, 0x00, 0x01, 0x87}},
        RequestCase{"TransmitterOnAnalogue", code::kTransmitTest, TransmitPayload(TransmitMode::kAnalogue, true),
                    {0x96, 0x07, 0x80, 0x97, 0x00, 0x01, 0x55, 0x55, 0x87}},
        RequestCase{"TransmitterOffDigital2", code::kTransmitTest, TransmitPayload(TransmitMode::kDigital2, false),
                    {0x96, 0x07, 0x80, 0x97, 0x00, 0x01, 0xAA, 0x00, 0x2D}},
        RequestCase{"ReadMachine", code::kReadMachine, EmptyPayload(), {0x96, 0x05, 0x80, 0x99, 0x00, 0x01, 0x8B}},
        RequestCase{"InitialiseYear08Batch1Sequence0001AsType4", code::kInitMachine,
                    InitMachinePayload(0x21, 810001),
                    {0x96, 0x09, 0x80, 0x9F, 0x00, 0x01, 0x21, 0x0C, 0x5C, 0x11, 0xE1}},
        RequestCase{"FieldStrengthFifthBar", code::kSetFieldStrength, SelectorPayload(kFieldStrengthFifthBar),
                    {0x96, 0x06, 0x80, 0xA0, 0x00, 0x01, 0x22, 0x93}},
        RequestCase{"SquelchDefault", code::kSetSquelch, SelectorPayload(kSquelchDefault),
                    {0x96, 0x06, 0x80, 0xA4, 0x00, 0x01, 0x33, 0x86}}),
    [](const ::testing::TestParamInfo<RequestCase>& param) { return std::string(param.param.name); });

TEST(ProTestCodes, ModePointAndSetIndexTables) {
  EXPECT_EQ(TransmitModeCode(TransmitMode::kDigital1), 0x00);
  EXPECT_EQ(TransmitModeCode(TransmitMode::kDigital2), 0xAA);
  EXPECT_EQ(TransmitModeCode(TransmitMode::kAnalogue), 0x55);
  // Digital1 and kNone share 0x00, so the code alone cannot tell them apart.
  EXPECT_EQ(TransmitModeCode(TransmitMode::kNone), 0x00);
  const std::vector<std::pair<BandPoint, std::uint8_t>> selectors = {
      {BandPoint::kLow, 0xF1}, {BandPoint::kMid, 0xF2}, {BandPoint::kHigh, 0xF3}, {BandPoint::kTest, 0xF0}};
  for (const auto& [point, selector] : selectors) EXPECT_EQ(SwitchSelector(point), selector);
  // 0xF1, the low point's switch selector, is not read as a band point code. Switch selectors
  // therefore do not decode back through BandPointFromCode.
  for (const std::uint8_t byte : {0x00, 0x44, 0xF1}) EXPECT_EQ(BandPointFromCode(byte), BandPoint::kNone);
  EXPECT_EQ(SetIndex(BandPoint::kLow, kPowerHigh), 0);  // A1
  EXPECT_EQ(SetIndex(BandPoint::kMid, kPowerLow), 3);   // B2
  EXPECT_EQ(SetIndex(BandPoint::kHigh, kPowerLow), 5);  // C2
  // The test point and kNone have no stored set.
  EXPECT_EQ(SetIndex(BandPoint::kTest, kPowerLow), -1);
  EXPECT_EQ(SetIndex(BandPoint::kNone, kPowerHigh), -1);
}

TEST(ProTestCodes, ABlockAndItsSetCarryTheSameValues) {
  // Payload bytes 10 to 17 decode to the values 10, 13, 16, 17, 14, 11, 15 with 12 reserved. SetOf
  // puts the reserved byte in slot 3, between the first three values and the last four.
  const BasicBlock read = DecodeBasic(FrameOf(code::kBasicRead, {10, 11, 12, 13, 14, 15, 16, 17, 0x22, 0x33}));
  const ParameterSet set = SetOf(read);
  EXPECT_EQ(set.slots, (std::array<int, kSlotCount>{10, 13, 16, 12, 17, 14, 11, 15}));
  // Rebuilding the block from the set and the read power and point gives back the same seven
  // values.
  const BasicBlock back = BlockOf(set, read.powerLevel, BandPointFromCode(read.bandPointCode));
  EXPECT_EQ(back.values, read.values);
  EXPECT_EQ(back.reserved, 0);  // the reserved slot is never written back
  EXPECT_EQ(back.powerLevel, 0x22);
  EXPECT_EQ(back.bandPointCode, 0x33);
}

// --- responses ----------------------------------------------------------------------

TEST(ProTestResponses, BandKeepsItsWireCodes) {
  // 24 bytes hold eight three-byte codes: bytes 0 to 2 give band[0] and bytes 21 to 23 give
  // band[7].
  Bytes payload(24, 0);
  const Bytes first = {0x01, 0x19, 0x94};
  const Bytes eightDigits = {0x02, 0x71, 0x00};
  std::copy(first.begin(), first.end(), payload.begin());
  std::copy(eightDigits.begin(), eightDigits.end(), payload.begin() + 21);
  const BandCodes band = DecodeBand(FrameOf(code::kBandRead, payload));
  // Codes stay the raw three bytes read big-endian, so 01 19 94 becomes 0x011994; FrequencyText
  // only formats them.
  EXPECT_EQ(band[0], 0x011994u);
  EXPECT_EQ(FrequencyText(band[0]), "4505250");
  EXPECT_EQ(band[1], 0u);
  EXPECT_EQ(band[7], 0x027100u);
  EXPECT_EQ(FrequencyText(band[7]), "1000000");  // shown with its first seven digits
}

TEST(ProTestResponses, BasicBlockAtItsPositions) {
  const BasicBlock b = DecodeBasic(FrameOf(code::kBasicRead, {10, 11, 12, 13, 14, 15, 16, 17, 0x22, 0x33}));
  // Values come from payload bytes 0, 3, 6, 7, 4, 1, 5, with byte 2 reserved and bytes 8 and 9
  // giving the power level and point code.
  EXPECT_EQ(b.values, (std::array<std::uint8_t, kFieldCount>{10, 13, 16, 17, 14, 11, 15}));
  EXPECT_EQ(b.reserved, 12);
  EXPECT_EQ(b.powerLevel, 0x22);
  EXPECT_EQ(b.bandPointCode, 0x33);
}

TEST(ProTestResponses, QualityWordBoundaries) {
  // The four words cover 0 to 170, 171 to 210, 211 to 230 and 231 to 255, and each text ends with
  // the number itself.
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0, "较差--0"},     {170, "较差--170"}, {171, "一般--171"}, {210, "一般--210"},
      {211, "优良--211"}, {230, "优良--230"}, {231, "理想--231"}, {255, "理想--255"},
  };
  for (const auto& [q, text] : cases) EXPECT_EQ(QualityText(q), text) << int(q);
}

TEST(ProTestResponses, ReadingsAreBigEndian) {
  // Fields are two, two, one, two and two bytes wide. For example, 07 3A gives 7 × 256 + 58 =
  // 1850, and the lone byte 0xEB = 235 becomes the quality text.
  const Readings r =
      DecodeReadings(FrameOf(code::kReadingsRead, {0x07, 0x3A, 0x02, 0xE6, 0xEB, 0x01, 0xE0, 0x00, 0x70}));
  EXPECT_EQ(r, (Readings{"1850", "742", "理想--235", "480", "112"}));
}

TEST(ProTestResponses, MachineCodeAndVersion) {
  struct Case {
    const char* name;
    Bytes payload;
    std::uint8_t type;
    std::string code;
    std::string version;
  };
  // The code is three bytes big-endian after the type byte. 0x0C5C11 = 810001 is padded to
  // "0810001", and 0xFFFFFF = 16777215 keeps only its first seven digits. The version is the rest
  // of the payload up to the first zero byte, read as GBK.
  const std::vector<Case> cases = {
      {"example", {0x21, 0x0C, 0x5C, 0x11, 'V', '1', '.', '0'}, 0x21, "0810001", "V1.0"},
      {"terminated", {0x21, 0x0C, 0x5C, 0x11, 'V', '1', 0}, 0x21, "0810001", "V1"},
      {"short code is zero padded", {0x11, 0x00, 0x00, 0x07}, 0x11, "0000007", ""},
      {"eight digits cut to seven", {0x11, 0xFF, 0xFF, 0xFF}, 0x11, "1677721", ""},
      {"stops at the first zero", {0x11, 0, 0, 1, 'A', 0, 'B'}, 0x11, "0000001", "A"},
      {"GBK version", {0x15, 0, 0, 1, 0xB0, 0xE6}, 0x15, "0000001", "版"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MachineInfo info = DecodeMachine(FrameOf(code::kMachineRead, c.payload));
    EXPECT_EQ(info.typeCode, c.type);
    EXPECT_EQ(info.machineCode, c.code);
    EXPECT_EQ(info.version, c.version);
  }
}

TEST(ProTestResponses, ShortFramesReadAsZeroBeyondTheirEnd) {
  const Bytes head = {0x96, 0x03, 0x80, 0x94};
  // A four-byte frame with length 3 carries no payload. Each decoder reads the missing bytes as
  // zero, and the machine code is padded to "0000000".
  EXPECT_EQ(DecodeBasic(head), BasicBlock({{}, 0, 0, 0}));
  EXPECT_EQ(DecodeBand(head), BandCodes{});
  EXPECT_EQ(DecodeReadings(head), (Readings{"0", "0", "较差--0", "0", "0"}));
  const MachineInfo info = DecodeMachine(head);
  EXPECT_EQ(info.machineCode, "0000000");
  EXPECT_EQ(info.version, "");
}

TEST(ProTestResponses, VersionNeverExceedsNinetyNineBytes) {
  Bytes payload = {0x11, 0, 0, 1};
  payload.resize(4 + 200, 'x');  // length byte 211
  // The version is cut to 99 bytes even though 200 follow.
  EXPECT_EQ(DecodeMachine(FrameOf(code::kMachineRead, payload)).version, std::string(99, 'x'));
  // A length byte that leaves no room for a version reads none, whatever follows.
  for (const std::uint8_t length : {0, 8, 9}) {
    Bytes f = FrameOf(code::kMachineRead, {0x11, 0, 0, 1, 'A', 'B'});
    // The length byte is overwritten. 9 is the length the InitMachine request above gives a
    // four-byte payload, so that frame ends right after the code; 0 and 8 end it sooner.
    f[1] = length;
    EXPECT_EQ(DecodeMachine(f).version, "") << int(length);
  }
}

TEST(MachineTypes, ListTextsAndCodes) {
  const auto& types = MachineTypes();
  const std::array<std::uint8_t, kMachineTypeCount> codes{0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x31, 0x41,
                                                          0x51, 0x81, 0x82, 0x83, 0x84, 0x91, 0x92, 0xA1,
                                                          0xB1, 0xC1, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5};
  // Each entry is checked both ways: its code matches the table, and MachineTypeIndex leads from
  // the code back to the entry's position.
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].code, codes[i]) << i;
    EXPECT_EQ(MachineTypeIndex(codes[i]), static_cast<int>(i));
  }
  EXPECT_EQ(std::string(types[0].text), "RM20D数字手持机UHF403~470MHz\t\t");
  // Index 9 repeats index 0's text and indexes 10 to 17 repeat 1 to 8. Texts are therefore not
  // unique, while codes are.
  EXPECT_EQ(std::string(types[9].text), std::string(types[0].text));
  for (std::size_t i = 10; i < 18; ++i) EXPECT_EQ(std::string(types[i].text), types[i - 9].text);
  EXPECT_EQ(std::string(types[4].text), "RM20T数字手持机UHF403~470MHz（列调型）");
  EXPECT_EQ(std::string(types[7].text), "RM20P PTTID手持机UHF403~470MHz");
  EXPECT_EQ(std::string(types[22].text), "RM660船台VHF220~240MHz");
  // A code absent from the list gives -1.
  EXPECT_EQ(MachineTypeIndex(0x15), -1);
}

}  // namespace
}  // namespace trainradio::protest
