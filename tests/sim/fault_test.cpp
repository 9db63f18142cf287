/*
 * Tests FaultInjector, which turns one response into a Delivery of timed chunks, or into a
 * hang-up, according to a FaultPlan of counters. Each counter is consumed only by the responses it
 * actually affects. Joined reassembles the chunks so that byte results can be compared regardless
 * of any splitting. Further cases check ToLongFrame's reframing and AlterRequest, which alters
 * outgoing write requests rather than responses.
 */
#include "sim/fault.h"

#include <gtest/gtest.h>

#include "sim/frame_cutter.h"
#include "sim/sim_test_util.h"

namespace trainradio::sim {
namespace {

using namespace std::chrono_literals;
using test::HexBytes;
using test::ToHex;

const Bytes kResponse = HexBytes("96 05 80 21 34 56 50");

Bytes Joined(const Delivery& d) {
  Bytes out;
  for (const auto& c : d.chunks) out.insert(out.end(), c.bytes.begin(), c.bytes.end());
  return out;
}

TEST(Fault, NoPlanPassesResponseThrough) {
  FaultInjector faults;
  const Delivery d = faults.Apply(kResponse);
  ASSERT_EQ(d.chunks.size(), 1u);
  EXPECT_EQ(d.chunks[0].bytes, kResponse);
  EXPECT_EQ(d.chunks[0].pauseBefore, 0ms);
  EXPECT_FALSE(d.hangUp);
  EXPECT_EQ(d.applied, "");
}

TEST(Fault, DropSwallowsExactlyTheNextN) {
  FaultPlan plan;
  plan.dropNext = 2;
  FaultInjector faults(plan);
  EXPECT_TRUE(faults.Apply(kResponse).chunks.empty());
  EXPECT_TRUE(faults.Apply(kResponse).chunks.empty());
  EXPECT_EQ(Joined(faults.Apply(kResponse)), kResponse);
}

TEST(Fault, CorruptBreaksOnlyTheCheckByte) {
  FaultPlan plan;
  plan.corruptNext = 1;
  FaultInjector faults(plan);
  const Bytes bad = Joined(faults.Apply(kResponse));
  ASSERT_EQ(bad.size(), kResponse.size());
  // Every byte except the last is unchanged, so the frame still has its shape but fails
  // verification.
  EXPECT_TRUE(std::equal(bad.begin(), bad.end() - 1, kResponse.begin()));
  EXPECT_FALSE(VerifyFrame(bad, bad.size()));
  // corruptNext of 1 is used up, so the next response arrives intact.
  EXPECT_EQ(Joined(faults.Apply(kResponse)), kResponse);
}

TEST(Fault, DelayHoldsTheWholeResponseBack) {
  FaultPlan plan;
  plan.delayNext = 1;
  plan.delay = 2300ms;
  FaultInjector faults(plan);
  const Delivery d = faults.Apply(kResponse);
  ASSERT_EQ(d.chunks.size(), 1u);
  EXPECT_EQ(d.chunks[0].pauseBefore, 2300ms);
  EXPECT_EQ(d.chunks[0].bytes, kResponse);
  EXPECT_EQ(faults.Apply(kResponse).chunks[0].pauseBefore, 0ms);
}

TEST(Fault, NoiseComesBeforeAFrameThatReadersStillFind) {
  FaultPlan plan;
  plan.noiseNext = 1;
  FaultInjector faults(plan);
  const Bytes noisy = Joined(faults.Apply(kResponse));
  EXPECT_EQ(ToHex(noisy), ToHex(test::Cat(plan.noise, kResponse)));
  FrameCutter cutter;
  cutter.Feed(noisy);
  EXPECT_EQ(cutter.Next(), kResponse);
  // The cutter skips exactly the noise bytes and returns the response unchanged.
  EXPECT_EQ(cutter.Discarded(), plan.noise.size());
}

TEST(Fault, SplitMakesTwoWritesWithAPause) {
  FaultPlan plan;
  plan.splitNext = 1;
  plan.splitPause = 150ms;
  FaultInjector faults(plan);
  const Delivery d = faults.Apply(kResponse);
  ASSERT_EQ(d.chunks.size(), 2u);
  EXPECT_FALSE(d.chunks[0].bytes.empty());
  EXPECT_FALSE(d.chunks[1].bytes.empty());
  EXPECT_EQ(d.chunks[0].pauseBefore, 0ms);
  EXPECT_EQ(d.chunks[1].pauseBefore, 150ms);
  // The split point itself is left open; only two non-empty chunks and an exact rejoin are
  // required.
  EXPECT_EQ(Joined(d), kResponse);
}

struct LongCase {
  const char* name;
  LongForm form;
  Bytes shortFrame;
  Bytes expected;
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class FaultLongForm : public ::testing::TestWithParam<LongCase> {};

TEST_P(FaultLongForm, ReframesTheResponse) {
  const LongCase& c = GetParam();
  FaultPlan plan;
  plan.longNext = 1;
  plan.longForm = c.form;
  FaultInjector faults(plan);
  const Bytes out = Joined(faults.Apply(c.shortFrame));
  EXPECT_EQ(ToHex(out), ToHex(c.expected));
  // WholeFrameLength must read the new header back to the exact output size, so each long form
  // describes its own length.
  EXPECT_EQ(WholeFrameLength(out), out.size());
  EXPECT_TRUE(VerifyFrame(out, out.size()));
}

// kEa and kEc put the short payload length in bytes 1 and 2 and recompute the check; kNoCheck uses
// code 0x55, carries the short code plus payload as its three bytes, and adds no check byte.
INSTANTIATE_TEST_SUITE_P(
    Forms, FaultLongForm,
    ::testing::Values(
        LongCase{"Ea", LongForm::kEa, kResponse, HexBytes("EA 02 00 21 34 56 AD")},
        LongCase{"Ec", LongForm::kEc, kResponse, HexBytes("EC 02 00 21 34 56 AD")},
        LongCase{"NoCheck", LongForm::kNoCheck, kResponse, HexBytes("EA 03 00 55 21 34 56")},
        LongCase{"NoPayload", LongForm::kEa, ShortFrame::Build(0x23), HexBytes("EA 00 00 23 23")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Fault, LongFrameOfABigResponseKeepsItsPayload) {
  // 98 payload bytes become 4 header bytes, 98 payload bytes and 1 check byte, giving 103.
  const Bytes big = ShortFrame::Build(0x17, Bytes(98, 0xFF));
  const Bytes out = ToLongFrame(big, LongForm::kEa);
  EXPECT_EQ(LongFrame::PayloadLength(out), 98u);
  EXPECT_EQ(out.size(), 103u);
  EXPECT_TRUE(VerifyFrame(out, out.size()));
}

TEST(Fault, HangUpAfterNResponses) {
  FaultPlan plan;
  plan.hangUpAfter = 1;
  FaultInjector faults(plan);
  // hangUpAfter of 1 lets one response through; the second is replaced by a hang-up that carries
  // no bytes.
  EXPECT_FALSE(faults.Apply(kResponse).hangUp);
  const Delivery d = faults.Apply(kResponse);
  EXPECT_TRUE(d.hangUp);
  EXPECT_TRUE(d.chunks.empty());
}

TEST(Fault, DroppedResponsesDoNotUseUpOtherFaults) {
  FaultPlan plan;
  plan.dropNext = 1;
  plan.corruptNext = 1;
  plan.hangUpAfter = 1;
  FaultInjector faults(plan);
  // The dropped response consumes only dropNext, so the corruption and the hang-up count still
  // apply to the responses that follow.
  EXPECT_TRUE(faults.Apply(kResponse).chunks.empty());
  const Bytes second = Joined(faults.Apply(kResponse));
  EXPECT_FALSE(VerifyFrame(second, second.size()));
  EXPECT_TRUE(faults.Apply(kResponse).hangUp);
}

TEST(Fault, StaleAnswerRidesBehindResponsesOfItsCodeInTheSameWrite) {
  const Bytes functions = ShortFrame::Build(0x1F, Bytes{0x00, 0x01});
  FaultPlan plan;
  plan.staleNext = 1;
  plan.splitNext = 1;
  FaultInjector faults(plan);
  // Another code neither gets it nor uses it up.
  EXPECT_EQ(Joined(faults.Apply(kResponse)), kResponse);
  const Delivery d = faults.Apply(functions);
  ASSERT_FALSE(d.chunks.empty());
  // The stale answer is appended after the 0x1F response, and the fault is then spent for the next
  // one.
  EXPECT_EQ(ToHex(Joined(d)), ToHex(test::Cat(functions, DefaultStaleAnswer())));
  // Glued to the response's last bytes, not a write of its own.
  const Bytes& last = d.chunks.back().bytes;
  EXPECT_EQ(ToHex(Bytes(last.end() - 8, last.end())), "96 06 80 7B 00 00 00 6B");
  EXPECT_NE(d.applied.find("stale answer"), std::string::npos);
  EXPECT_EQ(Joined(faults.Apply(functions)), functions);
}

TEST(Fault, FaultsCombineOnOneResponse) {
  FaultPlan plan;
  plan.noiseNext = 1;
  plan.splitNext = 1;
  plan.delayNext = 1;
  plan.longNext = 1;
  FaultInjector faults(plan);
  const Delivery d = faults.Apply(kResponse);
  // With noise, split, delay and long form combined, the delay goes before the first chunk and the
  // noise precedes the long-form frame.
  ASSERT_EQ(d.chunks.size(), 2u);
  EXPECT_EQ(d.chunks[0].pauseBefore, plan.delay);
  EXPECT_EQ(ToHex(Joined(d)), ToHex(test::Cat(plan.noise, HexBytes("EA 02 00 21 34 56 AD"))));
  EXPECT_NE(d.applied.find("split"), std::string::npos);
}

}  // namespace
}  // namespace trainradio::sim

namespace trainradio::sim {
namespace {

// A frequency write of group 1 with rows 2 and 3 programmed.
Bytes FrequencyWrite() {
  // Two head bytes and 16 rows of six bytes; rows left at 0xFF are unset, and rows 2 and 3 start
  // at payload offsets 8 and 14 with a three-byte value.
  Bytes payload(2 + 16 * 6, 0xFF);
  payload[0] = 0x00;
  payload[1] = 0x01;
  for (std::size_t at : {2u + 6u, 2u + 12u}) {
    payload[at] = 0x01;
    payload[at + 1] = 0x19;
    payload[at + 2] = 0x94;
  }
  return ShortFrame::Build(0x14, payload);
}

TEST(Fault, AlteredWritesKeepOneValueOneStepLowerWithAGoodCheck) {
  FaultPlan plan;
  plan.alterNextWrites = 1;
  FaultInjector faults(plan);
  // Reads and other writes pass unchanged and use up nothing.
  EXPECT_EQ(faults.AlterRequest(kResponse), kResponse);
  const Bytes write = FrequencyWrite();
  const Bytes altered = faults.AlterRequest(write);
  ASSERT_EQ(altered.size(), write.size());
  EXPECT_TRUE(VerifyFrame(altered, altered.size()));
  std::vector<std::size_t> changed;
  // The loop stops before the check byte, which is recomputed for the altered payload.
  for (std::size_t i = 0; i + 1 < write.size(); ++i) {
    if (altered[i] != write[i]) changed.push_back(i);
  }
  // Row 2's transmit frequency, 0x011994 -> 0x011993; row 3 stays.
  EXPECT_EQ(changed, std::vector<std::size_t>{4 + 2 + 6 + 2});
  // Offset 14 is 4 frame header bytes, 2 head bytes, 6 bytes for row 1 and 2 more into row 2,
  // where the low byte sits.
  EXPECT_EQ(altered[4 + 2 + 6 + 2], 0x93);
  // alterNextWrites of 1 is spent, so the same write now passes unchanged.
  EXPECT_EQ(faults.AlterRequest(write), write);
}

}  // namespace
}  // namespace trainradio::sim
