// `trainradio-cli protest`: what it refuses before anything is sent, what it
// prints while it works, and the codes it issues.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "core/gbk.h"
#include "protest/protest_parameter_file.h"
#include "records/record_store.h"
#include "sim/pty_endpoint.h"
#include "support/damaged_journal.h"
#include "support/system_settings_file.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;

// Builds its own temporary config directory with mkdtemp instead of the shared fixture. It counts
// the simulator's requests so each refusal can be shown to have sent nothing.
class ProtestCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trainradio-cli-protest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
    // std::string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.c_str(), 1);
    std::ofstream(dir_ / "pw") << "4quart\n";
    radio.SetTrafficLog([this](const sim::TrafficEvent& e) {
      if (e.kind == sim::TrafficEvent::Kind::kRequest) ++requests;
    });
    ASSERT_TRUE(radio.Start()) << radio.ErrorText();
  }
  // XDG_CONFIG_DIRS is unset as well because the system-settings tests set it. The error_code
  // overload of remove_all keeps a cleanup failure from throwing out of TearDown.
  void TearDown() override {
    radio.Stop();
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
    ::unsetenv("XDG_CONFIG_DIRS");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  using Run = testing::CliRun;
  // Puts the port, the password file and `protest` in front of the words given.
  Run Protest(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", radio.SlavePath(), "--password-file", Path("pw"), "protest"});
    return testing::RunCliCaptured(args);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A complete parameter file as read-all writes it, with `change` applied.
  std::string CompleteFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& change) {
    protest::BandTexts band{"4000000", "4000000", "4200000", "4200000", "4400000", "4400000", "4200000", "4200000"};
    // Value-initialised, so every parameter set starts at zero.
    protest::ParameterSets sets{};
    const std::string path = Path(name);
    EXPECT_TRUE(protest::SaveParameterFile(path, band, sets).ok());
    IniProfile profile(path);
    for (const auto& [key, value] : change) {
      if (value == "<delete>") {
        EXPECT_TRUE(profile.DeleteKey(protest::kParameterSection, key).ok());
      } else {
        EXPECT_TRUE(profile.WriteString(protest::kParameterSection, key, value).ok());
      }
    }
    return path;
  }

  // Opens a new store on the config directory's database at each call, so each query sees what
  // earlier CLI runs wrote.
  std::unique_ptr<records::RecordStore> Records() {
    records::StoreConfig config;
    config.sqlitePath = Path("records.sqlite3");
    return records::MakeRecordStore(config);
  }
  std::vector<records::JournalEntry> Journal() {
    std::vector<records::JournalEntry> journal;
    const records::StoreStatus status = Records()->Journal({}, journal);
    EXPECT_TRUE(status.ok()) << status.message;
    return journal;
  }
  std::vector<records::TestEntry> Tests() {
    std::vector<records::TestEntry> tests;
    const records::StoreStatus status = Records()->Tests({}, tests);
    EXPECT_TRUE(status.ok()) << status.message;
    return tests;
  }
  // Returns the backup with the latest modification time. Ties go to the entry iterated later
  // because of `>=`. The directory_iterator throws if the backups directory does not exist, and
  // the result is empty if it holds no files.
  std::string NewestBackup() const {
    std::string newest;
    fs::file_time_type when{};
    for (const auto& entry : fs::directory_iterator(dir_ / "backups")) {
      if (newest.empty() || entry.last_write_time() >= when) {
        newest = entry.path().string();
        when = entry.last_write_time();
      }
    }
    return newest;
  }

  fs::path dir_;
  sim::PtyRadio radio;
  std::atomic<int> requests{0};
};

// Every case must exit with kExitUsage, name each listed problem on stderr and print nothing on
// stdout. Afterwards no request has been sent and the radio's state equals its state from before.
TEST_F(ProtestCommandTest, WriteAllRefusesAFileThatCannotBeSentWhole) {
  {
    std::ofstream random(Path("random.bin"), std::ios::binary);
    // A deterministic 4096-byte file that is not a parameter file.
    for (int i = 0; i < 4096; ++i) random.put(static_cast<char>((i * 7919 + 13) % 251));
  }
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"missing", Path("absent.ini"), {"文件不存在"}},
      {"random bytes", Path("random.bin"), {"不是生产测试参数文件"}},
      {"device", "/dev/zero", {"不是普通文件"}},
      {"FIFO", Path("fifo"), {"不是普通文件"}},
      {"missing keys", CompleteFile("gaps.ini", {{"接收频率06", "<delete>"}, {"频率调整C2", "<delete>"}}),
       {"接收频率06：缺少此键", "频率调整C2：缺少此键"}},
      {"values that do not fit",
       CompleteFile("wide.ini", {{"功率控制A1", "9999999"}, {"灵敏度B2", ""}, {"发射频率02", "4505300"}}),
       {"功率控制A1（第 10 行）：9999999 超出范围，应为 0~255", "灵敏度B2（第 36 行）：未填写，应为 0~255",
        "发射频率02（第 3 行）：4505300 不在12.5kHz频点上"}},
  };
  // The snapshot is taken once, before all the cases, so the final comparison covers every refusal
  // together.
  const sim::RadioState before = radio.StateSnapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Run run = Protest({"write-all", "--in", c.file});
    EXPECT_EQ(run.status, kExitUsage);
    for (const std::string& text : c.said) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(requests.load(), 0);
  EXPECT_EQ(radio.StateSnapshot(), before);
}

