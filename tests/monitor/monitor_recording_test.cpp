// The monitor's recording to a file and the saving of its display.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame_log_formatter.h"
#include "monitor/monitor_dialog.h"
#include "monitor/monitor_test_support.h"

namespace trainradio {
namespace {

// Reads the file as raw bytes; a file that is absent or cannot be read gives an empty string,
// because nothing is inserted into the string stream.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The monitor is opened in the constructor, so each test starts with a live dialog over the host,
// state and temporary folder of MonitorTest.
class MonitorRecordingTest : public testing::MonitorTest {
 protected:
  MonitorRecordingTest() { OpenMonitor(); }

  // Builds an entry the way the program logs a frame, with the host's time at the moment of the
  // call, so the heading carries that time.
  std::string Sent(const Bytes& bytes) { return FrameLogFormatter::SentText(host.Now(), bytes.data(), bytes.size()); }
  std::string Received(const Bytes& bytes) {
    return FrameLogFormatter::ReceivedText(host.Now(), bytes.data(), bytes.size());
  }

  // The answer is queued before the menu item is chosen, because choosing it opens the save dialog
  // at once; a failed ASSERT here ends only this helper, not the test.
  void StartRecording(const std::string& file) {
    host.AnswerFileDialog(file);
    ASSERT_TRUE(monitor->ChooseMenu(kIdMonitorRecordToFile));
  }

  // dir belongs to the base fixture, which is built first, so its path is ready when this member
  // is set.
  std::string path = dir.path() + "/traffic.txt";
};

TEST_F(MonitorRecordingTest, EveryEntryIsAppendedInOrderWithItsMilliseconds) {
  StartRecording(path);
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  const ui::FileDialogRequest& asked = host.fileDialogs()[0].request;
  EXPECT_TRUE(asked.save);
  EXPECT_FALSE(asked.overwritePrompt);  // appended to, never replaced
  EXPECT_EQ(asked.defaultExtension, "txt");
  EXPECT_TRUE(monitor->IsRecording());
  EXPECT_TRUE(monitor->IsMenuChecked(kIdMonitorRecordToFile));
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1) - 记录中");

  // The clock moves 5 ms and then 120 ms, so the sent frame is stamped .005 and the three later
  // entries all .125, since no time passes between them.
  host.Advance(5);
  state.AppendLog(0x42, Sent({0x96, 0x04, 0x80, 0x42, 0x07, 0x57}));
  host.Advance(120);
  // One entry holding a frame and its check line is recorded as two lines with the same stamp.
  state.AppendLog(0x42, Received({0x96, 0x03, 0x80, 0x42, 0xd5}) + "\r\n数据校验不正确!");
  state.AppendLog(0x42, "\r\n读取成功!");
  // Gathered in memory: the file is written in batches, not per entry.
  EXPECT_EQ(FileText(path), "");

  // Unlike AppendLog, which the later tests show reaching display and file in upper case, this
  // entry keeps its own case in the file.
  state.AppendLogAsIs("\r\n备份: /tmp/backups/terminal-x.ini");
  host.Advance(kRecordFlushMs);
  const std::string expected =
      "2026-12-15 09:30:00.000 开始记录(Port:1)\n"
      "2026-12-15 09:30:00.005 发送信息 96 04 80 42 07 57\n"
      "2026-12-15 09:30:00.125 接收信息 96 03 80 42 D5\n"
      "2026-12-15 09:30:00.125 数据校验不正确!\n"
      "2026-12-15 09:30:00.125 读取成功!\n"
      "2026-12-15 09:30:00.125 备份: /tmp/backups/terminal-x.ini\n";
  // Every line, the start line first, comes out in the order it was added.
  EXPECT_EQ(FileText(path), expected);

