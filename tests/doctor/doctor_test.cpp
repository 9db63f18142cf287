// The doctor on pseudo-terminals: a simulated radio, a silent line, a port
// another process holds, a missing device and a port this user may not open.

#include "doctor/doctor.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "sim/pty_endpoint.h"
#include "support/temp_dir.h"

namespace trainradio::doctor {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Every test starts from this environment: selfPid carries the test process's own pid, and probe
// keeps the real identity exchange but with the shorter wait, so the whole file runs quickly even
// where nothing answers.
DoctorEnvironment QuickEnvironment() {
  DoctorEnvironment env;
  env.selfPid = static_cast<int>(::getpid());
  // The radios answer within milliseconds; a silent line need not cost 2 s a rate.
  env.probe = [](const std::string& path) { return ProbeIdentity(path, 300ms); };
  return env;
}

// Searches the findings by check name and returns the first match, or nullptr when that check
// never ran; the tests use the null result to show that a later check such as identity was
// skipped.
const Finding* FindingOf(const PortReport& report, const std::string& check) {
  for (const Finding& f : report.findings) {
    if (f.check == check) return &f;
  }
  return nullptr;
}

// Flattens the findings to their check names in report order, so one assertion can compare the
// whole sequence of checks that ran and where it stopped.
std::vector<std::string> Checks(const PortReport& report) {
  std::vector<std::string> checks;
  for (const Finding& f : report.findings) checks.push_back(f.check);
  return checks;
}

// Holds both ends of a pseudo-terminal open for its lifetime, so the slave path given by path()
// exists and opens, but nothing ever answers on it.
class Pty {
 public:
  Pty() { ::openpty(&master_, &slave_, name_, nullptr, nullptr); }
  ~Pty() {
    ::close(slave_);
    ::close(master_);
  }
  std::string path() const { return name_; }

 private:
  int master_ = -1, slave_ = -1;
  char name_[64] = {};
};

// On a live simulated line all six checks run, and the radio is found at 9600 with the machine
// code, type code and version the simulator holds.
TEST(DoctorTest, ASimulatedRadioIsFoundWithItsTypeCodeAndVersion) {
  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start()) << radio.ErrorText();
  const PortReport report = Diagnose({"COM1", radio.SlavePath(), 1}, QuickEnvironment());
  EXPECT_EQ(Checks(report), (std::vector<std::string>{"present", "driver", "permission", "busy", "modem_manager", "identity"}));
  ASSERT_TRUE(report.radio) << ReportText(report);
  EXPECT_EQ(report.radio->baud, 9600u);
  EXPECT_EQ(report.radio->machineCode, "0810001");
  EXPECT_EQ(report.radio->typeCode, radio.StateSnapshot().production.machineType);
  EXPECT_EQ(report.radio->version, radio.StateSnapshot().basic.version);
  EXPECT_FALSE(report.HasProblem()) << ReportText(report) << " (the simulator's own hold is the line, not a program in the way)";
  EXPECT_THAT(ReportText(report), HasSubstr("[正常] 9600 波特应答：机型 "));
  radio.Stop();
}

