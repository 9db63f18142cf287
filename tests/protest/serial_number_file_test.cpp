#include "protest/serial_number_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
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

  ClaimRequest Request(int sequence, int start = 0, int end = 1000) const {
    ClaimRequest r;
    r.typeIndex = 4;
    r.sequence = sequence;
    r.batch = "1";
    r.rangeStart = start;
    r.rangeEnd = end;
    return r;
  }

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

TEST_F(SerialNumberFileTest, ClaimPersistsTheNumberAndTheBatch) {
  SerialNumberFile file(path_);
  const ClaimResult r = file.Claim(Request(7));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.sequence, 7);
  EXPECT_EQ(Read(kKeyType), "4");
  EXPECT_EQ(Read(kKeyLastSequence), "0007");
  EXPECT_EQ(Read(kKeyBatch), "1");
  EXPECT_TRUE(fs::exists(path_ + ".lock"));
}

TEST_F(SerialNumberFileTest, ATakenNumberMovesToTheNextFree) {
  SerialNumberFile file(path_);
  ASSERT_TRUE(file.Claim(Request(5)).ok());
  struct Case {
    int proposed;
    int issued;
  };
  // Proposals at or below the last used number move past it; higher ones stand.
  for (const Case c : {Case{5, 6}, Case{3, 7}, Case{20, 20}, Case{20, 21}}) {
    const ClaimResult r = file.Claim(Request(c.proposed));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sequence, c.issued) << c.proposed;
  }
}

TEST_F(SerialNumberFileTest, RangeIsCheckedOnTheIssuedNumber) {
  SerialNumberFile file(path_);
  ASSERT_TRUE(file.Claim(Request(9999, 0, 9999)).ok());
  const ClaimResult r = file.Claim(Request(9999, 0, 9999));
  EXPECT_EQ(r.error, ClaimError::kOutOfRange);
  EXPECT_EQ(Read(kKeyLastSequence), "9999");
  EXPECT_EQ(file.Claim(Request(10, 10, 20)).error, ClaimError::kOutOfRange);  // 10000 is the next free
}

TEST_F(SerialNumberFileTest, FilesThatCannotBeWrittenIssueNothing) {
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
    const ClaimResult r = SerialNumberFile(path).Claim(Request(1));
    EXPECT_EQ(r.error, ClaimError::kFile);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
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
  const ClaimResult r = file.Claim(Request(1));
  EXPECT_EQ(r.error, ClaimError::kFile);
  EXPECT_NE(r.message.find(path_ + ".lock"), std::string::npos) << r.message;
  EXPECT_FALSE(file.SaveRange("0", "9", "1", "1", 0).ok());
  EXPECT_FALSE(file.RecordUse(0, "0001", "1").ok());
  EXPECT_FALSE(fs::exists(path_));
  close(holder);
  EXPECT_TRUE(file.Claim(Request(1)).ok());
}

TEST_F(SerialNumberFileTest, SaveRangeWritesAllFiveKeys) {
  ASSERT_TRUE(SerialNumberFile(path_).SaveRange("0010", "0500", "0001", "2", -1).ok());
  EXPECT_EQ(Read(kKeyRangeStart), "0010");
  EXPECT_EQ(Read(kKeyRangeEnd), "0500");
  EXPECT_EQ(Read(kKeyLastSequence), "0001");
  EXPECT_EQ(Read(kKeyBatch), "2");
  EXPECT_EQ(Read(kKeyType), "-1");
}

// Two programs claiming numbers at the same time, each proposing the number
// after its own last one, as two pages on one machine do.
TEST_F(SerialNumberFileTest, TwoProcessesNeverIssueTheSameNumber) {
  constexpr int kClaimsPerProcess = 40;
  int pipes[2][2];
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(pipe(pipes[p]), 0);
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      close(pipes[p][0]);
      SerialNumberFile file(path_);
      int next = 1;
      for (int i = 0; i < kClaimsPerProcess; ++i) {
        const ClaimResult r = file.Claim(Request(next, 0, 9999));
        const int issued = r.ok() ? r.sequence : -1;
        if (write(pipes[p][1], &issued, sizeof issued) != sizeof issued) _exit(2);
        next = issued + 1;
      }
      _exit(0);
    }
    close(pipes[p][1]);
  }
  std::vector<int> issued;
  for (int p = 0; p < 2; ++p) {
    int value = 0;
    while (read(pipes[p][0], &value, sizeof value) == sizeof value) issued.push_back(value);
    close(pipes[p][0]);
    int status = 0;
    waitpid(children[p], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(issued.size(), 2u * kClaimsPerProcess);
  EXPECT_EQ(std::count(issued.begin(), issued.end(), -1), 0);
  const std::set<int> unique(issued.begin(), issued.end());
  EXPECT_EQ(unique.size(), issued.size());
  char last[16];
  std::snprintf(last, sizeof last, "%04d", *unique.rbegin());
  EXPECT_EQ(Read(kKeyLastSequence), last);
}

}  // namespace
}  // namespace trainradio::protest
