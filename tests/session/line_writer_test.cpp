/*
 * Tests LineWriter, which writes LineJobs to a link either from its own writer thread, timed by a
 * clock, or on timers of an event loop. A job sent while the line is free is written at once on
 * the caller's thread and returned as an ImmediateWrite. Otherwise Send queues it, returns nothing
 * and can give the planned time. When a queued job goes out, a LineReport is delivered before the
 * write itself, and a failed report follows a failed write. The Journal records writes and reports
 * from any thread in one order, and ManualLinkClock lets the test step time and count the writer's
 * waits.
 */
#include "session/line_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/blocking_loop.h"
#include "support/fake_link.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using namespace std::chrono_literals;

// Writes and reports in one journal, from whichever thread: shows what came first.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::size_t Count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // An entry counts when it starts with the prefix, because rfind from position 0 matches only
    // there.
    for (const auto& e : entries_) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class JournalLink : public testing::FakeLink {
 public:
  explicit JournalLink(Journal& journal) : journal_(journal) {}
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    journal_.Add("write " + std::to_string(bytes[0]));
    // A short write returns one byte fewer than asked.
    return shortWrite ? count - 1 : count;
  }
  // A fixed mark lets the reports show which mark was taken before the write.
  ReceivePosition MarkBeforeWrite() override { return 7; }
  bool shortWrite = false;

 private:
  Journal& journal_;
};

LineJob Job(std::uint8_t id, std::chrono::milliseconds hold = 50ms, std::chrono::milliseconds pause = 0ms,
            bool flushOnClose = false) {
  // The frame's first byte is the id, so each journal entry "write <id>" names its job.
  return LineJob{id, {id, 0x00}, pause, hold, flushOnClose};
}

// Waits, bounded, for something another thread does.
template <class Done>
bool Eventually(Done done) {
  // Polls every 1 ms for up to 5000 tries, then checks once more.
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

class WriterThreadTest : public ::testing::Test {
 protected:
  WriterThreadTest()
      : writer(loop, link, LineDriver::kWriterThread, clock, [this](const LineReport& r) {
          journal.Add((r.kind == LineReport::Kind::kWritten ? "reported " : "failed ") + std::to_string(r.jobId) +
                      " mark " + std::to_string(r.mark));
        }) {
    // Starts the writer thread, which waits on `clock` for due jobs.
    writer.Start();
  }
  // The writer thread has asked how long to wait `n` times: it waits now.
  void UntilWaiting(int n) { ASSERT_TRUE(Eventually([&] { return clock->BoundedWaits() >= n; })); }

  BlockingLoop loop;
  std::shared_ptr<ManualLinkClock> clock = std::make_shared<ManualLinkClock>();
  Journal journal;
  JournalLink link{journal};
  LineWriter writer;
};

TEST_F(WriterThreadTest, AFreeLineIsWrittenAtOnceOnTheCallingThreadWithoutAReport) {
  const std::optional<ImmediateWrite> now = writer.Send(Job(1));
  ASSERT_TRUE(now);
  EXPECT_FALSE(now->failed);
  EXPECT_EQ(now->written.jobId, 1u);
  // The immediate write carries the mark taken before it, and no report is sent for it.
  EXPECT_EQ(now->written.mark, 7u);
  EXPECT_EQ(journal.entries(), std::vector<std::string>{"write 1"});
}

TEST_F(WriterThreadTest, NothingGoesOutBeforeTheHoldEndsAndItsReportComesBeforeTheWrite) {
  ASSERT_TRUE(writer.Send(Job(1)));
  EventLoop::TimePoint planned{};
  ASSERT_FALSE(writer.Send(Job(2), &planned));
  // Job 1 holds the line from 0 for 50 ms, so job 2 is planned for 50.
  EXPECT_EQ(planned, EventLoop::TimePoint(50ms));
  UntilWaiting(1);
  // Advancing only after the thread waits keeps each step deterministic. At 49 ms it waits again
  // and nothing new has been written.
  clock->Advance(49ms);
  UntilWaiting(2);
  EXPECT_EQ(journal.Count("write"), 1u);
  clock->Advance(1ms);
  ASSERT_TRUE(Eventually([&] { return journal.Count("write") == 2; }));
  // The report for job 2 is journaled before job 2's write.
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"write 1", "reported 2 mark 7", "write 2"}));
}