  // Chosen again, the item stops the recording; later entries stay out.
  ASSERT_TRUE(monitor->ChooseMenu(kIdMonitorRecordToFile));
  EXPECT_FALSE(monitor->IsRecording());
  EXPECT_FALSE(monitor->IsMenuChecked(kIdMonitorRecordToFile));
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1)");
  // This entry reaches only the display; advancing the clock again proves nothing more is written
  // after the stop line.
  state.AppendLog(0x42, "\r\n写入成功!");
  host.Advance(kRecordFlushMs);
  EXPECT_EQ(FileText(path), expected + "2026-12-15 09:30:00.625 停止记录\n");
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(MonitorRecordingTest, NothingIsLostWhenTheDisplayLetsEntriesGo) {
  StartRecording(path);
  // 8100 characters are enough to put the display log past its limit.
  const std::string big = "\r\n" + std::string(8100, 'x');
  state.AppendLog(0, big);            // the log is now past its limit
  state.AppendLog(0, "\r\nfirst");    // ... so it is emptied before this one
  monitor->Click(kIdMonitorClearLog);
  state.AppendLog(0, "\r\nsecond");
  monitor->Click(kIdMonitorStopLog);  // display stopped
  state.AppendLog(0, "\r\nthird");
  // The display keeps only the entry added between the clear and the stop; the file still receives
  // all four.
  EXPECT_EQ(state.MonitorLogText, "SECOND");

  // Stopping writes everything pending without any clock advance, so every stamp shows the unmoved
  // .000.
  ASSERT_TRUE(monitor->ChooseMenu(kIdMonitorRecordToFile));
  const std::string stamp = "2026-12-15 09:30:00.000 ";
  EXPECT_EQ(FileText(path), stamp + "开始记录(Port:1)\n" + stamp + std::string(8100, 'X') + "\n" + stamp +
                                "FIRST\n" + stamp + "SECOND\n" + stamp + "THIRD\n" + stamp + "停止记录\n");
}

TEST_F(MonitorRecordingTest, RecordingAppendsToAnExistingFile) {
  { std::ofstream(path) << "yesterday\n"; }
  StartRecording(path);
  state.AppendLog(0, "\r\ntoday");
  // Destroying the dialog ends the recording, so the pending entry and the stop line follow the
  // old content.
  monitor.reset();  // the program ends: what is pending reaches the file
  EXPECT_EQ(FileText(path),
            "yesterday\n2026-12-15 09:30:00.000 开始记录(Port:1)\n2026-12-15 09:30:00.000 TODAY\n"
            "2026-12-15 09:30:00.000 停止记录\n");
}

TEST_F(MonitorRecordingTest, CancelledOrUnopenableFileStartsNothing) {
  // An empty answer is the cancelled dialog: recording does not start and no message is shown.
  host.AnswerFileDialog(std::nullopt);
  ASSERT_TRUE(monitor->ChooseMenu(kIdMonitorRecordToFile));
  EXPECT_FALSE(monitor->IsRecording());
  EXPECT_TRUE(host.messageBoxes().empty());

  const std::string missing = dir.path() + "/gone/traffic.txt";
  StartRecording(missing);
  EXPECT_FALSE(monitor->IsRecording());
  EXPECT_FALSE(monitor->IsMenuChecked(kIdMonitorRecordToFile));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  // The rfind at position 0 is a starts-with check: the message begins with its prefix and the
  // path, and any text after them is left unchecked.
  EXPECT_EQ(host.messageBoxes()[0].text.rfind(std::string("无法记录到文件：") + missing, 0), 0u);

  // A FIFO nobody reads is refused at once, not waited on.
  const std::string fifo = dir.path() + "/fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  StartRecording(fifo);
  EXPECT_FALSE(monitor->IsRecording());
  ASSERT_EQ(host.messageBoxes().size(), 2u);
  EXPECT_EQ(host.messageBoxes()[1].text, "无法记录到文件：" + fifo + ": 不是普通文件（设备、管道或套接字）");
}

TEST_F(MonitorRecordingTest, FailedWriteStopsTheRecordingAndSaysSo) {
  const std::string full = dir.path() + "/full.txt";
  StartRecording(full);
  ASSERT_TRUE(monitor->IsRecording());
  state.AppendLog(0, "\r\nframe");
  // A file size limit makes every write fail as a full disk would.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  // The flush happens under the limit; the limit and the handler are put back straight after,
  // before any assertion can end the test with them still in force.
  host.Advance(kRecordFlushMs);
  host.Pump();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(monitor->IsRecording());
  EXPECT_FALSE(monitor->IsMenuChecked(kIdMonitorRecordToFile));
  EXPECT_EQ(monitor->Caption(), "收发数据显示(Port:1)");
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text.rfind("记录到文件已停止：" + full + ": ", 0), 0u);
  // Only the icon bits of the flags are compared, so the message has to carry the warning icon.
  EXPECT_EQ(host.messageBoxes()[0].flags & ui::mb::kIconMask, ui::mb::kIconWarning);
  // The display goes on as before.
  state.AppendLog(0, "\r\nnext");
  // The frame was added before the failure, so the display holds both entries.
  EXPECT_EQ(state.MonitorLogText, "FRAME\r\nNEXT");
}

TEST_F(MonitorRecordingTest, SaveShownWritesTheDisplayAsItStands) {
  state.AppendLog(0x42, Sent({0x96, 0x03, 0x80, 0x21, 0x34}));
  state.AppendLog(0x42, "\r\n读取成功!");
  const std::string saved = dir.path() + "/shown.txt";
  host.AnswerFileDialog(saved);
  ASSERT_TRUE(monitor->ChooseMenu(kIdMonitorSaveShown));
  // Unlike the recording, which appends, saving the display asks before replacing a file.
  EXPECT_TRUE(host.fileDialogs().back().request.overwritePrompt);
  // The first entry keeps one of its two line breaks, as on screen.
  const std::string shown = "\n发送信息(2026-12-15 09:30:00)\n96 03 80 21 34 \n读取成功!\n";
  EXPECT_EQ(FileText(saved), shown);

  // A folder cannot be replaced by a file: told, and the folder stays.
  const std::string folder = dir.path() + "/folder.txt";
  std::filesystem::create_directory(folder);
  host.AnswerFileDialog(folder);
  ASSERT_TRUE(monitor->ChooseMenu(kIdMonitorSaveShown));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text.rfind("显示内容无法保存：", 0), 0u);
  // The failed save leaves the folder as it was.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace trainradio
