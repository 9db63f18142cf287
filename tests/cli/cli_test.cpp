/*
 * Runs the command-line program end to end against simulated radios on pseudo-terminals, each test
 * inside CliFixture's private settings folder. A test starts a PtyRadio, calls Cli or
 * RunCliCaptured with the words a user would type, then checks the exit status, the printed text,
 * the files left behind and the radio's state snapshot. In these tests status 0 is success, 1 a
 * line failure or a declined confirmation, and 2 a refusal before the radio is used. Several tests
 * do the same job through the settings window or a second radio, to show the command line gives
 * identical files and states. Table-driven cases use SCOPED_TRACE so that a failure names its
 * case.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "sim/pty_endpoint.h"
#include "support/broken_settings.h"
#include "support/e2e_rig.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode so CR LF endings survive, which lets the comparisons below be byte
// for byte.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test the fixture's private settings folder, its production-test password file and the
// Cli and Path helpers.
class CliTest : public testing::CliFixture {};

// Starts the simulated radio and returns it. A failed start is recorded with the radio's error
// text, but the test goes on and its later steps fail with their own messages.
sim::PtyRadio& Started(sim::PtyRadio& radio) {
  EXPECT_TRUE(radio.Start()) << radio.ErrorText();
  return radio;
}

// Compares the file written by "terminal read" with the one the settings window saves after its
// three reads. They must match, so the command line writes exactly the window's format.
TEST_F(CliTest, TerminalReadWritesTheFileTheWindowWouldSave) {
  sim::PtyRadio radio;
  Started(radio);
  const Run run = Cli(radio, {"terminal", "read", "--out", Path("cli.ini")});
  ASSERT_EQ(run.status, 0) << run.err;

  // The same read and save done through the window.
  testing::E2eRig rig;
  // Copies the command line's radio state into the rig's simulated radio, so both reads see
  // identical settings.
  rig.radio.WithModel([&](sim::RadioModel& m) {
    m.MutableState() = radio.StateSnapshot();
    return 0;
  });
  TerminalSettingsDialog dialog(rig.state);
  dialog.Create(nullptr);
  rig.Attach(dialog);
  dialog.basicPage().Click(kIdReadButton);
  // Waits until the newest log line is the manual-power success message, which the test treats as
  // the end of the basic page's read.
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.log.empty() && rig.log.back().find("人工功率读取成功!") != std::string::npos; }));
  // Waits up to 3000 for the user page's read button to become enabled. The result is not
  // asserted, because the click and wait that follow fail if the button had no effect.
  rig.WaitFor([&] { return dialog.userPage().IsEnabled(kIdUserReadButton); }, 3000);
  dialog.userPage().Click(kIdUserReadButton);
  ASSERT_TRUE(rig.WaitFor([&] { return rig.log.back().find("身份信息读取成功!") != std::string::npos; }));
  dialog.userPage().Click(kIdReadDispatchButton);
  ASSERT_TRUE(rig.WaitFor([&] { return rig.log.back().find("列调参数读取成功!") != std::string::npos; }));
  // Queues the answer for the save dialog before Save is clicked, so the dialog returns window.ini
  // without any input.
  rig.host.AnswerFileDialog(Path("window.ini"));
  dialog.Click(kIdSaveFileButton);
  ASSERT_TRUE(rig.WaitForMessageBox("文件保存成功!"));

  // Byte-for-byte equality, so line endings, key order and number formatting must all match as
  // well.
  EXPECT_EQ(ReadFile(Path("cli.ini")), ReadFile(Path("window.ini")));
}

// A radio whose settings differ from a factory-fresh one.
sim::RadioModel ChangedRadio() {
  // Changes one channel, the manual power, the first dispatch entry, every value of tuning sets 0
  // to 5 and the first band value. A copy that kept the defaults would therefore show.
  sim::RadioModel model;
  auto& s = model.MutableState();
  s.basic.channels[4] = {0x011994, 0x011AAA, 0x80};  // group 1, row 5
  s.basic.manualPower = 0x10;
  s.user.dispatch[0] = {7, 9, 2};
  for (std::size_t set = 0; set < 6; ++set) {
    for (std::size_t v = 0; v < s.production.tuning[set].size(); ++v) {
      // Each tuning byte is 10*set+v+1, so set 2 value 3 is 24, and no value equals its neighbour
      // in the same or the next set.
      s.production.tuning[set][v] = static_cast<std::uint8_t>(10 * set + v + 1);
    }
  }
  s.production.band[0] = 0x011994;
  return model;
}

// Without --yes the write stops with status 1 after printing the confirmation question. With --yes
// it succeeds, and reading the target back gives a file identical to the source's.
TEST_F(CliTest, TerminalWriteThenReadRoundTrips) {
  sim::PtyRadio source(ChangedRadio()), target;
  Started(source);
  Started(target);
  ASSERT_EQ(Cli(source, {"terminal", "read", "--out", Path("a.ini")}).status, 0);
  const Run declined = Cli(target, {"terminal", "write", "--in", Path("a.ini")});
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.err.find("确认写录数据?"), std::string::npos);
  ASSERT_EQ(Cli(target, {"--yes", "terminal", "write", "--in", Path("a.ini")}).status, 0);
  ASSERT_EQ(Cli(target, {"terminal", "read", "--out", Path("b.ini")}).status, 0);
  // Makes sure the changed channel reached the file, so the equality below is not just between two
  // default files.
  EXPECT_NE(ReadFile(Path("a.ini")).find("SendFrequency05=4505250"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("a.ini")), ReadFile(Path("b.ini")));
  // Also compares the radio state itself, not only the files made from it.
  EXPECT_EQ(source.StateSnapshot().basic.channels[4], target.StateSnapshot().basic.channels[4]);
}

// The file's "Type" says only handheld or not: a radio of another kind than
// handheld keeps its kind, a handheld one becomes a section chief's.
TEST_F(CliTest, TerminalWriteKeepsTheRadiosKindWhereTheFileCannotTellIt) {
  sim::PtyRadio source(ChangedRadio());  // section chief on channel 1: "Type=1"
  Started(source);
  ASSERT_EQ(Cli(source, {"terminal", "read", "--out", Path("a.ini")}).status, 0);
  ASSERT_NE(ReadFile(Path("a.ini")).find("\r\nType=1\r\n"), std::string::npos);
  struct KindCase {
    std::uint8_t before, after;
  };
  // Each case starts a default radio whose first dispatch entry has kind `before`. After the
  // Type=1 file is written, only kind 0 changes (to 2), while kinds 1, 2 and 3 keep their value.
  for (const KindCase c : {KindCase{0, 2}, KindCase{1, 1}, KindCase{2, 2}, KindCase{3, 3}}) {
    // Cast to int so the uint8 kind prints as a number, not as a character.
    SCOPED_TRACE(static_cast<int>(c.before));
    sim::RadioModel model;
    model.MutableState().user.dispatch[0].radioType = c.before;
    sim::PtyRadio target(std::move(model));
    Started(target);
    const Run run = Cli(target, {"--yes", "terminal", "write", "--in", Path("a.ini")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(target.StateSnapshot().user.dispatch[0].radioType, c.after);
  }
}

// Replaces the line that starts with `key=` by `line` ("" removes it).
std::string WithLine(const std::string& file, const std::string& key, const std::string& line) {
  // Matches only a key that follows a CR LF, so the file's first line is never hit. Because "=" is
  // part of the search, "DH" does not match a longer key that starts with DH. An absent key
  // returns the file unchanged.
  const std::size_t at = file.find("\r\n" + key + "=");
  if (at == std::string::npos) return file;
  const std::size_t end = file.find("\r\n", at + 2);
  // The kept tail starts with the CR LF that ended the old line. For "a\r\nDH=5\r\nb", removing DH
  // gives "a\r\nb" and the line "DH=0" gives "a\r\nDH=0\r\nb".
  return file.substr(0, at) + (line.empty() ? "" : "\r\n" + line) + file.substr(end);
}

// Every bad input must end with status 2 and the "nothing was sent" notice. No request may reach
// the radio, and its state must stay the factory default.
TEST_F(CliTest, TerminalWriteChecksTheWholeFileAndSendsNothingWhenItIsBad) {
  sim::PtyRadio source;
  Started(source);
  ASSERT_EQ(Cli(source, {"terminal", "read", "--out", Path("good.ini")}).status, 0);
  const std::string good = ReadFile(Path("good.ini"));
  std::string random(600, '\0');
  // Bytes come from (i*7919+13)%251, so they stay within 0 to 250 and include zeros. For example,
  // i=0 gives 13 and i=1 gives 151.
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
  // Nothing ever writes to this FIFO, so a blocking open for reading would hang the test. The case
  // expects it to be refused as not a regular file.
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::string path;
    std::string content;  // written to `path` unless empty
    std::vector<std::string> lines;
  };
  // Each expected text must appear in stderr. The missing-keys and range cases list several
  // problems in one file, so all of them are reported rather than only the first, and range errors
  // also give the line within the file.
  const Case cases[] = {
      {"missing file", Path("missing.ini"), "", {Path("missing.ini") + ": "}},
      {"random bytes", Path("random.ini"), random, {"不是终端参数文件：没有 [TelSet] 段"}},
      {"a device", "/dev/zero", "", {"/dev/zero: ", "不是普通文件"}},
      {"a FIFO", Path("fifo.ini"), "", {"不是普通文件"}},
      {"another kind of file", Path("protest.ini"), "[ProTest]\r\nPTT Hold=1\r\n", {"没有 [TelSet] 段"}},
      {"missing keys", Path("short.ini"), WithLine(WithLine(good, "PTT Hold", ""), "DH", ""),
       {Path("short.ini") + ": PTT Hold: 缺少此项", Path("short.ini") + ": DH: 缺少此项"}},
      {"values out of range", Path("range.ini"),
       WithLine(WithLine(WithLine(good, "PTT Hold", "PTT Hold=99999"), "SendFrequency03", "SendFrequency03=4576100"),
                "DH", "DH=0"),
       {Path("range.ini") + ":5: PTT Hold: 99999 超出范围，应为 0~255",
        Path("range.ini") + ":19: SendFrequency03: 4576100 不在12.5kHz频点上，可用 4576000 或 4576125",
        Path("range.ini") + ":67: DH: 0 超出范围，应为 1~255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty content means the path is used as it stands: an absent file, a device or the FIFO made
    // above.
    if (!c.content.empty()) std::ofstream(c.path, std::ios::binary) << c.content;
    std::atomic<int> requests{0};
    sim::PtyRadio target;
    // Counts every request frame the simulated radio receives, so the case can show that none was
    // sent.
    target.SetTrafficLog([&requests](const sim::TrafficEvent& e) {
      if (e.kind == sim::TrafficEvent::Kind::kRequest) ++requests;
    });
    Started(target);
    const Run run = Cli(target, {"--yes", "terminal", "write", "--in", c.path});
    EXPECT_EQ(run.status, 2);
    for (const std::string& line : c.lines) EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent to the radio"), std::string::npos) << run.err;
    EXPECT_EQ(requests.load(), 0);
    // A fresh target per case, compared with a default model's state, shows that not even part of
    // a write took place.
    EXPECT_EQ(target.StateSnapshot(), sim::RadioModel{}.State());
  }
}

// Read must print each step's success line, print the overall and identity lines once each, and
// produce the output file by a single create or rename, never by writing in place under its final
// name.
TEST_F(CliTest, TerminalReadNamesEachStepAndSavesTheFileOnce) {
  sim::PtyRadio radio;
  Started(radio);
  // Non-blocking, so the drain loop below ends when the queue is empty instead of waiting for more
  // events.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Watches the settings folder, where Path places once.ini, for creations, renames into it and
  // closes after writing.
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  const Run run = Cli(radio, {"terminal", "read", "--out", Path("once.ini")});
  ASSERT_EQ(run.status, 0) << run.err;

  for (const char* step : {"读取版本信息成功", "公共参数读取成功", "信道频率读取成功", "信道功能读取成功",
                           "人工功率读取成功", "身份信息读取成功", "列调参数读取成功"}) {
    EXPECT_NE(run.out.find(std::string(step) + "\n"), std::string::npos) << step << "\n" << run.out;
  }
  // Counts occurrences of a line in stdout, searching again one character past each hit.
  const auto count = [&run](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = run.out.find(line); at != std::string::npos; at = run.out.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("数据读取成功\n"), 1u) << run.out;
  EXPECT_EQ(count("身份信息读取成功\n"), 1u) << run.out;

  // The file appears under its name once: one replace, never a write in place.
  int appearances = 0;
  int writesInPlace = 0;
  alignas(inotify_event) char buffer[8192];
  // Reads until read returns -1 on the empty non-blocking queue or 0, and takes every queued
  // event.
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Events on the watched folder itself have len 0 and no name, so they are skipped.
      if (event->len > 0 && std::string(event->name) == "once.ini") {
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) ++appearances;
        if (event->mask & IN_CLOSE_WRITE) ++writesInPlace;
      }
      // Events vary in length: the fixed header is followed by len bytes of name, padding
      // included.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  // One appearance with no IN_CLOSE_WRITE under the final name means the content was written
  // elsewhere and moved in. A create followed by a write would count one of each.
  EXPECT_EQ(appearances, 1);
  EXPECT_EQ(writesInPlace, 0);
}

// A production-test read-all from a calibrated radio, written to a default radio, must copy the
// band values and the tuning sets.
TEST_F(CliTest, ProtestReadAllThenWriteAllCopiesTheCalibration) {
  sim::PtyRadio source(ChangedRadio()), target;
  Started(source);
  Started(target);
  // Both commands need the production-test password file that the fixture writes.
  const std::string pw = Path("pw");
  ASSERT_EQ(Cli(source, {"--password-file", pw, "protest", "read-all", "--out", Path("p.ini")}).status, 0);
  ASSERT_EQ(Cli(target, {"--password-file", pw, "protest", "write-all", "--in", Path("p.ini")}).status, 0);
  const auto a = source.StateSnapshot();
  const auto b = target.StateSnapshot();
  EXPECT_EQ(a.production.band, b.production.band);
  for (std::size_t set = 0; set < 6; ++set) {
    SCOPED_TRACE(set);
    // The reserved byte (index 2 of the radio's set) is never written.
    for (std::size_t v : {0u, 1u, 3u, 4u, 5u, 6u, 7u}) {
      EXPECT_EQ(a.production.tuning[set][v], b.production.tuning[set][v]);
    }
  }
  // Guards against both sides simply being default: the target's first tuning value must differ
  // from the factory value.
  EXPECT_NE(sim::RadioModel{}.State().production.tuning[0][0], b.production.tuning[0][0]);
}

TEST_F(CliTest, WrongPasswordIsRefusedBeforeAnythingIsSent) {
  sim::PtyRadio radio;
  Started(radio);
  // The right password in upper case: it must be refused, so the comparison respects case, and no
  // output file may appear.
  std::ofstream(dir_ / "bad") << "4QUART\n";
  const Run run = Cli(radio, {"--password-file", Path("bad"), "protest", "read-all", "--out", Path("p.ini")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("密码不正确!"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("p.ini")));
}

// A dropped response ends in the generic connection failure text, and a hang-up ends in the
// closed-port text. Each case also requires the other's text to be absent and no output file to be
// left.
TEST_F(CliTest, LineFailuresGiveStatusOneWithTheirOwnText) {
  struct Case {
    const char* name;
    sim::FaultPlan faults;
    const char* text;
    const char* notText;
  };
  sim::FaultPlan dropped;
  dropped.dropNext = 1;
  sim::FaultPlan lost;  // the radio hangs up at the third request
  lost.hangUpAfter = 2;
  // Each case pairs a fault plan with the text it must produce and the text it must not produce.
  const Case cases[] = {
      {"dropped response", dropped, "操作失败！请检查设备连接是否正常？", "串口已关闭"},
      // A lost port ends the chain at once, without waiting for a time-out.
      {"lost port", lost, "串口已关闭，操作未完成！", "操作失败！请检查设备连接是否正常？"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::PtyOptions options;
    options.faults = c.faults;
    sim::PtyRadio radio(sim::RadioModel{}, options);
    Started(radio);
    const Run run = Cli(radio, {"terminal", "read", "--out", Path("t.ini")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.notText), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("t.ini")));
  }
}

// "send" takes hex bytes as separate words, echoes them in upper case (8c becomes 8C) and prints
// the answer after the receive heading.
TEST_F(CliTest, SendPrintsTheAnswerInMonitorForm) {
  sim::PtyRadio radio;
  Started(radio);
  // The monitor's own password, which differs from the production-test one in the fixture's pw
  // file.
  std::ofstream(Path("monitor-pw")) << "plumb7\n";
  const Run run = Cli(radio, {"--password-file", Path("monitor-pw"), "send", "96", "03", "80", "99", "8c"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("96 03 80 99 8C"), std::string::npos);
  EXPECT_NE(run.out.find("接收信息("), std::string::npos);
  EXPECT_NE(run.out.find("96 1E 80 9A"), std::string::npos) << run.out;
}

// An answer whose check fails is shown with the monitor's line under it.
TEST_F(CliTest, SendMarksAnAnswerWhoseCheckFails) {
  sim::PtyOptions options;
  // The next answer comes back with a failing check, yet its bytes are still printed, with the
  // check failure text.
  options.faults.corruptNext = 1;
  sim::PtyRadio radio(sim::RadioModel{}, options);
  Started(radio);
  std::ofstream(Path("monitor-pw")) << "plumb7\n";
  const Run run = Cli(radio, {"--password-file", Path("monitor-pw"), "send", "96", "03", "80", "99", "8c"});
  EXPECT_NE(run.out.find("96 1E 80 9A"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("数据校验不正确!"), std::string::npos) << run.out;
}

// A hand-typed frame goes out only behind the monitor's password.
TEST_F(CliTest, SendNeedsTheMonitorPassword) {
  sim::PtyRadio radio;
  Started(radio);
  // Passing true adds the production-test pw file. It must be refused with status 2, and the frame
  // must not be echoed.
  const Run run = Cli(radio, {"send", "96", "03", "80", "99", "8c"}, true);  // the production-test password
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("密码不正确!"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("96 03 80 99 8C"), std::string::npos) << run.out;
}

// The monitor asks for its password as the window does, and takes only a
// regular file to record to; both before the port is opened.
TEST_F(CliTest, MonitorNeedsItsPasswordAndARegularFileBeforeThePort) {
  std::ofstream(Path("monitor-pw")) << "plumb7\n";
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // A port path that does not exist: its name in stderr shows that the program got as far as the
  // port.
  const std::string device = "/dev/trainradio-no-such-device";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // part of stderr
  };
  const Case cases[] = {
      {"production-test password", {"--password-file", Path("pw"), "monitor"}, "密码不正确!"},
      {"FIFO to record to", {"--password-file", Path("monitor-pw"), "monitor", "--log", Path("fifo")},
       "cannot record: " + Path("fifo") + ": 不是普通文件"},
      {"folder that is not there", {"--password-file", Path("monitor-pw"), "monitor", "--log", Path("no/t.txt")},
       "cannot record: " + Path("no/t.txt")},
      {"right password, then the port", {"--password-file", Path("monitor-pw"), "monitor"}, device},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Puts the nonexistent port in front of each case, so reaching the port always fails and names
    // the device.
    args.insert(args.begin(), {"--port", device});
    const Run run = testing::RunCliCaptured(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // Only the last case may get as far as the port. For the others the device name must be
    // absent, so the password and record-file checks came first.
    if (c.err != device) {
      EXPECT_EQ(run.err.find(device), std::string::npos) << "no port opened: " << run.err;
    }
  }
  // The refused FIFO is still a FIFO, so the monitor neither replaced nor removed it.
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
}

TEST_F(CliTest, PortsShowTheMappingOfTheSettings) {
  // Only COM2 is set. COM1 still shows its default device, so the settings file's ports are laid
  // over the defaults.
  std::ofstream(dir_ / "trainradio.ini") << "[Ports]\r\nCOM2=/dev/ttyS1\r\n";
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"ports"}, out, err), 0);
  EXPECT_NE(out.str().find("COM1 -> /dev/ttyUSB0"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("COM2 -> /dev/ttyS1"), std::string::npos) << out.str();
}

// Lines of the settings that are read as nothing are named; the command runs.
TEST_F(CliTest, LinesReadAsNothingAreNamedAndTheCommandRuns) {
  // Keep=3 on the first line lies outside any section, and the backup directory is relative. Both
  // are reported on stderr while "ports" still succeeds, and the backup directory falls back to
  // the settings folder's "backups".
  std::ofstream(dir_ / "trainradio.ini") << "Keep=3\r\n[Ports]\r\nCOM2=/dev/ttyS1\r\n[Backup]\r\nDirectory=backups\r\n";
  const Run run = testing::RunCliCaptured({"ports"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("COM2 -> /dev/ttyS1"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("第 1 行的键不在任何 [节] 之下"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("[Backup] Directory=backups 不是绝对路径，仍使用 " + Path("backups")), std::string::npos)
      << run.err;
}

// Output and input paths are used exactly as given: no ".ini" is added, directories and devices
// are refused with status 2, and only regular files are written.
TEST_F(CliTest, PathsAreTakenAsGivenAndOnlyRegularFilesWritten) {
  sim::PtyRadio radio;
  Started(radio);
  fs::create_directory(Path("folder"));
  const std::string pw = Path("pw");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;        // part of stderr ("" for none)
    std::string written;    // a file that must exist afterwards ("" for none)
    std::string notMade;    // a file that must not
  };
  const Case cases[] = {
      {"name without a dot", {"terminal", "read", "--out", Path("Train")}, 0, "", Path("Train"), Path("Train.ini")},
      {"directory as --out", {"terminal", "read", "--out", Path("folder")}, 2, Path("folder") + ": a directory", "",
       Path("folder.ini")},
      {"device as --out", {"terminal", "read", "--out", "/dev/full"}, 2, "/dev/full: not a regular file", "",
       "/dev/full.ini"},
      {"directory as read-all --out", {"--password-file", pw, "protest", "read-all", "--out", Path("folder")}, 2,
       Path("folder") + ": a directory", "", Path("folder.ini")},
      {"directory as --in", {"--yes", "terminal", "write", "--in", Path("folder")}, 2, Path("folder") + ":", "",
       Path("folder.ini")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Run run = Cli(radio, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.err.empty()) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // In every case stderr must not mention ".ini", so no extension was tried behind the user's
    // back.
    EXPECT_EQ(run.err.find(".ini"), std::string::npos) << run.err;
    if (!c.written.empty()) {
      EXPECT_TRUE(fs::is_regular_file(c.written));
    }
    EXPECT_FALSE(fs::exists(c.notMade));
    // Removes a file under /dev, should one have been made, so a failing case leaves nothing
    // behind there.
    if (c.notMade.rfind("/dev/", 0) == 0) fs::remove(c.notMade);
  }
}

// With a file size limit of 512 the save fails. The run must exit 2, name t.ini, and leave neither
// t.ini nor a temporary whose name starts with "t.ini.".
TEST_F(CliTest, AFailedWriteIsAnError) {
  sim::PtyRadio radio;
  Started(radio);
  // A file size limit makes the save fail as a full disk would.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Run run = Cli(radio, {"terminal", "read", "--out", Path("t.ini")});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("文件保存失败!"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(Path("t.ini")), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Path("t.ini")));
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find("t.ini."), std::string::npos) << entry.path();
  }
}

// The password file is read only when it is a regular file whose first line is at most 1024 bytes.
// CR LF endings and a missing final newline are both accepted.
TEST_F(CliTest, PasswordFileIsReadOnlyWhenItIsASmallRegularFile) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  std::ofstream(Path("crlf"), std::ios::binary) << "4quart\r\nsecond line\n";
  std::ofstream(Path("bare"), std::ios::binary) << "4quart";
  std::ofstream(Path("long"), std::ios::binary) << std::string(2000, 'a');
  struct Case {
    const char* name;
    std::string path;
    std::string err;
  };
  // `protest init` without its values: a good password gets as far as the usage line.
  const Case cases[] = {
      {"CR LF line end", Path("crlf"), "protest init needs YEAR BATCH TYPE"},
      {"no line end", Path("bare"), "protest init needs YEAR BATCH TYPE"},
      {"endless device", "/dev/zero", "/dev/zero: not a regular file"},
      {"FIFO without writer", Path("fifo"), Path("fifo") + ": not a regular file"},
      {"directory", Path("folder"), Path("folder") + ": a directory"},
      {"first line above 1 KB", Path("long"), "first line is longer than 1024 bytes"},
      {"absent", Path("absent"), Path("absent") + ": no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    // "protest init" without its values fails with status 2 either way. The message shows whether
    // the password was accepted (the usage line) or the file was refused.
    EXPECT_EQ(RunCli({"--password-file", c.path, "protest", "init"}, out, err), 2);
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
  }
}

// Each broken-settings case must stop both a command that needs no radio and one that names a
// port. Both must exit 2, name the settings folder and the reason in stderr, and print nothing on
// stdout.
TEST_F(CliTest, UnusableSettingsStopEveryCommandAndAreNamed) {
  for (const auto& c : testing::BrokenSettingsCases()) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / c.name;
    fs::create_directories(root);
    const std::string settingsDir = c.make(root.string());
    ::setenv("TRAINRADIO_CONFIG_DIR", settingsDir.c_str(), 1);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"ports"},
                                                {"--port", "1", "terminal", "read", "--out", Path("t.ini")}}) {
      std::ostringstream out, err;
      EXPECT_EQ(RunCli(args, out, err), 2);
      EXPECT_NE(err.str().find(settingsDir), std::string::npos) << err.str();
      EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
      // The default port's device must not appear, so nothing was done with ports before the
      // settings were refused.
      EXPECT_EQ(err.str().find("ttyUSB0"), std::string::npos) << err.str();
      EXPECT_EQ(out.str(), "");
    }
  }
}

// A plain TEST without the fixture. Each malformed command line must fail with status 2, and its
// stderr must contain the text naming the cause.
TEST(CliUsageTest, FailuresNameTheirCause) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {{"--password-file", "/trainradio-no-such-file", "send", "96", "03", "80", "99", "8c"}, 2,
       "/trainradio-no-such-file"},
      {{"send", "96", "0g"}, 2, "请输入正确的16进制字符串!"},
      {{"--baud", "4800", "ports"}, 2, "--baud must be 9600 or 19200"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{}, 2, "no command given"},
      {{"terminal", "read"}, 2, "terminal read needs --out FILE"},
      {{"terminal", "write"}, 2, "terminal write needs --in FILE"},
      {{"terminal", "diff"}, 2, "terminal diff needs --in FILE"},
      {{"terminal", "diff", "Train.ini", "--in", "T2.ini"}, 2, "terminal diff: unexpected word \"Train.ini\""},
      {{"terminal", "restore", "a.ini", "b.ini"}, 2, "terminal restore: unexpected word \"b.ini\""},
      {{"monitor", "--log"}, 2, "--log needs a value"},
      {{"protest", "read-all", "--out", "p.ini", "--sequence", "7"}, 2, "--sequence belongs to protest init only"},
      {{"protest", "init", "26", "1", "4", "--sequence"}, 2, "--sequence needs a value"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RunCli(c.args, out, err), c.status);
    EXPECT_NE(err.str().find(c.text), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace trainradio::cli