TEST_F(WriterThreadTest, AShortWriteIsReportedAsFailedAfterItsWrite) {
  ASSERT_TRUE(writer.Send(Job(1)));
  link.shortWrite = true;
  ASSERT_FALSE(writer.Send(Job(2)));
  clock->Advance(50ms);
  ASSERT_TRUE(Eventually([&] { return journal.Count("failed") == 1; }));
  // A short write is reported as failed after the write, with mark 0.
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"write 1", "reported 2 mark 7", "write 2", "failed 2 mark 0"}));
}

TEST_F(WriterThreadTest, StoppingDropsWhatIsQueuedAndEndsTheThread) {
  ASSERT_TRUE(writer.Send(Job(1)));
  ASSERT_FALSE(writer.Send(Job(2)));
  // Stop(false) drops the queued job 2, so a later clock step writes nothing. A second Stop does
  // nothing.
  writer.Stop(false);
  clock->Advance(1s);
  EXPECT_EQ(journal.entries(), std::vector<std::string>{"write 1"});
  writer.Stop(false);  // again: nothing
}

TEST_F(WriterThreadTest, StoppingWithFlushWritesTheMarkedFramesWithTheirPausesAndWaitsOutTheLastHold) {
  ASSERT_TRUE(writer.Send(Job(1)));
  ASSERT_FALSE(writer.Send(Job(2)));
  ASSERT_FALSE(writer.Send(Job(3, 50ms, 0ms, true)));
  UntilWaiting(1);
  std::atomic<bool> stopped{false};
  // Stop(true) blocks until it finishes, so it runs on another thread. It drops job 2, writes the
  // marked job 3 once job 1's hold ends at 50, and returns only after job 3's own 50 ms hold.
  std::thread closer([&] {
    writer.Stop(true);
    stopped = true;
  });
  // The marked frame waits for the hold of the write before it...
  UntilWaiting(2);
  EXPECT_EQ(journal.Count("write"), 1u);
  clock->Advance(50ms);
  ASSERT_TRUE(Eventually([&] { return journal.Count("write") == 2; }));
  // ... and the close for its own hold.
  UntilWaiting(3);
  EXPECT_FALSE(stopped.load());
  clock->Advance(50ms);
  closer.join();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"write 1", "reported 3 mark 7", "write 3"}));
}

TEST(LineWriterLoopTimersTest, QueuedFramesGoOutOnTimersOfTheLoopAtTheirDueTimes) {
  ui::HeadlessHost host;
  Journal journal;
  JournalLink link{journal};
  std::vector<std::uint64_t> reportedAt;
  // With loop timers there is no clock; writes follow the host's virtual time. Job 2's 100 ms
  // pause starts when the line is free at 50, so it goes out at 150, and job 3 follows at 200
  // after job 2's hold.
  LineWriter writer(host.eventLoop(), link, LineDriver::kLoopTimers, nullptr, [&](const LineReport& r) {
    journal.Add("reported " + std::to_string(r.jobId));
    reportedAt.push_back(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(r.at.time_since_epoch()).count()));
  });
  writer.Start();
  ASSERT_TRUE(writer.Send(Job(1)));
  ASSERT_FALSE(writer.Send(Job(2, 50ms, 100ms)));  // 0x16: 100 ms after the line is free
  ASSERT_FALSE(writer.Send(Job(3)));
  host.Advance(149);
  EXPECT_EQ(journal.Count("write"), 1u);
  host.Advance(1);
  EXPECT_EQ(journal.Count("write"), 2u);
  host.Advance(50);
  EXPECT_EQ(journal.entries(),
            (std::vector<std::string>{"write 1", "reported 2", "write 2", "reported 3", "write 3"}));
  EXPECT_EQ(reportedAt, (std::vector<std::uint64_t>{150, 200}));
  // Closing drops what is queued; nothing fires afterwards.
  ASSERT_FALSE(writer.Send(Job(4)));
  // Stopping without flush drops job 4 and its timer.
  writer.Stop(false);
  host.Advance(1000);
  EXPECT_EQ(journal.Count("write"), 3u);
}

}  // namespace
}  // namespace trainradio
