#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "sim/pty_endpoint.h"
#include "support/e2e_rig.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trainradio-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.c_str(), 1);
    std::ofstream(dir_ / "pw") << "4quart\n";
  }
  void TearDown() override {
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
    fs::remove_all(dir_);
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  Run Cli(const sim::PtyRadio& radio, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", radio.SlavePath()});
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

sim::PtyRadio& Started(sim::PtyRadio& radio) {
  EXPECT_TRUE(radio.Start()) << radio.ErrorText();
  return radio;
}

TEST_F(CliTest, TerminalReadWritesTheFileTheWindowWouldSave) {
  sim::PtyRadio radio;
  Started(radio);
  const Run run = Cli(radio, {"terminal", "read", "--out", Path("cli.ini")});
  ASSERT_EQ(run.status, 0) << run.err;

  // The same read and save done through the window.
  testing::E2eRig rig;
  rig.radio.WithModel([&](sim::RadioModel& m) {
    m.MutableState() = radio.StateSnapshot();
    return 0;
  });
  TerminalSettingsDialog dialog(rig.state);
  dialog.Create(nullptr);
  rig.Attach(dialog);
  dialog.basicPage().Click(kIdReadButton);
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.log.empty() && rig.log.back().find("人工功率读取成功!") != std::string::npos; }));
  rig.WaitFor([&] { return dialog.userPage().IsEnabled(kIdUserReadButton); }, 3000);
  dialog.userPage().Click(kIdUserReadButton);
  ASSERT_TRUE(rig.WaitFor([&] { return rig.log.back().find("身份信息读取成功!") != std::string::npos; }));
  dialog.userPage().Click(kIdReadDispatchButton);
  ASSERT_TRUE(rig.WaitFor([&] { return rig.log.back().find("列调参数读取成功!") != std::string::npos; }));
  rig.host.AnswerFileDialog(Path("window.ini"));
  dialog.Click(kIdSaveFileButton);
  ASSERT_TRUE(rig.WaitForMessageBox("文件保存成功!"));

  EXPECT_EQ(ReadFile(Path("cli.ini")), ReadFile(Path("window.ini")));
}

// A radio whose settings differ from a factory-fresh one.
sim::RadioModel ChangedRadio() {
  sim::RadioModel model;
  auto& s = model.MutableState();
  s.basic.channels[4] = {0x011994, 0x011AAA, 0x80};  // group 1, row 5
  s.basic.manualPower = 0x10;
  s.user.dispatch[0] = {7, 9, 2};
  for (std::size_t set = 0; set < 6; ++set) {
    for (std::size_t v = 0; v < s.production.tuning[set].size(); ++v) {
      s.production.tuning[set][v] = static_cast<std::uint8_t>(10 * set + v + 1);
    }
  }
  s.production.band[0] = 0x011994;
  return model;
}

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
  EXPECT_NE(ReadFile(Path("a.ini")).find("SendFrequency05=4505250"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("a.ini")), ReadFile(Path("b.ini")));
  EXPECT_EQ(source.StateSnapshot().basic.channels[4], target.StateSnapshot().basic.channels[4]);
}

TEST_F(CliTest, ProtestReadAllThenWriteAllCopiesTheCalibration) {
  sim::PtyRadio source(ChangedRadio()), target;
  Started(source);
  Started(target);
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
  EXPECT_NE(sim::RadioModel{}.State().production.tuning[0][0], b.production.tuning[0][0]);
}

TEST_F(CliTest, WrongPasswordIsRefusedBeforeAnythingIsSent) {
  sim::PtyRadio radio;
  Started(radio);
  std::ofstream(dir_ / "bad") << "4QUART\n";
  const Run run = Cli(radio, {"--password-file", Path("bad"), "protest", "read-all", "--out", Path("p.ini")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("密码不正确!"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("p.ini")));
}

TEST_F(CliTest, DroppedResponseGivesStatusOneWithTheTimeoutText) {
  sim::PtyOptions options;
  options.faults.dropNext = 1;
  sim::PtyRadio radio(sim::RadioModel{}, options);
  Started(radio);
  const Run run = Cli(radio, {"terminal", "read", "--out", Path("t.ini")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("操作失败！请检查设备连接是否正常？"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("t.ini")));
}

TEST_F(CliTest, SendPrintsTheAnswerInMonitorForm) {
  sim::PtyRadio radio;
  Started(radio);
  const Run run = Cli(radio, {"send", "96", "03", "80", "99", "8c"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("96 03 80 99 8C"), std::string::npos);
  EXPECT_NE(run.out.find("接收信息("), std::string::npos);
  EXPECT_NE(run.out.find("96 1E 80 9A"), std::string::npos) << run.out;
}

TEST_F(CliTest, PortsShowTheMappingOfTheSettings) {
  std::ofstream(dir_ / "trainradio.ini") << "[Ports]\r\nCOM2=/dev/ttyS1\r\n";
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"ports"}, out, err), 0);
  EXPECT_NE(out.str().find("COM1 -> /dev/ttyUSB0"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("COM2 -> /dev/ttyS1"), std::string::npos) << out.str();
}

TEST(CliUsageTest, FailuresNameTheirCause) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {{"--port", "/dev/trainradio-no-such-device", "send", "96", "03", "80", "99", "8c"}, 2,
       "/dev/trainradio-no-such-device"},
      {{"send", "96", "0g"}, 2, "请输入正确的16进制字符串!"},
      {{"--baud", "4800", "ports"}, 2, "--baud must be 9600 or 19200"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{}, 2, "no command given"},
      {{"terminal", "read"}, 2, "--out FILE"},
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
