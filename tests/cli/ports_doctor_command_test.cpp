// trainradio-cli ports and doctor against simulated radios on pseudo-terminals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_fixture.h"
#include "records/record_store.h"
#include "sim/pty_endpoint.h"

namespace trainradio::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using trainradio::testing::CliRun;
using trainradio::testing::RunCliCaptured;

// Adds a parser for JSON Lines output to the shared CLI fixture.
class PortsDoctorTest : public testing::CliFixture {
 protected:
  // Parses every line of `text` as one JSON value. nlohmann::json::parse throws on any line that
  // is not valid JSON, an empty line included, and that fails the test.
  static std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
  }
};

// Maps COM1 to the simulator's device, then records a claimed code for that port. It then expects
// both `ports` outputs to show the mapping and the radio last seen there.
TEST_F(PortsDoctorTest, PortsListsTheMappedRadioWithItsLastMachineCode) {
  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start());
  ASSERT_EQ(RunCliCaptured({"ports", "map", "1", radio.SlavePath()}).status, 0);
  {
    records::CodeClaim claim;
    claim.year = "08";
    claim.batch = "1";
    claim.sequence = 7;
    claim.typeCode = 0x21;
    // The claim's port is stored as the COM name and the device path joined by a space.
    claim.port = "COM1 " + radio.SlavePath();
    auto store = records::MakeRecordStore(UserSettings().RecordStoreConfig());
    ASSERT_TRUE(store->Claim(claim).status.ok());
  }
  const CliRun table = RunCliCaptured({"ports"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("COM1 -> " + radio.SlavePath() + "\n"));
  std::string row;
  std::istringstream lines(table.out);
  // rfind with position 0 is a starts-with test. The row kept is the last line that begins with
  // the device path and a space.
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(radio.SlavePath() + " ", 0) == 0) row = line;
  }
  EXPECT_THAT(row, HasSubstr("COM1")) << table.out;
  EXPECT_THAT(row, HasSubstr("可以"));
  EXPECT_THAT(row, HasSubstr("0810007"));
  // The simulator runs inside the test process, so that process may show up as the device's
  // holder. The row must not name it.
  EXPECT_THAT(row, Not(HasSubstr("trainradio"))) << "the simulator is the line's other end, not a program in the way";

  const CliRun json = RunCliCaptured({"ports", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  bool found = false;
  // Every object, whichever device it describes, must carry schema 1 and type "port". Only the
  // simulator's own device is checked in detail.
  for (const auto& object : JsonLines(json.out)) {
    EXPECT_EQ(object["schema"], 1);
    EXPECT_EQ(object["type"], "port");
    if (object["device"] != radio.SlavePath()) continue;
    found = true;
    EXPECT_EQ(object["com"], nlohmann::json::array({1}));
    EXPECT_EQ(object["access"]["may_open"], true);
    EXPECT_EQ(object["last_radio"]["machine_code"], "0810007");
    EXPECT_TRUE(object["usb"].is_null());
  }
  EXPECT_TRUE(found) << json.out;
  radio.Stop();
}

// Each case must fail with status 2 and its own message. The final check shows that none of them,
// even the ones naming COM 1, stored a mapping.
TEST_F(PortsDoctorTest, PortsMapRefusesWhatTheSettingsCannotHold) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"COM number out of range", {"ports", "map", "5", "/dev/ttyS0"}, "端口号 5 无效"},
      {"relative path", {"ports", "map", "1", "ttyS0"}, "串口设备必须是绝对路径"},
      {"missing path", {"ports", "map", "1"}, "usage: trainradio-cli ports map N PATH"},
      {"unknown word", {"ports", "list"}, "ports takes no word but map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCliCaptured(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.error));
  }
  EXPECT_EQ(UserSettings().PortOverride(1), "") << "nothing stored";
}

