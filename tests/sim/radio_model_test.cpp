/*
 * Drives RadioModel directly with request frames and checks its answers and its state. Handle
 * takes one request and returns a list of responses, which is empty when the request is ignored,
 * and LastNote then explains the choice. State and MutableState expose the data that requests read
 * and write, and Revision counts accepted writes. Table cases cover the answer shape for every
 * request code, write-then-read round trips and rejected requests. Single tests cover channel
 * groups, version text, tuning sets, monitoring readings and scripts, squelch and equality.
 */
#include "sim/radio_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_test_util.h"

namespace trainradio::sim {
namespace {

using test::Cat;
using test::HexBytes;
using test::Repeat;
using test::Request;
using test::ToHex;

// The version text as the pages read it: (length byte - 8) bytes from byte 10
// into a zero-filled 100-byte buffer, up to the first zero byte.
std::string DecodeVersion(const Bytes& frame) {
  // The buffer is one byte longer than the 99 characters copied, so it stays zero-terminated
  // however long the frame says the text is.
  char buffer[100] = {};
  // A length byte under 8 gives a negative count, and the loop then copies nothing, so the text is
  // empty.
  const int count = frame[1] - 8;
  // The loop also stops at the frame's end, so a length byte larger than the bytes present reads
  // nothing past them.
  for (int i = 0; i < count && i < 99 && 10 + static_cast<std::size_t>(i) < frame.size(); ++i) {
    buffer[i] = static_cast<char>(frame[10 + static_cast<std::size_t>(i)]);
  }
  // The string ends at the first zero byte, as the pages read it.
  return std::string(buffer);
}

// Expects exactly one response; with none it still returns an empty frame, so the caller's own
// size checks fail instead of indexing past the end.
Bytes Only(const std::vector<Bytes>& responses) {
  EXPECT_EQ(responses.size(), 1u);
  return responses.empty() ? Bytes{} : responses.front();
}

struct ExchangeCase {
  const char* name;
  Bytes request;
  // Expected byte at offset 3; it is not always the request code plus one, since InitMachineType
  // 0x9F is answered with 0x90.
  std::uint8_t responseCode;
  // Whole response size, which must also equal what WholeFrameLength reads from the frame.
  std::size_t responseSize;
};
void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

class RadioModelExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(RadioModelExchange, AnswersWithCodeLengthAndCheck) {
  const ExchangeCase& c = GetParam();
  RadioModel model;
  const Bytes response = Only(model.Handle(c.request));
  // The size floor comes first so the indexed checks below stay in range, and LastNote explains a
  // missing answer.
  ASSERT_GE(response.size(), 5u) << model.LastNote();
  EXPECT_EQ(response[0], 0x96);
  EXPECT_EQ(response[3], c.responseCode);
  EXPECT_EQ(response.size(), c.responseSize) << ToHex(response);
  EXPECT_EQ(WholeFrameLength(response), response.size());
  EXPECT_TRUE(VerifyFrame(response, response.size())) << ToHex(response);
}

// Filler for WriteFrequencies: 12 leading bytes, these 90 zeros and one closing byte make 103
// bytes, the length byte 0x65 = 101 plus two, the same rule by which 96 03 80 22 37 is 5 bytes
// long.
const Bytes kZero90(90, 0x00);

// Every answer must start with 0x96, carry its expected code and size, and pass VerifyFrame.
INSTANTIATE_TEST_SUITE_P(
    AllRequests, RadioModelExchange,
    ::testing::Values(
        ExchangeCase{"ReadVersion", HexBytes("96 05 80 99 00 01 8B"), 0x9A, 32},
        ExchangeCase{"ReadCommon", HexBytes("96 03 80 22 37"), 0x23, 17},
        ExchangeCase{"WriteCommon", HexBytes("96 0F 80 20 00 01 3C 00 4F 22 44 CC 03 00 22 00 C0"), 0x21, 7},
        ExchangeCase{"ReadFrequenciesGroup1", HexBytes("96 05 80 16 00 01 04"), 0x17, 103},
        ExchangeCase{"ReadFrequenciesGroup2", HexBytes("96 05 80 16 00 02 07"), 0x17, 103},
        ExchangeCase{"WriteFrequencies",
                     Cat(Cat(HexBytes("96 65 80 14 00 01 01 19 94 01 13 00"), kZero90), HexBytes("F8")),
                     0x15, 7},
        ExchangeCase{"ReadFunctions", HexBytes("96 05 80 1E 00 01 0C"), 0x1F, 55},
        ExchangeCase{"WriteFunctionsAllDigital",
                     Cat(Cat(HexBytes("96 35 80 1C 00 01"), Repeat(HexBytes("80 00 00"), 16)), HexBytes("3E")),
                     0x1D, 7},
        ExchangeCase{"ReadManualPower", HexBytes("96 05 80 7A 00 00 69"), 0x7B, 8},
        ExchangeCase{"WriteManualPowerLow", HexBytes("96 06 80 78 00 00 FF 97"), 0x79, 7},
        ExchangeCase{"WriteManualPowerHigh", HexBytes("96 06 80 78 00 00 00 68"), 0x79, 7},
        ExchangeCase{"ReadIdentity", HexBytes("96 03 80 52 47"), 0x53, 92},
        ExchangeCase{"WriteIdentity",
                     Cat(Cat(HexBytes("96 5A 80 50 00 00 00 01 01"), Bytes(82, 0)), HexBytes("1C")), 0x51, 7},
        ExchangeCase{"ReadDispatchChannel1", HexBytes("96 06 80 72 00 01 00 63"), 0x73, 11},
        ExchangeCase{"ReadDispatchChannel16", HexBytes("96 06 80 72 00 01 0F 6C"), 0x73, 11},
        ExchangeCase{"WriteDispatchHandheld", HexBytes("96 09 80 70 00 01 01 01 00 00 6E"), 0x71, 7},
        ExchangeCase{"WriteDispatchChannel128", HexBytes("96 09 80 70 00 01 FF 0F 02 7F E3"), 0x71, 7},
        ExchangeCase{"ReadKeys", HexBytes("96 05 80 76 00 01 64"), 0x77, 34},
        ExchangeCase{"WriteKeys",
                     Cat(Cat(HexBytes("96 20 80 74 00 01 03 E8 01 F4 17 70"), Bytes(21, 0)), HexBytes("3A")),
                     0x75, 7},
        ExchangeCase{"SwitchBandPoint", HexBytes("96 0C 80 10 00 01 F0 01 19 94 01 19 94 FB"), 0x11, 7},
        ExchangeCase{"ReadBand", HexBytes("96 05 80 9D 00 01 8F"), 0x9E, 31},
        ExchangeCase{"WriteBand", Request(0x9B, 0x00, 0x01, Repeat(HexBytes("01 19 94"), 8)), 0x9C, 7},
        ExchangeCase{"ReadTuning", Request(0x93, 0x00, 0x01, HexBytes("11 22")), 0x94, 17},
        ExchangeCase{"WriteTuning", Request(0x91, 0x00, 0x01, HexBytes("B4 64 00 50 7A 80 6E 90 22 11")), 0x92, 7},
        ExchangeCase{"ReadMonitoring", Request(0x95, 0x00, 0x01), 0x96, 16},
        ExchangeCase{"TransmitterOn", Request(0x97, 0x00, 0x01, HexBytes("AA 55")), 0x98, 9},
        ExchangeCase{"InitMachineType", HexBytes("96 09 80 9F 00 01 21 0C 5C 11 E1"), 0x90, 7},
        ExchangeCase{"SetFieldStrength", Request(0xA0, 0x00, 0x01, HexBytes("22")), 0xA1, 7},
        ExchangeCase{"SetSquelch", Request(0xA4, 0x00, 0x01, HexBytes("11")), 0xA5, 7}),
    [](const auto& p) { return std::string(p.param.name); });

// A write followed by a read returns, at the read response's positions, the
// bytes that the write carried.
struct RoundTripCase {
  const char* name;
  Bytes write;
  Bytes read;
  std::size_t from;   // first compared offset, the same in both frames
  std::size_t to;     // one past the last
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RadioModelRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RadioModelRoundTrip, ReadReturnsWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  RadioModel model;
  // The answer before the write is kept so the final check can show the write changed something.
  const Bytes before = Only(model.Handle(c.read));
  ASSERT_FALSE(Only(model.Handle(c.write)).empty()) << model.LastNote();
  const Bytes after = Only(model.Handle(c.read));
  ASSERT_GE(after.size(), c.to);
  // Both frames must reach `to`, so the compared span exists in each of them.
  ASSERT_GE(c.write.size(), c.to);
  EXPECT_EQ(ToHex(ByteView(after).subspan(c.from, c.to - c.from)),
            ToHex(ByteView(c.write).subspan(c.from, c.to - c.from)));
  // Otherwise the case would pass with a radio that ignores writes.
  EXPECT_NE(ToHex(before), ToHex(after));
}

Bytes FrequencyRows() {
  Bytes rows;
  for (std::uint8_t r = 0; r < 16; ++r) {
    // Row r is 01 19 (10 + r) and then 01 13 r, six bytes per row; sixteen rows make 96 bytes.
    const Bytes row{0x01, 0x19, static_cast<std::uint8_t>(0x10 + r), 0x01, 0x13, static_cast<std::uint8_t>(r)};
    rows.insert(rows.end(), row.begin(), row.end());
  }
  return rows;
}

Bytes AlternatingFunctions() {
  Bytes rows;
  // Rows alternate between 00 00 00 and 80 00 00, starting with 00 on the first row; 48 bytes in
  // all.
  for (int r = 0; r < 16; ++r) rows.insert(rows.end(), {static_cast<std::uint8_t>(r % 2 ? 0x80 : 0x00), 0, 0});
  return rows;
}

Bytes IdentityBody() {
  Bytes body = HexBytes("00 FF 0F");
  const Bytes name = HexBytes("C0 EE CB C4 B9 A4 20 41 42 43 44 45 46 47 48 49 4A 4B 4C");  // 19 bytes, full
  // 63 zero bytes with a short text at the front.
  Bytes info(63, 0);
  const Bytes text = HexBytes("BB FA B3 B5 B6 CE 20 31 32");
  std::copy(text.begin(), text.end(), info.begin());
  // 3 + 19 + 63 = 85 bytes of body.
  return Cat(Cat(body, name), info);
}

// Offset 5 holds the group number in both frames, as UnprogrammedChannelsReadFF shows for the
// answer, so the frequency span 5 to 102 covers it and the 96 row bytes, and the functions span 5
// to 54 covers it and the 48 function bytes; the other cases start at 6.
INSTANTIATE_TEST_SUITE_P(
    Writes, RadioModelRoundTrip,
    ::testing::Values(
        RoundTripCase{"Common", Request(0x20, 0x00, 0x01, HexBytes("78 1E 2B 11 66 3C 07 01 44 00")),
                      HexBytes("96 03 80 22 37"), 4, 16},
        RoundTripCase{"FrequenciesGroup3", Request(0x14, 0x00, 0x03, FrequencyRows()),
                      Request(0x16, 0x00, 0x03), 5, 102},
        RoundTripCase{"FunctionsGroup8", Request(0x1C, 0x00, 0x08, AlternatingFunctions()),
                      Request(0x1E, 0x00, 0x08), 5, 54},
        RoundTripCase{"ManualPower", HexBytes("96 06 80 78 00 00 FF 97"), HexBytes("96 05 80 7A 00 00 69"), 6, 7},
        RoundTripCase{"Identity", Request(0x50, 0x00, 0x00, IdentityBody()), HexBytes("96 03 80 52 47"), 6, 91},
        RoundTripCase{"DispatchChannel128", HexBytes("96 09 80 70 00 01 FF 0F 02 7F E3"),
                      Request(0x72, 0x00, 0x01, HexBytes("7F")), 6, 10},
        RoundTripCase{"Keys",
                      Request(0x74, 0x00, 0x01, Cat(Cat(HexBytes("03 E8 01 F4 17 70"), Repeat(HexBytes("C0 40"), 10)), HexBytes("00"))),
                      HexBytes("96 05 80 76 00 01 64"), 6, 33},
        RoundTripCase{"Band", Request(0x9B, 0x00, 0x01, Repeat(HexBytes("00 FA 00 01 06 80"), 4)),
                      HexBytes("96 05 80 9D 00 01 8F"), 6, 30},
        RoundTripCase{"TuningMidPointLowPower", Request(0x91, 0x00, 0x01, HexBytes("01 02 03 04 05 06 07 08 22 22")),
                      Request(0x93, 0x00, 0x01, HexBytes("22 22")), 6, 16},
        RoundTripCase{"MachineType", Request(0x9F, 0x00, 0x01, HexBytes("D3 09 8A 1F")),
                      HexBytes("96 05 80 99 00 01 8B"), 6, 10}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RadioModel, UnprogrammedChannelsReadFF) {
  RadioModel model;
  const Bytes response = Only(model.Handle(HexBytes("96 05 80 16 00 02 07")));
  ASSERT_EQ(response.size(), 103u);
  EXPECT_EQ(response[5], 0x02);
  // Offsets 6 to 101 hold group 2's 96 channel bytes, all 0xFF before any write.
  EXPECT_TRUE(std::all_of(response.begin() + 6, response.begin() + 102, [](auto b) { return b == 0xFF; }));
}

TEST(RadioModel, ChannelWritesTouchOnlyTheirGroup) {
  RadioModel model;
  const RadioState before = model.State();
  ASSERT_EQ(model.Handle(Request(0x14, 0x00, 0x03, FrequencyRows())).size(), 1u);
  ASSERT_EQ(model.Handle(Request(0x1C, 0x00, 0x03, AlternatingFunctions())).size(), 1u);
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    SCOPED_TRACE(i + 1);
    // Groups hold 16 channels each, so indexes 32 to 47 (channels 33 to 48) form group 3, the
    // group both writes named.
    if (i / 16 == 2) {
      EXPECT_NE(model.State().basic.channels[i], before.basic.channels[i]);
    } else {
      EXPECT_EQ(model.State().basic.channels[i], before.basic.channels[i]);
    }
  }
  // Channel 33 is row 1 of group 3: 01 19 10 / 01 13 00, analogue.
  EXPECT_EQ(model.State().basic.channels[32].transmit, 0x011910u);
  EXPECT_EQ(model.State().basic.channels[32].receive, 0x011300u);
  // Index 33 is the second row of the group, which AlternatingFunctions sets to 80.
  EXPECT_EQ(model.State().basic.channels[33].function, 0x80);
}

TEST(RadioModel, VersionTextReadsBackThroughThePageRule) {
  // A short text, 98 characters and an empty text must each read back unchanged.
  for (const std::string& version : {std::string("V1"), std::string(98, 'x'), std::string()}) {
    RadioModel model;
    model.MutableState().basic.version = version;
    const Bytes response = Only(model.Handle(HexBytes("96 05 80 99 00 01 8B")));
    EXPECT_EQ(DecodeVersion(response), version);
    EXPECT_TRUE(VerifyFrame(response, response.size()));
  }
  RadioModel model;
  model.MutableState().basic.version = std::string(120, 'y');
  // A 120-character version is expected to read back cut to its first 98 characters.
  EXPECT_EQ(DecodeVersion(Only(model.Handle(HexBytes("96 05 80 99 00 01 8B")))), std::string(98, 'y'));
}

TEST(RadioModel, VersionResponseCarriesMachineTypeAndCode) {
  RadioModel model;
  ASSERT_EQ(model.Handle(HexBytes("96 09 80 9F 00 01 21 0C 5C 11 E1")).size(), 1u);
  const Bytes response = Only(model.Handle(HexBytes("96 05 80 99 00 01 8B")));
  // The four bytes carried by the init request appear at offsets 6 to 9 of the version answer.
  EXPECT_EQ(ToHex(ByteView(response).subspan(6, 4)), "21 0C 5C 11");
  // 810001 is 0C 5C 11 read big-endian: 12 × 65536 + 92 × 256 + 17.
  EXPECT_EQ(model.State().production.machineCode, 810001u);
}

struct IgnoredCase {
  const char* name;
  Bytes request;
  // Text that LastNote must contain, naming why the request was ignored.
  const char* noteContains;
};
void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class RadioModelIgnores : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(RadioModelIgnores, GivesNoAnswerAndKeepsState) {
  const IgnoredCase& c = GetParam();
  RadioModel model;
  const RadioState before = model.State();
  EXPECT_TRUE(model.Handle(c.request).empty());
  EXPECT_NE(model.LastNote().find(c.noteContains), std::string::npos) << model.LastNote();
  // Neither the state nor Revision may change for an ignored request, even when it is a write.
  EXPECT_EQ(model.State(), before);
  EXPECT_EQ(model.Revision(), 0u);
}

// Group numbers 0 and 9 and dispatch channel byte 0x80 are out of range, while 0x7F is accepted
// elsewhere as channel 128. 0x9A is the version answer's own code and is still refused as a
// request, and each too-short write names the total size it needs in its note.
INSTANTIATE_TEST_SUITE_P(
    BadRequests, RadioModelIgnores,
    ::testing::Values(
        IgnoredCase{"WrongCheck", HexBytes("96 06 80 78 00 00 FF 96"), "check"},
        IgnoredCase{"WrongCheckOnRead", HexBytes("96 05 80 99 00 01 8A"), "check"},
        IgnoredCase{"UnknownCode", ShortFrame::Build(0x42, HexBytes("00 01")), "unknown"},
        IgnoredCase{"ResponseCodeAsRequest", ShortFrame::Build(0x9A, HexBytes("00 01")), "unknown"},
        IgnoredCase{"WriteFrequenciesTooShort", Request(0x14, 0x00, 0x01), "needs 103"},
        IgnoredCase{"WriteIdentityTooShort", Request(0x50, 0x00, 0x00, Bytes(10, 0)), "needs 92"},
        IgnoredCase{"GroupZero", Request(0x16, 0x00, 0x00), "group"},
        IgnoredCase{"GroupNine", Request(0x1E, 0x00, 0x09), "group"},
        IgnoredCase{"WriteGroupNine", Request(0x14, 0x00, 0x09, FrequencyRows()), "group"},
        IgnoredCase{"WriteFunctionsGroupNine", Request(0x1C, 0x00, 0x09, AlternatingFunctions()), "group"},
        IgnoredCase{"DispatchChannel129", Request(0x72, 0x00, 0x01, HexBytes("80")), "channel"},
        IgnoredCase{"WriteDispatchChannel129", Request(0x70, 0x00, 0x01, HexBytes("01 01 00 80")), "channel"},
        IgnoredCase{"LongFrameRequest", HexBytes("EA 02 00 21 34 56 AD"), "not a request"},
        IgnoredCase{"LengthBeyondBytes", HexBytes("96 09 80 70 00 01 01"), "shorter"},
        IgnoredCase{"LengthTooSmall", HexBytes("96 01 17"), "not a request"},
        IgnoredCase{"Empty", Bytes{}, "not a request"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RadioModel, ReadsWithoutDataNeedNoHeadBytes) {
  // These five reads are sent with no bytes after the code; the answer must still be at least 7
  // bytes, with zeros at offsets 4 and 5 where the request had nothing.
  for (std::uint8_t code : {0x99, 0x7A, 0x76, 0x9D, 0x95}) {
    SCOPED_TRACE(static_cast<int>(code));
    RadioModel model;
    const Bytes response = Only(model.Handle(ShortFrame::Build(code)));
    ASSERT_GE(response.size(), 7u);
    EXPECT_EQ(response[3], code + 1);
    EXPECT_EQ(ToHex(ByteView(response).subspan(4, 2)), "00 00");
  }
}

TEST(RadioModel, BytesBehindTheFrameAreIgnored) {
  RadioModel model;
  // Two bytes after a complete frame do not stop it being answered, because the length byte
  // decides where the frame ends.
  const Bytes response = Only(model.Handle(Cat(HexBytes("96 03 80 22 37"), HexBytes("00 FF"))));
  ASSERT_FALSE(response.empty());
  EXPECT_EQ(response[3], 0x23);
}

TEST(RadioModel, RevisionCountsOnlyWrites) {
  RadioModel model;
  // Three reads leave Revision at 0, and the two writes below raise it to 2.
  model.Handle(HexBytes("96 03 80 22 37"));
  model.Handle(HexBytes("96 05 80 16 00 01 04"));
  model.Handle(Request(0x95, 0x00, 0x01));
  EXPECT_EQ(model.Revision(), 0u);
  model.Handle(HexBytes("96 06 80 78 00 00 FF 97"));
  model.Handle(HexBytes("96 09 80 70 00 01 01 01 00 00 6E"));
  EXPECT_EQ(model.Revision(), 2u);
}

TEST(RadioModel, TuningReadEchoesCodesAndUsesScratchSetWithoutBandPoint) {
  RadioModel model;
  // The trailing 11 00 on the write selects the scratch set, which then holds the eight data
  // bytes.
  ASSERT_EQ(model.Handle(Request(0x91, 0x00, 0x01, HexBytes("09 08 07 06 05 04 03 02 11 00"))).size(), 1u);
  EXPECT_EQ(model.State().production.tuning[kScratchTuningSet],
            (std::array<std::uint8_t, 8>{9, 8, 7, 6, 5, 4, 3, 2}));
  const Bytes response = Only(model.Handle(Request(0x93, 0x00, 0x01, HexBytes("11 00"))));
  // The read echoes the eight stored bytes followed by its own two selector bytes.
  EXPECT_EQ(ToHex(ByteView(response).subspan(6, 10)), "09 08 07 06 05 04 03 02 11 00");
  // The six named sets are kept apart: A1 is not B2.
  const Bytes a1 = Only(model.Handle(Request(0x93, 0x00, 0x01, HexBytes("11 11"))));
  const Bytes b2 = Only(model.Handle(Request(0x93, 0x00, 0x01, HexBytes("22 22"))));
  EXPECT_NE(ToHex(ByteView(a1).subspan(6, 8)), ToHex(ByteView(b2).subspan(6, 8)));
  // The B2 read echoes its selector 22 22 at offsets 14 and 15.
  EXPECT_EQ(ToHex(ByteView(b2).subspan(14, 2)), "22 22");
}

TEST(RadioModel, MonitoringReadingsVaryWithinBelievableBounds) {
  RadioModel model;
  // A fixed seed keeps the varying readings the same from run to run.
  model.SeedReadings(7);
  const Monitoring& m = model.State().production.monitoring;
  std::set<int> fieldStrengths;
  for (int i = 0; i < 30; ++i) {
    const Bytes r = Only(model.Handle(Request(0x95, 0x00, 0x01)));
    ASSERT_EQ(r.size(), 16u);
    // Readings are big-endian pairs: field strength at 6, supply at 8, quality as the single byte
    // at 10, squelch threshold at 11 and standing wave at 13.
    const int field = r[6] << 8 | r[7];
    const int supply = r[8] << 8 | r[9];
    fieldStrengths.insert(field);
    EXPECT_LE(std::abs(field - m.fieldStrength), 15);
    EXPECT_LE(std::abs(supply - m.supply), 3);
    EXPECT_LE(std::abs(r[10] - m.dataQuality), 4);
    EXPECT_EQ(r[11] << 8 | r[12], model.State().production.squelchThreshold);
    EXPECT_EQ(r[13] << 8 | r[14], 0) << "no standing wave without transmitting";
  }
  // More than three distinct field strengths across 30 answers shows that the readings really
  // vary.
  EXPECT_GT(fieldStrengths.size(), 3u);

  // A second selector byte of 55 turns the transmitter on and 00 turns it off, and the answer
  // echoes both bytes.
  const Bytes on = Only(model.Handle(Request(0x97, 0x00, 0x01, HexBytes("AA 55"))));
  EXPECT_EQ(ToHex(ByteView(on).subspan(6, 2)), "AA 55");
  EXPECT_TRUE(model.State().production.transmitting);
  const Bytes r = Only(model.Handle(Request(0x95, 0x00, 0x01)));
  // With the transmitter on, the standing wave comes within 4 of the stored value.
  EXPECT_LE(std::abs((r[13] << 8 | r[14]) - m.standingWave), 4);
  model.Handle(Request(0x97, 0x00, 0x01, HexBytes("AA 00")));
  EXPECT_FALSE(model.State().production.transmitting);
}

// The five readings of a readings answer.
ReadingSet ReadingsOf(const Bytes& r) {
  // Same offsets as the varying readings, taken in ReadingSet's field order.
  return {static_cast<std::uint16_t>(r[6] << 8 | r[7]), static_cast<std::uint16_t>(r[8] << 8 | r[9]), r[10],
          static_cast<std::uint16_t>(r[11] << 8 | r[12]), static_cast<std::uint16_t>(r[13] << 8 | r[14])};
}

TEST(RadioModel, AReadingScriptIsAnsweredInTurnExactlyAndItsLastSetRepeats) {
  RadioModel model;
  // The middle set uses 65535 and 255, the largest values that the two-byte and one-byte fields
  // hold.
  const std::vector<ReadingSet> script = {{1500, 700, 0, 400, 200}, {2200, 65535, 255, 500, 0}, {1, 2, 3, 4, 5}};
  model.SetReadingScript(script);
  // No standing wave would come without the transmitter; the script's does.
  EXPECT_FALSE(model.State().production.transmitting);
  std::vector<ReadingSet> answered;
  for (int i = 0; i < 5; ++i) answered.push_back(ReadingsOf(Only(model.Handle(Request(0x95, 0x00, 0x01)))));
  // The three scripted sets come in order, and the last one repeats for the fourth and fifth
  // requests.
  EXPECT_EQ(answered, (std::vector<ReadingSet>{script[0], script[1], script[2], script[2], script[2]}));

  // A new script starts again at its first set; an empty one brings the varying readings back.
  model.SetReadingScript({script[1], script[0]});
  EXPECT_EQ(ReadingsOf(Only(model.Handle(Request(0x95, 0x00, 0x01)))), script[1]);
  model.SetReadingScript({});
  const ReadingSet varying = ReadingsOf(Only(model.Handle(Request(0x95, 0x00, 0x01))));
  // Once the script is cleared, field strength is back within 15 of the stored value.
  EXPECT_LE(std::abs(varying.fieldStrength - model.State().production.monitoring.fieldStrength), 15);
}

TEST(RadioModel, AStateWithAReadingScriptStartsAtItsFirstSet) {
  RadioState state = DefaultRadioState();
  state.production.readingScript = {{10, 20, 30, 40, 50}, {11, 21, 31, 41, 51}};
  // A script already present in the state given to the constructor is used from its first set.
  RadioModel model(state);
  EXPECT_EQ(ReadingsOf(Only(model.Handle(Request(0x95, 0x00, 0x01)))), state.production.readingScript[0]);
  EXPECT_EQ(ReadingsOf(Only(model.Handle(Request(0x95, 0x00, 0x01)))), state.production.readingScript[1]);
}

TEST(RadioModel, SquelchThresholdFollowsSelector) {
  RadioModel model;
  auto& p = model.MutableState().production;
  p.monitoring.squelchLevel = 900;
  // Selector 11 makes the threshold follow squelchLevel to within 6, and 33 sets it to 480; 22
  // leaves the threshold unchanged and only records the selector.
  model.Handle(Request(0xA4, 0x00, 0x01, HexBytes("11")));
  EXPECT_LE(std::abs(model.State().production.squelchThreshold - 900), 6);
  model.Handle(Request(0xA4, 0x00, 0x01, HexBytes("33")));
  EXPECT_EQ(model.State().production.squelchThreshold, 480);
  model.Handle(Request(0xA4, 0x00, 0x01, HexBytes("22")));
  EXPECT_EQ(model.State().production.squelchThreshold, 480);
  EXPECT_EQ(model.State().production.squelchSelector, 0x22);
}

TEST(RadioModel, EqualityComparesState) {
  RadioModel a;
  RadioModel b;
  EXPECT_TRUE(a == b);
  // One write makes the models differ, and copying the state back makes them equal again, so ==
  // follows the state.
  a.Handle(HexBytes("96 09 80 70 00 01 FF 0F 02 7F E3"));
  EXPECT_FALSE(a == b);
  b.MutableState() = a.State();
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace trainradio::sim
