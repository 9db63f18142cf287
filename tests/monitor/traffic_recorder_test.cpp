/*
 * Checks two layers of traffic recording. RecordedLines turns one display log entry into text
 * lines, each stamped with a given time to the millisecond. TrafficRecorder gathers such lines in
 * memory and appends them to a regular file. A recorder is started on a path and fed with Add for
 * log entries or AddText for ready text. It writes on Flush, when a batch fills, on Stop, or when
 * it is destroyed. Failures come back as a Result whose error text names the path, and a failed
 * write ends the recording and drops what was pending.
 */
#include "monitor/traffic_recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "monitor/monitor_test_support.h"

namespace trainradio {
namespace {

// The last field is the milliseconds, which every expected line shows as .042.
const ui::LocalTime kTime{2026, 12, 15, 9, 30, 5, 42};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RecordedLinesTest, OneLinePerFrameOrResultWithMilliseconds) {
  struct Case {
    const char* name;
    std::string entry;
    std::string lines;
  };
  // The time in the heading's parentheses is replaced by the given time, hex digits become upper
  // case, trailing spaces go, and blank lines give no output.
  const std::vector<Case> cases = {
      {"sent frame", "\r\n\r\n发送信息(2026-12-15 09:30:05)\r\n96 04 80 42 07 57 ",
       "2026-12-15 09:30:05.042 发送信息 96 04 80 42 07 57\n"},
      {"first entry of the log", "\r\n接收信息(2026-12-15 09:30:05)\r\n96 03 80 9d ab ",
       "2026-12-15 09:30:05.042 接收信息 96 03 80 9D AB\n"},
      {"frame and its check line",
       "\r\n\r\n接收信息(2026-12-15 09:30:05)\r\n96 03 80 42 00 \r\n数据校验不正确!",
       "2026-12-15 09:30:05.042 接收信息 96 03 80 42 00\n2026-12-15 09:30:05.042 数据校验不正确!\n"},
      {"success line", "\r\n读取成功!", "2026-12-15 09:30:05.042 读取成功!\n"},
      {"frame without bytes", "\r\n\r\n发送信息(2026-12-15 09:30:05)\r\n", "2026-12-15 09:30:05.042 发送信息\n"},
      {"heading without its time", "\r\n\r\n发送信息()\r\n11 ", "2026-12-15 09:30:05.042 发送信息 11\n"},
      {"bare line feeds", "a\nb", "2026-12-15 09:30:05.042 A\n2026-12-15 09:30:05.042 B\n"},
      {"only line breaks", "\r\n\r\n", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordedLines(kTime, c.entry), c.lines);
  }
}

class TrafficRecorderTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string path = dir.path() + "/traffic.txt";
};

TEST_F(TrafficRecorderTest, AppendsToWhatTheFileHeldAndWritesOnFlush) {
  { std::ofstream(path) << "earlier\n"; }
  TrafficRecorder recorder;
  ASSERT_TRUE(recorder.Start(path).ok());
  EXPECT_TRUE(recorder.IsRecording());
  ASSERT_TRUE(recorder.Add(kTime, "\r\n读取成功!").ok());
  EXPECT_TRUE(recorder.HasPending());
  EXPECT_EQ(FileText(path), "earlier\n");  // gathered, not yet written

  ASSERT_TRUE(recorder.Flush().ok());
  EXPECT_FALSE(recorder.HasPending());
  EXPECT_EQ(FileText(path), "earlier\n2026-12-15 09:30:05.042 读取成功!\n");

  // AddText takes ready text, written as it is with no stamp.
  ASSERT_TRUE(recorder.AddText("tail\n").ok());
  ASSERT_TRUE(recorder.Stop().ok());
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(FileText(path), "earlier\n2026-12-15 09:30:05.042 读取成功!\ntail\n");
  // Stopped: further entries go nowhere.
  ASSERT_TRUE(recorder.AddText("lost\n").ok());
  EXPECT_EQ(FileText(path), "earlier\n2026-12-15 09:30:05.042 读取成功!\ntail\n");
}

TEST_F(TrafficRecorderTest, FullBatchIsWrittenWithoutWaitingForAFlush) {
  TrafficRecorder recorder;
  ASSERT_TRUE(recorder.Start(path).ok());
  const std::string line(99, 'x');
  std::size_t added = 0;
  // 100-byte lines are added until the total reaches kBatchBytes; the last one may carry it past.
  // Nothing is left pending and the file holds every byte, so filling a batch wrote it without a
  // Flush.
  while (added < TrafficRecorder::kBatchBytes) {
    ASSERT_TRUE(recorder.AddText(line + "\n").ok());
    added += line.size() + 1;
  }
  EXPECT_FALSE(recorder.HasPending());
  EXPECT_EQ(FileText(path).size(), added);
}

TEST_F(TrafficRecorderTest, DestructionWritesWhatIsPending) {
  {
    TrafficRecorder recorder;
    ASSERT_TRUE(recorder.Start(path).ok());
    ASSERT_TRUE(recorder.AddText("last words\n").ok());
  }
  EXPECT_EQ(FileText(path), "last words\n");
}

TEST_F(TrafficRecorderTest, FileThatCannotBeOpenedIsNamedInTheError) {
  TrafficRecorder recorder;
  const std::string missing = dir.path() + "/no-such-dir/traffic.txt";
  const TrafficRecorder::Result started = recorder.Start(missing);
  EXPECT_FALSE(started.ok());
  EXPECT_NE(started.error.find(missing), std::string::npos);
  EXPECT_FALSE(recorder.IsRecording());
}

TEST_F(TrafficRecorderTest, FailedWriteStopsTheRecording) {
  TrafficRecorder recorder;
  ASSERT_TRUE(recorder.Start(path).ok());
  ASSERT_TRUE(recorder.AddText("frame\n").ok());
  // A file size limit makes the write fail as a full disk would.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const TrafficRecorder::Result flushed = recorder.Flush();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(flushed.ok());
  // The error names the file, and the failed write ended the recording and dropped the pending
  // text rather than keeping it.
  EXPECT_NE(flushed.error.find(path), std::string::npos);
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_FALSE(recorder.HasPending());
}

// A recording goes only to a regular file: a FIFO, with or without a reader,
// would hold the program up or feed another program, a device swallows it.
TEST_F(TrafficRecorderTest, AnythingButARegularFileIsRefusedAtOnce) {
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string readFifo = dir.path() + "/read-fifo";
  ASSERT_EQ(::mkfifo(readFifo.c_str(), 0600), 0);
  // Opening the reader without blocking means the open does not wait for a writer.
  const UniqueFd reader(::open(readFifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(reader.get(), 0);
  const std::string socketPath = dir.path() + "/socket";
  const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding leaves a socket file at the path for Start to find.
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"FIFO with a reader", readFifo, "不是普通文件"},
      {"FIFO without a reader", fifo, "不是普通文件"},
      {"socket", socketPath, "不是普通文件"},
      {"device", "/dev/full", "不是普通文件"},
      {"directory", dir.path(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficRecorder recorder;
    const TrafficRecorder::Result started = recorder.Start(c.path);
    EXPECT_FALSE(started.ok());
    EXPECT_EQ(started.error.rfind(c.path + ": ", 0), 0u) << started.error;
    EXPECT_NE(started.error.find(c.reason), std::string::npos) << started.error;
    EXPECT_FALSE(recorder.IsRecording());
  }
  char byte = 0;
  // The reader's writer never opened, so read returns 0 or fails; a positive count would mean the
  // recorder had written into the FIFO.
  EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "nothing reached the reader";
}

}  // namespace
}  // namespace trainradio
