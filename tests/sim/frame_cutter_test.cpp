/*
 * Checks FrameCutter, which takes raw received bytes through Feed, hands out whole frames through
 * Next and counts the bytes it throws away. Each table case feeds its chunks in order and drains
 * Next after every chunk. A case can end with Flush to model a quiet line. The separate test
 * checks that the bytes held back stay bounded.
 */
#include "sim/frame_cutter.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/sim_test_util.h"

namespace trainradio::sim {
namespace {

using test::HexBytes;
using test::ToHex;

struct CutCase {
  const char* name;
  std::vector<const char*> feeds;   // received in this order
  std::vector<const char*> frames;  // expected out, in order
  // Total bytes the cutter threw away, as Discarded reports it; a rejected frame counts all its
  // bytes, so WrongCheckThenGood expects 5.
  std::size_t discarded;
  bool flush = false;               // the line goes quiet at the end
};
// gtest prints a failing case by its name through this overload.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class FrameCutterCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(FrameCutterCases, CutsFrames) {
  const CutCase& c = GetParam();
  FrameCutter cutter;
  std::vector<std::string> got;
  for (const char* feed : c.feeds) {
    // Next is drained after every chunk, so a frame completed partway through the stream is
    // collected before the next chunk arrives.
    cutter.Feed(HexBytes(feed));
    while (auto f = cutter.Next()) got.push_back(ToHex(*f));
  }
  if (c.flush) {
    while (auto f = cutter.Flush()) got.push_back(ToHex(*f));
    // Flush is called until it yields nothing, and afterwards nothing may still be pending.
    EXPECT_FALSE(cutter.HasPending());
  }
  std::vector<std::string> want;
  // Expected frames go through HexBytes and back through ToHex, so they compare in the same text
  // form as the frames that were cut.
  for (const char* f : c.frames) want.push_back(ToHex(HexBytes(f)));
  EXPECT_EQ(got, want);
  EXPECT_EQ(cutter.Discarded(), c.discarded);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FrameCutterCases,
    ::testing::Values(
        CutCase{"Whole", {"96 05 80 99 00 01 8B"}, {"96 05 80 99 00 01 8B"}, 0},
        CutCase{"ByteByByte", {"96", "05", "80 99", "00", "01 8B"}, {"96 05 80 99 00 01 8B"}, 0},
        CutCase{"TwoInOneRead", {"96 03 80 22 37 96 03 80 52 47"}, {"96 03 80 22 37", "96 03 80 52 47"}, 0},
        CutCase{"NoiseBefore", {"00 11 55 FF 96 03 80 22 37"}, {"96 03 80 22 37"}, 4},
        CutCase{"WrongCheckThenGood", {"96 03 80 22 36 96 03 80 22 37"}, {"96 03 80 22 37"}, 5},
        CutCase{"FalseStartByteDoesNotStall", {"96 96 05 80 99 00 01 8B"}, {"96 05 80 99 00 01 8B"}, 1},
        CutCase{"OversizedLongHeaderDropped", {"EA FB 01 21 96 03 80 22 37"}, {"96 03 80 22 37"}, 4},
        CutCase{"LongFrames", {"EA 02 00 21 34 56 AD EA 02 00 55 34 56"},
                {"EA 02 00 21 34 56 AD", "EA 02 00 55 34 56"}, 0},
        CutCase{"ShortLengthTooSmall", {"96 01 80 96 03 80 22 37"}, {"96 03 80 22 37"}, 3},
        CutCase{"IncompleteWaits", {"96 05 80 99 00"}, {}, 0},
        CutCase{"QuietLineDropsIncomplete", {"96 05 80 99 00"}, {}, 5, true},
        CutCase{"QuietLineFindsFrameBehindFalseStart", {"96 09 96 03 80 22 37"}, {"96 03 80 22 37"}, 2, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FrameCutter, BoundsPendingBytes) {
  FrameCutter cutter;
  // A frame start whose length can never be reached keeps bytes pending.
  cutter.Feed(HexBytes("EA FA 01 21"));
  // Exactly kMaxPending filler bytes behind the stuck header take the held bytes past the bound.
  const Bytes filler(FrameCutter::kMaxPending, 0x00);
  cutter.Feed(filler);
  EXPECT_FALSE(cutter.Next().has_value());
  cutter.Feed(HexBytes("96 03 80 22 37"));
  // The good frame comes out of Next without a Flush, so the stuck start and the filler were given
  // up once the bound was passed.
  EXPECT_EQ(cutter.Next(), HexBytes("96 03 80 22 37"));
}

}  // namespace
}  // namespace trainradio::sim
