#include "protest/protest_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame.h"
#include "protest/machine_types.h"

namespace trainradio::protest {
namespace {

FrameBuffer FrameOf(std::uint8_t code, Bytes payload) {
  payload.insert(payload.begin(), {0x00, 0x01});
  const Bytes bytes = ShortFrame::Build(code, payload);
  FrameBuffer f{};
  std::copy(bytes.begin(), bytes.end(), f.begin());
  return f;
}

TEST(ProTestRequests, ExampleFramesAreByteExact) {
  struct Case {
    const char* name;
    std::uint8_t code;
    Bytes payload;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"test channel switch", code::kSwitchBand, SwitchPayload(BandPoint::kTest, "4505250", "4505250"),
       {0x96, 0x0C, 0x80, 0x10, 0x00, 0x01, 0xF0, 0x01, 0x19, 0x94, 0x01, 0x19, 0x94, 0xFB}},
      {"read band", code::kReadBand, EmptyPayload(), {0x96, 0x05, 0x80, 0x9D, 0x00, 0x01, 0x8F}},
      {"initialise 0810001 as type 0x21", code::kInitMachine, InitMachinePayload(0x21, 810001),
       {0x96, 0x09, 0x80, 0x9F, 0x00, 0x01, 0x21, 0x0C, 0x5C, 0x11, 0xE1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortFrame::Build(c.code, c.payload), c.expected);
  }
}

TEST(ProTestRequests, SizesMatchTheCommandTable) {
  const BandTexts band{"4000000", "4000000", "4200000", "4200000", "4400000", "4400000", "4200000", "4200000"};
  const ParameterTexts values{"1", "2", "3", "4", "5", "6", "7"};
  struct Case {
    std::uint8_t code;
    Bytes payload;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {code::kSwitchBand, SwitchPayload(BandPoint::kLow, "4000000", "4000000"), 14},
      {code::kReadBand, EmptyPayload(), 7},
      {code::kWriteBand, WriteBandPayload(band), 31},
      {code::kReadBasic, ReadBasicPayload(kPowerLow, BandPoint::kMid), 9},
      {code::kWriteBasic, WriteBasicPayload(values, kPowerHigh, BandPoint::kHigh), 17},
      {code::kReadReadings, EmptyPayload(), 7},
      {code::kTransmitTest, TransmitPayload(TransmitMode::kAnalogue, true), 9},
      {code::kReadMachine, EmptyPayload(), 7},
      {code::kInitMachine, InitMachinePayload(0x11, 1), 11},
      {code::kSetFieldStrength, SelectorPayload(0x11), 8},
      {code::kSetSquelch, SelectorPayload(0x33), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const Bytes frame = ShortFrame::Build(c.code, c.payload);
    EXPECT_EQ(frame.size(), c.size);
    EXPECT_EQ(frame[1], c.size - 2);
  }
}

TEST(ProTestRequests, WriteBandConvertsEveryEditWithoutRasterCheck) {
  const BandTexts band{"4000000", "4200000", "4400000", "4505300", "", "abc", "4505250", "4200000"};
  const Bytes p = WriteBandPayload(band);
  const Bytes expected = {0x00, 0x01, 0x00, 0xFA, 0x00, 0x01, 0x06, 0x80, 0x01, 0x13, 0x00, 0x01, 0x19, 0x94,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x19, 0x94, 0x01, 0x06, 0x80};
  EXPECT_EQ(p, expected);
}

TEST(ProTestRequests, WriteBasicPlacesTheBlockAndSendsLowEightBits) {
  // Field order: power control, prompt volume, balanced modulation, digital
  // deviation, analogue deviation, sensitivity, frequency adjustment.
  const ParameterTexts values{"1", "2", "3", "300", "5", "6", "7"};
  const Bytes frame = ShortFrame::Build(code::kWriteBasic, WriteBasicPayload(values, kPowerLow, BandPoint::kMid));
  const Bytes block(frame.begin() + 6, frame.begin() + 16);
  const Bytes expected = {1, 6, 0x00, 2, 5, 7, 3, 0x2C, 0x22, 0x22};
  EXPECT_EQ(block, expected);
  const Bytes test = WriteBasicPayload(values, kPowerHigh, BandPoint::kTest);
  EXPECT_EQ(test.back(), 0x00);
  EXPECT_EQ(test[test.size() - 2], 0x11);
}

TEST(ProTestRequests, ModeAndPointCodes) {
  EXPECT_EQ(TransmitModeCode(TransmitMode::kDigital1), 0x00);
  EXPECT_EQ(TransmitModeCode(TransmitMode::kDigital2), 0xAA);
  EXPECT_EQ(TransmitModeCode(TransmitMode::kAnalogue), 0x55);
  EXPECT_EQ(TransmitModeCode(TransmitMode::kNone), 0x00);
  const std::vector<std::pair<BandPoint, std::uint8_t>> selectors = {
      {BandPoint::kLow, 0xF1}, {BandPoint::kMid, 0xF2}, {BandPoint::kHigh, 0xF3}, {BandPoint::kTest, 0xF0}};
  for (const auto& [point, selector] : selectors) EXPECT_EQ(SwitchSelector(point), selector);
  EXPECT_EQ(SetIndex(BandPoint::kLow, kPowerHigh), 0);   // A1
  EXPECT_EQ(SetIndex(BandPoint::kMid, kPowerLow), 3);    // B2
  EXPECT_EQ(SetIndex(BandPoint::kHigh, kPowerLow), 5);   // C2
  EXPECT_EQ(SetIndex(BandPoint::kTest, kPowerLow), -1);
  EXPECT_EQ(SetIndex(BandPoint::kNone, kPowerHigh), -1);
}

TEST(ProTestResponses, BandDecodingCutsToSevenDigits) {
  Bytes payload(24, 0);
  const Bytes first = {0x01, 0x19, 0x94};
  const Bytes eightDigits = {0x02, 0x71, 0x00};
  std::copy(first.begin(), first.end(), payload.begin());
  std::copy(eightDigits.begin(), eightDigits.end(), payload.begin() + 21);
  const BandTexts band = DecodeBand(FrameOf(code::kBandRead, payload));
  EXPECT_EQ(band[0], "4505250");
  EXPECT_EQ(band[1], "0");
  EXPECT_EQ(band[7], "1000000");
}

TEST(ProTestResponses, QualityWordBoundaries) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0, "较差--0"},     {170, "较差--170"}, {171, "一般--171"}, {210, "一般--210"},
      {211, "优良--211"}, {230, "优良--230"}, {231, "理想--231"}, {255, "理想--255"},
  };
  for (const auto& [q, text] : cases) EXPECT_EQ(QualityText(q), text) << int(q);
}