// Checks the progress of read-all line by line, and where write-all's progress starts after its
// backup.
TEST_F(ProtestCommandTest, ProgressNamesWhatEachStepReadOrWrote) {
  const Run read = Protest({"read-all", "--out", Path("p.ini")});
  ASSERT_EQ(read.status, kExitOk) << read.err;
  std::vector<std::string> lines;
  std::istringstream out(read.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // The machine answer first: the results go into the records under its code.
  std::vector<std::string> expected{"读取机型和版本信息成功"};
  // Two passes of a band line, each followed by three pairs of lines. With the first line that
  // gives 1 + 2 × (1 + 3 × 2) = 15 expected lines. Only those first 15 are compared, so more
  // output may follow.
  for (int power = 0; power < 2; ++power) {
    expected.push_back("读取频段成功");
    for (int point = 0; point < 3; ++point) {
      expected.push_back("切换频率成功");
      expected.push_back("基本参数读取成功");
    }
  }
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_NE(read.err.find("全部数据读取成功!"), std::string::npos);

  const Run write = Protest({"write-all", "--in", Path("p.ini")});
  ASSERT_EQ(write.status, kExitOk) << write.err;
  // The backup's reads come first; the write begins with the band.
  const std::size_t backup = write.out.find("备份: ");
  ASSERT_NE(backup, std::string::npos) << write.out;
  // The line right after the backup line must be the band change. The newline after the backup
  // text, plus one, has to be where that line starts.
  EXPECT_EQ(write.out.find("\n", backup) + 1, write.out.find("更改频段成功\n")) << write.out;
}

// Each init with year 26 and batch 1 gets the next sequence from the journal, giving 2610001 and
// then 2610002. Setting the serial file's counter back to 0000 still leaves the third run at
// 2610003, because the journal decides.
TEST_F(ProtestCommandTest, InitIssuesTheJournalsNextCodeWhateverTheFileSays) {
  const Run first = Protest({"init", "26", "1", "4"});
  ASSERT_EQ(first.status, kExitOk) << first.err;
  EXPECT_NE(first.out.find("初始化机型成功"), std::string::npos) << first.out;
  // A new batch starts at 0001, as the page's start value does, though the
  // range of a new file is 0000-1000.
  EXPECT_NE(first.out.find("机器编码: 2610001"), std::string::npos) << first.out;
  const Run second = Protest({"init", "26", "1", "4"});
  ASSERT_EQ(second.status, kExitOk) << second.err;
  EXPECT_NE(second.out.find("机器编码: 2610002"), std::string::npos) << second.out;
  // The file falls behind (a run killed between the journal and the file's replace).
  ASSERT_TRUE(IniProfile(Path("ProTestSerial.ini")).WriteString("ProTestSerial", "SeroalPre", "0000").ok());
  const Run third = Protest({"init", "26", "1", "4"});
  ASSERT_EQ(third.status, kExitOk) << third.err;
  EXPECT_NE(third.out.find("机器编码: 2610003"), std::string::npos) << third.out;
  EXPECT_EQ(radio.StateSnapshot().production.machineCode, 2610003u);

  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 3u);
  // Every journal entry must be confirmed and carry the port as it was given.
  for (const auto& entry : journal) {
    EXPECT_EQ(entry.outcome, records::Outcome::kConfirmed);
    EXPECT_EQ(entry.port, radio.SlavePath());
  }
}

// A typed sequence of 7 issues 2610007. Typing it again as 0007 names the same code, so it is
// refused before any request and the next free sequence, 0008, is suggested. A later init without
// --sequence continues from there.
TEST_F(ProtestCommandTest, InitWithATypedSequenceUsesItAndRefusesOneIssuedBefore) {
  const Run typed = Protest({"init", "26", "1", "4", "--sequence", "7"});
  ASSERT_EQ(typed.status, kExitOk) << typed.err;
  EXPECT_NE(typed.out.find("机器编码: 2610007"), std::string::npos) << typed.out;
  // The count after the first init. The refused run must leave it unchanged.
  const int sent = requests.load();
  const Run again = Protest({"init", "26", "1", "4", "--sequence", "0007"});
  EXPECT_EQ(again.status, kExitUsage);
  EXPECT_NE(again.err.find("机器码 2610007 已于 "), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("下一个可用序号 0008"), std::string::npos) << again.err;
  EXPECT_EQ(requests.load(), sent);
  const Run next = Protest({"init", "26", "1", "4"});
  ASSERT_EQ(next.status, kExitOk) << next.err;
  EXPECT_NE(next.out.find("机器编码: 2610008"), std::string::npos) << next.out;
}