// A radio whose first answer is lost is asked again at the second rate; only
// checked answers count.
TEST(DoctorTest, EachBaudRateIsAskedInTurnAndABadCheckIsNoAnswer) {
  // answeredAt is the rate at which the radio should be found, or nullopt when no rate gives a
  // checked answer.
  struct Case {
    const char* name;
    sim::FaultPlan faults;
    std::optional<std::uint32_t> answeredAt;
  };
  // Dropping only the first reply makes 9600 fail and leaves 19200 to succeed; corrupting two
  // replies spoils the answer at both rates the silent-line test names, so no radio is reported.
  sim::FaultPlan dropFirst;
  dropFirst.dropNext = 1;
  sim::FaultPlan corruptAll;
  corruptAll.corruptNext = 2;
  const std::vector<Case> cases = {{"first answer lost", dropFirst, 19200u}, {"every answer corrupted", corruptAll, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::PtyOptions options;
    options.faults = c.faults;
    sim::PtyRadio radio(sim::RadioModel{}, options);
    ASSERT_TRUE(radio.Start());
    const PortReport report = Diagnose({radio.SlavePath(), radio.SlavePath(), std::nullopt}, QuickEnvironment());
    // Folds the found and the not-found outcomes into one optional, so both cases share a single
    // comparison.
    EXPECT_EQ(report.radio ? std::optional<std::uint32_t>(report.radio->baud) : std::nullopt, c.answeredAt) << ReportText(report);
    radio.Stop();
  }
}

TEST(DoctorTest, ASilentLineSaysNoAnswerAndWhatToCheck) {
  // A bare pty opens and is held by nothing else, so only the identity check can fail, and it
  // fails at both rates.
  Pty line;
  const PortReport report = Diagnose({"/dev/radio", line.path(), std::nullopt}, QuickEnvironment());
  ASSERT_NE(FindingOf(report, "identity"), nullptr);
  EXPECT_EQ(FindingOf(report, "identity")->level, Level::kProblem);
  EXPECT_THAT(FindingOf(report, "identity")->text, HasSubstr("无应答（以 9600 和 19200 波特发送"));
  EXPECT_THAT(FindingOf(report, "identity")->fix, HasSubstr("通电"));
  EXPECT_TRUE(report.HasProblem());
}

// A forked child opens the slave end and keeps it open until the parent closes the hold pipe, so
// Diagnose sees a second process holding the port.
TEST(DoctorTest, APortAnotherProcessHoldsNamesItsPidAndIsNotProbed) {
  Pty line;
  // ready carries the child's one-byte report of whether its open worked; hold is never written,
  // so the child's read on it returns only when the parent closes the write end.
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    // Nothing of this process but the pipes: it must not hold the line's other end.
    for (int fd = 3; fd < 1024; ++fd) {
      // Descriptors 0 to 2 are kept, and the loop stops at 1023.
      if (fd != ready[1] && fd != hold[0]) ::close(fd);
    }
    // O_NOCTTY keeps the pty from becoming the child's controlling terminal.
    const int fd = ::open(line.path().c_str(), O_RDWR | O_NOCTTY);
    (void)!::write(ready[1], fd >= 0 ? "1" : "0", 1);
    char c;
    (void)!::read(hold[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  // Blocks until the child has tried the open; a '1' means the line is now held, so Diagnose
  // cannot run before the hold exists.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  // Diagnose runs while the child still holds the line; hold[1] is closed only afterwards, which
  // lets the child read end of file and exit.
  const PortReport report = Diagnose({"COM3", line.path(), 3}, QuickEnvironment());
  ::close(hold[1]);
  ::waitpid(holder, nullptr, 0);
  ASSERT_NE(FindingOf(report, "busy"), nullptr) << ReportText(report);
  EXPECT_EQ(FindingOf(report, "busy")->level, Level::kProblem);
  EXPECT_THAT(FindingOf(report, "busy")->text, HasSubstr("（PID " + std::to_string(holder) + "）"));
  EXPECT_THAT(FindingOf(report, "busy")->fix, HasSubstr("kill " + std::to_string(holder)));
  // A port found busy ends the checks before the identity probe.
  EXPECT_EQ(FindingOf(report, "identity"), nullptr) << "a held port is not asked";
  // hold[1] was already closed to release the child, so only the other three ends remain to close.
  for (int fd : {ready[0], ready[1], hold[0]}) ::close(fd);
}

// The device path lies in an empty temporary folder, so the present check fails; the recorded
// adapter list supplies the one adapter to name and its by-path link for the suggested mapping.
TEST(DoctorTest, AMissingDeviceEndsTheChecksNamingTheAdaptersPresent) {
  trainradio::testing::TempDir temp;
  ports::RecordedDeviceSource adapters;
  adapters.Add(ports::ParseProperties(
      "DEVPATH=/devices/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0\nDEVNAME=/dev/ttyUSB0\nSUBSYSTEM=tty\nID_BUS=usb\n"
      "ID_MODEL_FROM_DATABASE=CH340 serial converter\nID_PATH=pci-0000:00:14.0-usb-0:2:1.0\n"
      "DEVLINKS=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0\n"));
  DoctorEnvironment env = QuickEnvironment();
  env.source = &adapters;
  env.sysRoot = temp.path();  // no adapter without its driver
  const PortReport report = Diagnose({"COM2", temp.path() + "/ttyUSB1", 2}, env);
  // After a missing device only the driver check still runs, and nothing after it.
  EXPECT_EQ(Checks(report), (std::vector<std::string>{"present", "driver"}));
  EXPECT_THAT(report.findings[0].text, HasSubstr("现有适配器：/dev/ttyUSB0（CH340 serial converter）"));
  // The suggested fix maps the requested port number, 2, to the adapter's stable by-path link
  // rather than to its ttyUSB0 name.
  EXPECT_EQ(report.findings[0].fix, "trainradio-cli ports map 2 /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
  EXPECT_TRUE(report.HasProblem());
}

// The tests run as root: the doctor then runs as another account, on a
// terminal that, as a serial device usually is, only root and the dialout
// group may use.
TEST(DoctorTest, APortThisUserMayNotOpenNamesTheGroupAndIsNotProbed) {
  // Changing to another uid needs root, so elsewhere the test is skipped rather than failed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
  Pty line;
  const group* dialout = ::getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  // Root as owner, dialout as group and mode 0660 leave only root and dialout members able to read
  // and write the slave.
  ASSERT_EQ(::chown(line.path().c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(::chmod(line.path().c_str(), 0660), 0);
  // The child writes its report text into this pipe, and the parent reads it to end of file.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The supplementary groups are cleared before the gid and uid change, because after setresuid
    // the process can no longer change them; any failure exits with 99, which the exit-status
    // check turns into a failure.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(99);
    }
    DoctorEnvironment env = QuickEnvironment();
    env.selfPid = static_cast<int>(::getpid());
    // The child's exit status carries HasProblem: 1 with a problem, 0 without.
    const PortReport report = Diagnose({"COM1", line.path(), 1}, env);
    // PROBED is appended only when an identity finding exists, so the parent can tell from the
    // text alone whether a probe ran.
    const std::string text = ReportText(report) + (FindingOf(report, "identity") ? "PROBED" : "");
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(report.HasProblem() ? 1 : 0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  // The parent closed its write end first, so once the child exits read returns 0 and the loop
  // ends.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // An exit of 1 means the child reached its report and found a problem; 99 would mean the change
  // of account failed.
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_THAT(text, HasSubstr("[问题] 用户 nobody 不能读写 " + line.path()));
  EXPECT_THAT(text, HasSubstr("只有 dialout 组的成员可以打开它"));
  EXPECT_THAT(text, HasSubstr("解决：sudo usermod -aG dialout \"$USER\"，然后注销并重新登录"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("PROBED")));
}

// DiagnoseAll returns one report per request in the order given: the silent COM1 yields no radio,
// and the simulated COM2 yields one.
TEST(DoctorTest, AllPortsAreLookedAtTogetherAndReportedInOrder) {
  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start());
  Pty silent;
  const std::vector<PortReport> reports =
      DiagnoseAll({{"COM1", silent.path(), 1}, {"COM2", radio.SlavePath(), 2}}, QuickEnvironment());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].port, "COM1");
  EXPECT_FALSE(reports[0].radio);
  EXPECT_EQ(reports[1].port, "COM2");
  EXPECT_TRUE(reports[1].radio) << ReportText(reports[1]);
  radio.Stop();
}

}  // namespace
}  // namespace trainradio::doctor