TEST(ProTestResponses, ReadingsAreBigEndian) {
  const Readings r =
      DecodeReadings(FrameOf(code::kReadingsRead, {0x07, 0x3A, 0x02, 0xE6, 0xEB, 0x01, 0xE0, 0x00, 0x70}));
  EXPECT_EQ(r.fieldStrength, "1850");
  EXPECT_EQ(r.supply, "742");
  EXPECT_EQ(r.dataQuality, "理想--235");
  EXPECT_EQ(r.squelch, "480");
  EXPECT_EQ(r.standingWave, "112");
}

TEST(ProTestResponses, BasicBlockFillsSlotsInTheirOrder) {
  const BasicBlock b = DecodeBasic(FrameOf(code::kBasicRead, {10, 11, 12, 13, 14, 15, 16, 17, 0x22, 0x33}));
  const std::array<int, kSlotCount> slots{10, 13, 16, 12, 17, 14, 11, 15};
  EXPECT_EQ(b.set.slots, slots);
  const ParameterTexts texts{"10", "13", "16", "17", "14", "11", "15"};
  EXPECT_EQ(b.texts, texts);
  EXPECT_EQ(b.powerLevel, 0x22);
  EXPECT_EQ(b.bandPointCode, 0x33);
}

TEST(ProTestResponses, MachineCodeAndVersion) {
  struct Case {
    const char* name;
    Bytes payload;
    std::string code;
    std::string version;
  };
  const std::vector<Case> cases = {
      {"example", {0x21, 0x0C, 0x5C, 0x11, 'V', '1', '.', '0'}, "0810001", "V1.0"},
      {"terminated", {0x21, 0x0C, 0x5C, 0x11, 'V', '1', 0}, "0810001", "V1"},
      {"short code is zero padded", {0x11, 0x00, 0x00, 0x07}, "0000007", ""},
      {"eight digits cut to seven", {0x11, 0xFF, 0xFF, 0xFF}, "1677721", ""},
      {"stops at the first zero", {0x11, 0, 0, 1, 'A', 0, 'B'}, "0000001", "A"},
      {"GBK version", {0x11, 0, 0, 1, 0xB0, 0xE6}, "0000001", "版"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MachineInfo info = DecodeMachine(FrameOf(code::kMachineRead, c.payload));
    EXPECT_EQ(info.machineCode, c.code);
    EXPECT_EQ(info.version, c.version);
  }
}

TEST(ProTestResponses, VersionNeverExceedsNinetyNineBytes) {
  Bytes payload = {0x11, 0, 0, 1};
  payload.resize(4 + 200, 'x');  // length byte 211
  const MachineInfo info = DecodeMachine(FrameOf(code::kMachineRead, payload));
  EXPECT_EQ(info.version, std::string(99, 'x'));
  // A length byte that leaves no room for a version reads none, whatever follows.
  for (const std::uint8_t length : {0, 8, 9}) {
    FrameBuffer f = FrameOf(code::kMachineRead, {0x11, 0, 0, 1, 'A', 'B'});
    f[1] = length;
    EXPECT_EQ(DecodeMachine(f).version, "") << int(length);
  }
}

TEST(MachineTypes, ListTextsAndCodes) {
  const auto& types = MachineTypes();
  const std::array<std::uint8_t, kMachineTypeCount> codes{0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x31, 0x41,
                                                          0x51, 0x81, 0x82, 0x83, 0x84, 0x91, 0x92, 0xA1,
                                                          0xB1, 0xC1, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5};
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].code, codes[i]) << i;
    EXPECT_EQ(MachineTypeIndex(codes[i]), static_cast<int>(i));
  }
  EXPECT_EQ(std::string(types[0].text), "RM20D数字手持机UHF403~470MHz\t\t");
  EXPECT_EQ(std::string(types[9].text), std::string(types[0].text));
  for (std::size_t i = 10; i < 18; ++i) EXPECT_EQ(std::string(types[i].text), types[i - 9].text);
  EXPECT_EQ(std::string(types[4].text), "RM20T数字手持机UHF403~470MHz（列调型）");
  EXPECT_EQ(std::string(types[7].text), "RM20P PTTID手持机UHF403~470MHz");
  EXPECT_EQ(std::string(types[22].text), "RM660船台VHF220~240MHz");
  EXPECT_EQ(MachineTypeIndex(0x15), -1);
}

}  // namespace
}  // namespace trainradio::protest