TEST_F(ProtestCommandTest, InitChecksItsOwnWordsAndSendsNothingForBadOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* says;
  };
  // The checks count digits, not values: a year of many leading zeros and a type of 0004 are
  // refused although their numbers would fit.
  const std::vector<Case> cases = {
      {"four-digit year", {"2026", "1", "4"}, "YEAR must be 2 digits: \"2026\""},
      {"year of many zeros", {"0000000000000000008", "1", "4"}, "YEAR must be 2 digits"},
      {"year not digits", {"2x", "1", "4"}, "YEAR must be 2 digits"},
      {"two-digit batch", {"08", "12", "4"}, "BATCH must be 1 digit: \"12\""},
      {"empty batch", {"08", "", "4"}, "BATCH must be 1 digit"},
      {"type past the list", {"08", "1", "23"}, "TYPE must be a machine-type index from 0 to 22: \"23\""},
      {"negative type", {"08", "1", "-1"}, "TYPE must be a machine-type index"},
      {"type with zeros before it", {"08", "1", "0004"}, "TYPE must be a machine-type index"},
      {"a word missing", {"08", "1"}, "protest init needs YEAR BATCH TYPE"},
      {"five-digit sequence", {"08", "1", "4", "--sequence", "10000"}, "--sequence must be 1 to 4 digits: \"10000\""},
      {"empty sequence", {"08", "1", "4", "--sequence", ""}, "--sequence must be 1 to 4 digits"},
      {"sequence not digits", {"08", "1", "4", "--sequence", "7a"}, "--sequence must be 1 to 4 digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"init"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Run run = Protest(args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Every refusal also prints the init usage line.
    EXPECT_NE(run.err.find("usage: trainradio-cli protest init YEAR BATCH TYPE [--sequence N]"), std::string::npos)
        << run.err;
  }
  EXPECT_EQ(requests.load(), 0);
  // No case creates the serial number file.
  EXPECT_FALSE(fs::exists(Path("ProTestSerial.ini")));
}

// 200 claims go into the journal before its code index is damaged. After that, init is refused
// with kExitUsage whether or not a sequence is typed. The message names the damaged file and
// .recover, and says nothing was sent to the radio.
TEST_F(ProtestCommandTest, ADamagedJournalIssuesNoCodeAndSaysHowToRecoverIt) {
  {
    auto store = Records();
    for (int s = 1; s <= 200; ++s) {
      records::CodeClaim claim;
      claim.year = "26";
      claim.batch = "1";
      claim.sequence = s;
      ASSERT_TRUE(store->Claim(claim).status.ok());
    }
  }
  ASSERT_EQ(testing::DamageCodeIndex(Path("records.sqlite3")), "");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"init", "26", "1", "4", "--sequence", "5"}, {"init", "26", "1", "4"}}) {
    const Run run = Protest(words);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find(Path("records.sqlite3") + " 已损坏"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(".recover"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("未向电台发送任何数据"), std::string::npos) << run.err;
  }
  EXPECT_EQ(requests.load(), 0);
}