// First a radio that answers, in text and JSON. Then a pseudo-terminal with no simulator behind
// it, so nothing ever answers. Then both ports at once.
TEST_F(PortsDoctorTest, DoctorNamesTheRadioAndExitsZeroOnlyWhenOneAnswered) {
  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start());
  const CliRun found = RunCliCaptured({"doctor", "--port", radio.SlavePath()});
  EXPECT_EQ(found.status, 0) << found.out << found.err;
  EXPECT_THAT(found.out, HasSubstr("机器码 0810001"));
  EXPECT_THAT(found.out, Not(HasSubstr("[问题]")));

  const CliRun json = RunCliCaptured({"doctor", "--json", "--port", radio.SlavePath()});
  EXPECT_EQ(json.status, 0);
  const auto objects = JsonLines(json.out);
  ASSERT_EQ(objects.size(), 1u) << json.out;
  EXPECT_EQ(objects[0]["type"], "doctor");
  EXPECT_EQ(objects[0]["result"], "ok");
  EXPECT_EQ(objects[0]["radio"]["machine_code"], "0810001");
  EXPECT_EQ(objects[0]["radio"]["baud"], 9600);
  // The JSON report must list six findings for a radio that answered.
  EXPECT_EQ(objects[0]["findings"].size(), 6u);

  int master = -1, slave = -1;
  char silent[64];
  // `silent` receives the slave device's name. 64 bytes is the buffer size openpty is given here.
  ASSERT_EQ(::openpty(&master, &slave, silent, nullptr, nullptr), 0);
  const CliRun none = RunCliCaptured({"doctor", "--port", silent});
  EXPECT_EQ(none.status, 1);
  // The unanswered report names both baud rates tried and the bytes of the version request sent.
  EXPECT_THAT(none.out, HasSubstr("[问题] 无应答（以 9600 和 19200 波特发送读版本 96 05 80 99 00 01 8B）"));
  // Several ports: each is looked at; one without a radio makes the status 1.
  const CliRun both = RunCliCaptured({"doctor", "--json", "--port", radio.SlavePath(), "--port", silent});
  EXPECT_EQ(both.status, 1);
  const auto reports = JsonLines(both.out);
  // Reports come in the order the ports were given, one object per port.
  ASSERT_EQ(reports.size(), 2u) << both.out;
  EXPECT_EQ(reports[0]["result"], "ok");
  EXPECT_NE(reports[1]["result"], "ok");
  ::close(slave);
  ::close(master);
  radio.Stop();
}

// With no --port, doctor looks only at the COM numbers mapped in the settings. A machine with a
// USB serial adapter of its own could change what is found, so the test is skipped there.
TEST_F(PortsDoctorTest, DoctorWithoutAPortLooksAtTheComNumbersTheSettingsMap) {
  std::error_code ec;
  for (const char* adapter : {"/dev/ttyUSB0", "/dev/ttyACM0"}) {
    if (std::filesystem::exists(adapter, ec)) GTEST_SKIP() << "this machine has a USB serial adapter of its own";
  }
  sim::PtyRadio radio;
  ASSERT_TRUE(radio.Start());
  ASSERT_EQ(RunCliCaptured({"ports", "map", "2", radio.SlavePath()}).status, 0);
  const CliRun run = RunCliCaptured({"doctor"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("COM2（" + radio.SlavePath() + "）："));
  EXPECT_THAT(run.out, Not(HasSubstr("ttyS"))) << "a built-in port nothing maps is left alone";
  // COM3 is mapped to a path that was never created. Doctor must report that the device is missing
  // and exit 1, even though COM2 still answers.
  ASSERT_EQ(RunCliCaptured({"ports", "map", "3", Path("unplugged")}).status, 0);
  const CliRun missing = RunCliCaptured({"doctor"});
  EXPECT_EQ(missing.status, 1) << "COM3's device is missing";
  EXPECT_THAT(missing.out, HasSubstr("COM3 对应的设备 " + Path("unplugged") + " 不存在"));
  radio.Stop();
}

// Each case must exit 2: an extra word after doctor, a bare number as --port, and a relative
// device name.
TEST_F(PortsDoctorTest, DoctorRefusesWordsAndPortsItCannotName) {
  for (const auto& args : {std::vector<std::string>{"doctor", "now"}, {"doctor", "--port", "5"}, {"doctor", "--port", "tty0"}}) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(RunCliCaptured(args).status, 2);
  }
}

}  // namespace
}  // namespace trainradio::cli
