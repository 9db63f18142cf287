#include "protest/serial_number_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace trainradio::protest {
namespace {

namespace fs = std::filesystem;

class SerialNumberFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "serial_number_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    path_ = (dir_ / "ProTestSerial.ini").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read(const char* key) const { return IniProfile(path_).ReadString(kSerialSection, key, "<none>"); }

  fs::path dir_;
  std::string path_;
};

TEST_F(SerialNumberFileTest, MissingOrEmptyKeysGiveTheDefaults) {
  for (const std::string& content : {std::string("<no file>"), std::string("[ProTestSerial]\r\nType=\r\nSeroalPre=\r\n"
                                                                           "SeroalPreBatch=\r\nSeroalStart=\r\n"
                                                                           "SeroalEnd=\r\n")}) {
    SCOPED_TRACE(content);
    fs::remove(path_);
    if (content != "<no file>") WriteFile(content);
    ProfileResult result;
    const SerialNumbering n = SerialNumberFile(path_).Load(&result);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(n.typeIndex, 0);
    EXPECT_EQ(n.nextSequence, "0001");
    EXPECT_EQ(n.batch, "0");
    EXPECT_EQ(n.rangeStart, "0000");
    EXPECT_EQ(n.rangeEnd, "1000");
  }
}

TEST_F(SerialNumberFileTest, LoadReadsTheWindowsSpelling) {
  WriteFile("[ProTestSerial]\r\nType=7\r\nSeroalPre=0041\r\nSeroalPreBatch=3\r\nSeroalStart=0040\r\n"
            "SeroalEnd=0090\r\n");
  const SerialNumbering n = SerialNumberFile(path_).Load();
  EXPECT_EQ(n.typeIndex, 7);
  EXPECT_EQ(n.nextSequence, "0042");
  EXPECT_EQ(n.batch, "3");
  EXPECT_EQ(n.rangeStart, "0040");
  EXPECT_EQ(n.rangeEnd, "0090");
}

TEST_F(SerialNumberFileTest, UnreadableFileIsReported) {
  fs::create_directory(path_);  // a directory where the file should be
  ProfileResult result;
  const SerialNumbering n = SerialNumberFile(path_).Load(&result);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.message.find(path_), std::string::npos);
  EXPECT_EQ(n.nextSequence, "0001");
}

TEST_F(SerialNumberFileTest, RecordUseWritesWhatAnInitialiseUsed) {
  ASSERT_TRUE(SerialNumberFile(path_).RecordUse(4, "0007", "1").ok());
  EXPECT_EQ(Read(kKeyType), "4");
  EXPECT_EQ(Read(kKeyLastSequence), "0007");
  EXPECT_EQ(Read(kKeyBatch), "1");
  EXPECT_TRUE(fs::exists(path_ + ".lock"));
  EXPECT_EQ(SerialNumberFile(path_).Load().nextSequence, "0008");
}

// Two accounts share the file: the second may lock the lock file the first
// created, though it may not write it.
TEST_F(SerialNumberFileTest, AnotherAccountCanLockTheFileTheFirstCreated) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
  ASSERT_TRUE(SerialNumberFile(path_).RecordUse(4, "0007", "1").ok());
  ASSERT_EQ(chmod((path_ + ".lock").c_str(), 0644), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(SerialNumberFile(path_).RecordUse(4, "0008", "1").ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(kKeyLastSequence), "0008");
}

TEST_F(SerialNumberFileTest, FilesThatCannotBeWrittenAreReported) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> make;  // returns the file path to use
  };
  const std::vector<Case> cases = {
      {"file is a directory",
       [](const fs::path& d) {
         fs::create_directory(d / "dir.ini");
         return (d / "dir.ini").string();
       }},
      {"folder is a file",
       [](const fs::path& d) {
         std::ofstream(d / "plain") << "x";
         return (d / "plain" / "ProTestSerial.ini").string();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(dir_);
    const ProfileResult used = SerialNumberFile(path).RecordUse(4, "0001", "1");
    EXPECT_FALSE(used.ok());
    EXPECT_NE(used.message.find(path), std::string::npos) << used.message;
    const ProfileResult range = SerialNumberFile(path).SaveRange("0", "9", "0001", "1", 0);
    EXPECT_FALSE(range.ok());
    EXPECT_NE(range.message.find(path), std::string::npos) << range.message;
  }
}

TEST_F(SerialNumberFileTest, ALockHeldTooLongIsReportedNotWaitedOut) {
  const int holder = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  SerialNumberFile file(path_, std::chrono::milliseconds(30));
  const ProfileResult used = file.RecordUse(0, "0001", "1");
  EXPECT_FALSE(used.ok());
  EXPECT_NE(used.message.find(path_ + ".lock"), std::string::npos) << used.message;
  EXPECT_FALSE(file.SaveRange("0", "9", "1", "1", 0).ok());
  EXPECT_FALSE(fs::exists(path_));
  close(holder);
  EXPECT_TRUE(file.RecordUse(0, "0001", "1").ok());
}

TEST_F(SerialNumberFileTest, SaveRangeWritesAllFiveKeys) {
  ASSERT_TRUE(SerialNumberFile(path_).SaveRange("0010", "0500", "0001", "2", -1).ok());
  EXPECT_EQ(Read(kKeyRangeStart), "0010");
  EXPECT_EQ(Read(kKeyRangeEnd), "0500");
  EXPECT_EQ(Read(kKeyLastSequence), "0001");
  EXPECT_EQ(Read(kKeyBatch), "2");
  EXPECT_EQ(Read(kKeyType), "-1");
}

}  // namespace
}  // namespace trainradio::protest