// With COM2 mapped in the user settings, `--port 2` is recorded as COM2, and a device path is
// recorded as that path. The newest journal entry is assumed to be the last one returned.
TEST_F(ProtestCommandTest, TheJournalNamesThePortAsItWasGiven) {
  ASSERT_TRUE(IniProfile(Path("trainradio.ini")).WriteString("Ports", "COM2", radio.SlavePath()).ok());
  for (const auto& [port, named] : {std::pair{std::string("2"), std::string("COM2")},
                                    std::pair{radio.SlavePath(), radio.SlavePath()}}) {
    SCOPED_TRACE(port);
    const Run run = testing::RunCliCaptured(
        {"--port", port, "--password-file", Path("pw"), "protest", "init", "26", "1", "4"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(Journal().back().port, named);
  }
}

// Every command that learns which radio is on the line records what it read
// or wrote under that radio's code.
TEST_F(ProtestCommandTest, ResultsOfEachCommandAreRecordedUnderTheRadiosCode) {
  // Year 26, batch 3 and sequence 42 give the code 2630042, which each later case must be recorded
  // under. The init itself adds no test entry, because the final count equals the number of cases.
  ASSERT_EQ(Protest({"init", "26", "3", "4", "--sequence", "42"}).status, kExitOk);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    records::TestAction action;
  };
  // Order matters: read-all writes p.ini for diff and write-all, and write-all leaves the backup
  // that restore uses. diff is recorded as a read-all.
  const std::vector<Case> cases = {
      {"read-all", {"read-all", "--out", Path("p.ini")}, records::TestAction::kReadAll},
      {"diff", {"diff", "--in", Path("p.ini")}, records::TestAction::kReadAll},
      {"write-all", {"write-all", "--in", Path("p.ini")}, records::TestAction::kWriteAll},
      {"restore", {"--yes", "restore", "<backup>"}, records::TestAction::kWriteAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    if (args.back() == "<backup>") args.back() = NewestBackup();
    const Run run = Protest(args);
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // Neither stream may say that the result was left out of the production records.
    EXPECT_EQ((run.out + run.err).find("未记入生产记录"), std::string::npos) << run.out << run.err;
    const auto tests = Tests();
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests.back().machineCode, "2630042");
    EXPECT_EQ(tests.back().action, c.action);
    EXPECT_EQ(tests.back().values.size(), 50u);
  }
  EXPECT_EQ(Tests().size(), cases.size());
}

// A system settings file found through XDG_CONFIG_DIRS overrides the user's password hash, serial
// number file and bench. The old password is refused before any request. The system's password
// then works, the system's serial file is created instead of the user's, and the journal carries
// the system's bench.
TEST_F(ProtestCommandTest, SystemFileDecidesPasswordNumberingFileAndBench) {
  if (testing::MachineHasSystemSettings()) GTEST_SKIP() << "this machine has a real system settings file";
  // What an operator put into the own file to get round the administrator.
  IniProfile user(Path("trainradio.ini"));
  ASSERT_TRUE(user.WriteString("Files", "SerialNumberFile", Path("private.ini")).ok());
  ASSERT_TRUE(user.WriteString("Records", "Bench", "operator-bench").ok());
  ASSERT_TRUE(user.WriteString("Security", "ProductionTestPasswordHash", testing::HashOf("4quart")).ok());
  const std::string xdg = testing::WriteSystemSettings(
      Path("system"), "[Security]\nProductionTestPasswordHash=" + testing::HashOf("Sys-Pass1") +
                          "\n[Files]\nSerialNumberFile=" + Path("locked.ini") + "\n[Records]\nBench=line-2-bench-3\n");
  ::setenv("XDG_CONFIG_DIRS", xdg.c_str(), 1);

  const Run refused = Protest({"init", "26", "1", "4"});
  EXPECT_EQ(refused.status, kExitUsage);
  EXPECT_NE(refused.err.find("密码不正确"), std::string::npos) << refused.err;
  EXPECT_EQ(requests.load(), 0);

  // trunc replaces the password file's contents with the password the system hash expects.
  std::ofstream(Path("pw"), std::ios::trunc) << "Sys-Pass1\n";
  const Run run = Protest({"init", "26", "1", "4"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(fs::exists(Path("locked.ini")));
  EXPECT_FALSE(fs::exists(Path("private.ini")));
  records::StoreConfig config;
  config.sqlitePath = Path("records.sqlite3");
  std::vector<records::JournalEntry> journal;
  ASSERT_TRUE(records::MakeRecordStore(config)->Journal({}, journal).ok());
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].bench, "line-2-bench-3");
}

// A system file with a line that is not a key keeps protest and monitor closed with kExitUsage,
// while ports still runs. Each run names the broken file exactly once on stderr.
TEST_F(ProtestCommandTest, BrokenSystemFileClosesProtestAndMonitorWithOneLine) {
  if (testing::MachineHasSystemSettings()) GTEST_SKIP() << "this machine has a real system settings file";
  const std::string xdg = testing::WriteSystemSettings(Path("system"), "[Security]\nnot a key\n");
  ::setenv("XDG_CONFIG_DIRS", xdg.c_str(), 1);
  const std::string file = testing::SystemSettingsPath(xdg);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"protest", {"--port", radio.SlavePath(), "--password-file", Path("pw"), "protest", "init", "26", "1", "4"},
       kExitUsage},
      {"monitor", {"--port", radio.SlavePath(), "monitor"}, kExitUsage},
      {"ports still listed", {"ports"}, kExitOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    // RunCli is called with its own streams so stderr can be searched directly.
    EXPECT_EQ(RunCli(c.args, out, err), c.status) << err.str();
    const std::string text = err.str();
    const std::size_t at = text.find(file);
    ASSERT_NE(at, std::string::npos) << text;
    // Searching again from one past the first match shows the path appears only once.
    EXPECT_EQ(text.find(file, at + 1), std::string::npos) << "said once: " << text;
    EXPECT_NE(text.find("生产测试和监视窗口保持关闭"), std::string::npos) << text;
  }
  EXPECT_EQ(requests.load(), 0);
}

}  // namespace
}  // namespace trainradio::cli
