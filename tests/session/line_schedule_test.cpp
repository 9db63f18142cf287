#include "session/line_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace trainradio {
namespace {

using namespace std::chrono_literals;
using TimePoint = LineSchedule::TimePoint;

TimePoint At(int ms) { return TimePoint(std::chrono::milliseconds(ms)); }

struct Queued {
  int queuedAtMs;
  int pauseBeforeMs;
  int holdMs;
};

struct ScheduleCase {
  const char* name;
  std::vector<Queued> jobs;      // in the order they are queued
  std::vector<int> writtenAtMs;  // when each goes out, each written when due
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
  *os << c.name << ":";
  for (const Queued& q : c.jobs) *os << " [at " << q.queuedAtMs << " pause " << q.pauseBeforeMs << " hold " << q.holdMs << "]";
}

class LineScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

// Queues each job at its time and writes each one when it is due, as the line
// writer does, in whichever order the two come.
TEST_P(LineScheduleTest, EachFrameGoesOutWhenThePausesBeforeItHaveEnded) {
  const ScheduleCase& c = GetParam();
  LineSchedule schedule;
  std::vector<int> written;
  std::vector<TimePoint> planned;
  std::size_t next = 0;
  while (next < c.jobs.size() || !schedule.empty()) {
    const std::optional<TimePoint> due = schedule.NextDue();
    if (next < c.jobs.size() && (!due || At(c.jobs[next].queuedAtMs) <= *due)) {
      const Queued& q = c.jobs[next];
      LineJob job;
      job.id = next + 1;
      job.frame = {0x96};
      job.pauseBefore = std::chrono::milliseconds(q.pauseBeforeMs);
      job.hold = std::chrono::milliseconds(q.holdMs);
      planned.push_back(schedule.Push(std::move(job), At(q.queuedAtMs)));
      ++next;
      continue;
    }
    ASSERT_FALSE(schedule.TakeDue(*due - 1ms)) << "nothing goes out before it is due";
    const std::optional<LineJob> job = schedule.TakeDue(*due);
    ASSERT_TRUE(job);
    schedule.Wrote(*job, *due);
    written.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due->time_since_epoch()).count()));
  }
  EXPECT_EQ(written, c.writtenAtMs);
  std::vector<int> plannedMs;
  for (const TimePoint& p : planned) {
    plannedMs.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(p.time_since_epoch()).count()));
  }
  EXPECT_EQ(plannedMs, c.writtenAtMs) << "the time planned when queued is the time it goes out";
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, LineScheduleTest,
    ::testing::Values(
        ScheduleCase{"AFreeLineWritesAtOnce", {{0, 0, 50}}, {0}},
        ScheduleCase{"EveryWriteHoldsTheLineForTheNext", {{0, 0, 50}, {0, 0, 50}, {0, 0, 50}}, {0, 50, 100}},
        // 0x16 of a read: its 100 ms count from when the line is free, however
        // early the answer before came.
        ScheduleCase{"PauseBeforeAfterAnEarlyAnswer", {{0, 0, 50}, {10, 100, 50}}, {0, 150}},
        ScheduleCase{"PauseBeforeAfterALateAnswer", {{0, 0, 50}, {80, 100, 50}}, {0, 180}},
        // A production test's switch to the test channel: 50 + 500 ms.
        ScheduleCase{"TestSwitchHoldsTheNextRequest", {{0, 0, 550}, {5, 0, 50}}, {0, 550}},
        // An up-down step: 50 + 100 ms before the next step may go.
        ScheduleCase{"UpDownStepHold", {{0, 0, 150}, {20, 0, 150}, {40, 0, 150}}, {0, 150, 300}},
        // A frame typed in the monitor: 50 + 50 ms.
        ScheduleCase{"HandSentFrameHold", {{0, 0, 100}, {30, 0, 50}}, {0, 100}},
        ScheduleCase{"QueuedAfterTheHoldEndedGoesWhenQueued", {{0, 0, 50}, {300, 0, 50}}, {0, 300}},
        // A reply queued while a request's answer is handled goes first; the
        // chain's next request follows behind it.
        ScheduleCase{"FramesQueuedTogetherKeepTheirOrder", {{0, 0, 50}, {10, 0, 50}, {10, 0, 50}}, {0, 50, 100}},
        ScheduleCase{"AllPausesAddUpBehindEachOther", {{0, 0, 50}, {0, 100, 50}, {0, 100, 50}}, {0, 150, 300}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& p) { return std::string(p.param.name); });

TEST(LineScheduleFreeTest, TheLineIsFreeWhenNothingIsQueuedAndTheHoldHasEnded) {
  LineSchedule schedule;
  EXPECT_TRUE(schedule.FreeAt(At(0)));
  LineJob job{1, {0x96}, 0ms, 50ms, false};
  schedule.Wrote(job, At(100));
  EXPECT_FALSE(schedule.FreeAt(At(149)));
  EXPECT_TRUE(schedule.FreeAt(At(150)));
  EXPECT_EQ(schedule.freeAt(), At(150));
  schedule.Push(LineJob{2, {0x96}, 0ms, 50ms, false}, At(200));
  EXPECT_FALSE(schedule.FreeAt(At(200))) << "a queued frame goes first";
  EXPECT_FALSE(schedule.TakeDue(At(199)));
  EXPECT_TRUE(schedule.TakeDue(At(200)));
  EXPECT_TRUE(schedule.FreeAt(At(200)));
}

TEST(LineScheduleFreeTest, ClosingKeepsOnlyTheFramesMarkedToGoOutBeforeTheDeviceCloses) {
  LineSchedule schedule;
  schedule.Push(LineJob{1, {0x01}, 0ms, 50ms, false}, At(0));
  schedule.Push(LineJob{2, {0x02}, 0ms, 50ms, true}, At(0));
  schedule.Push(LineJob{3, {0x03}, 100ms, 50ms, false}, At(0));
  schedule.Push(LineJob{4, {0x04}, 0ms, 50ms, true}, At(0));
  const std::vector<LineJob> kept = schedule.TakeFlushOnClose();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, 2u);
  EXPECT_EQ(kept[1].id, 4u);
  EXPECT_TRUE(schedule.empty());
  EXPECT_FALSE(schedule.NextDue());
}

}  // namespace
}  // namespace trainradio
