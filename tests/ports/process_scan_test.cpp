// Who holds a device open, who sits at a pseudo-terminal's other end, and
// whether a process of a given name runs: real processes, and a made /proc
// for what cannot be made real.

#include "ports/process_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace trainradio::ports {
namespace {

namespace fs = std::filesystem;

// A child process named `name` that opens `path` (when given) and waits
// until it is dropped; none of the parent's descriptors stay open in it.
class NamedChild {
 public:
  NamedChild(const std::string& name, const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(hold_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1] && fd != hold_[0]) ::close(fd);
      }
      ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
      const int fd = path.empty() ? 0 : ::open(path.c_str(), O_RDWR | O_NOCTTY);
      const char ok = fd >= 0 ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(hold_[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    char ok = '0';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    opened_ = ok == '1';
  }
  ~NamedChild() {
    ::close(hold_[1]);
    ::waitpid(pid_, nullptr, 0);
  }
  int pid() const { return pid_; }
  bool opened() const { return opened_; }

 private:
  int pid_ = -1;
  int hold_[2] = {-1, -1};
  bool opened_ = false;
};

TEST(ProcessScanTest, NamesTheHolderByPidAndNameButNotTheTerminalsOtherEnd) {
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  trainradio::testing::TempDir temp;
  const std::string stable = temp.path() + "/usb-adapter-if00-port0";
  fs::create_symlink(name, stable);
  {
    NamedChild holder("radio-holder", name);
    ASSERT_TRUE(holder.opened());
    const HolderScan scan = ProcessesHolding({name, stable, "/dev/absent-tty"});
    // This test holds the master: it is the line, as a simulated radio is.
    ASSERT_EQ(scan.holders.count(name), 1u);
    EXPECT_EQ(scan.holders.at(name), (std::vector<ProcessRef>{{holder.pid(), "radio-holder"}}));
    EXPECT_EQ(scan.holders.at(stable), scan.holders.at(name)) << "a stable name finds the holder of its node";
    ASSERT_EQ(scan.peers.count(name), 1u);
    EXPECT_EQ(scan.peers.at(name).front().pid, ::getpid());
    EXPECT_EQ(scan.holders.count("/dev/absent-tty"), 0u);
  }
  EXPECT_EQ(ProcessesHolding({name}).holders.count(name), 0u) << "gone with the process";
  ::close(slave);
  ::close(master);
}

TEST(ProcessScanTest, FindsARunningModemManagerByName) {
  EXPECT_TRUE(ProcessesNamed(kModemManagerName).empty());
  NamedChild manager(kModemManagerName, "");
  const std::vector<ProcessRef> found = ProcessesNamed(kModemManagerName);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, manager.pid());
}

// Another user's process whose descriptors cannot be listed is counted.
TEST(ProcessScanTest, CountsProcessesWhoseOpenFilesCannotBeRead) {
  trainradio::testing::TempDir proc;
  fs::create_directories(proc.path() + "/41");
  std::ofstream(proc.path() + "/41/comm") << "minicom\n";
  std::ofstream(proc.path() + "/41/fd") << "";  // not a folder: cannot be listed
  fs::create_directories(proc.path() + "/self");
  const HolderScan scan = ProcessesHolding({"/dev/null"}, proc.path());
  EXPECT_EQ(scan.unreadable, 1);
  EXPECT_TRUE(scan.holders.empty());
  EXPECT_EQ(ProcessesNamed("minicom", proc.path()), (std::vector<ProcessRef>{{41, "minicom"}}));
}

}  // namespace
}  // namespace trainradio::ports
