// `trainradio-cli` on several ports at once: every radio its own result,
// faults that fail only their radio, distinct codes, files per radio, and
// the JSON objects a script reads.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "sim/pty_endpoint.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the whole file byte for byte. A file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on newline. A last line without a newline is kept, and carriage returns are not removed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The radio objects of a --json run by port, and its summary.
struct JsonRun {
  // Keyed by port, because the radios are told apart by the device path each one was given with
  // --port.
  std::map<std::string, json> radios;
  json summary;
};

// json::parse throws on a line that is not JSON, which fails the test. Every object must carry
// schema 1, and any object that is not a radio must be the summary, with a later summary replacing
// an earlier one.
JsonRun ParseJson(const std::string& out) {
  JsonRun run;
  for (const std::string& line : Lines(out)) {
    const json object = json::parse(line);  // every line of stdout is one object
    EXPECT_EQ(object.at("schema"), 1);
    if (object.at("type") == "radio") {
      run.radios[object.at("port").get<std::string>()] = object;
    } else {
      EXPECT_EQ(object.at("type"), "summary");
      run.summary = object;
    }
  }
  return run;
}

class StationTest : public testing::CliFixture {
 protected:
  // `count` simulated radios, each with a machine code of its own.
  void StartRadios(int count, const std::vector<sim::FaultPlan>& faults = {},
                   const std::vector<sim::ReadingSet>& readings = {}) {
    // Radio i gets machine code 2610100 + i, so Code(i) names it. Fault plans and reading scripts
    // apply only to the first faults.size() and readings.size() radios.
    for (int i = 0; i < count; ++i) {
      sim::RadioModel model;
      model.MutableState().production.machineCode = 2610100 + static_cast<std::uint32_t>(i);
      if (static_cast<std::size_t>(i) < readings.size()) {
        model.MutableState().production.readingScript = {readings[static_cast<std::size_t>(i)]};
      }
      sim::PtyOptions options;
      if (static_cast<std::size_t>(i) < faults.size()) options.faults = faults[static_cast<std::size_t>(i)];
      radios_.push_back(std::make_unique<sim::PtyRadio>(std::move(model), options));
      ASSERT_TRUE(radios_.back()->Start()) << radios_.back()->ErrorText();
    }
  }
  // --port for every radio, then `args`.
  Run OnAll(std::vector<std::string> args, bool withPassword = false) {
    // Ports go in the order of radios_, then the optional password file, then args, so every
    // option in args comes after the ports.
    std::vector<std::string> all;
    for (const auto& radio : radios_) all.insert(all.end(), {"--port", radio->SlavePath()});
    if (withPassword) all.insert(all.end(), {"--password-file", Path("pw")});
    all.insert(all.end(), args.begin(), args.end());
    return testing::RunCliCaptured(all);
  }
  // For example, Code(3) is "2610103".
  static std::string Code(int i) { return std::to_string(2610100 + i); }
  // A settings file for the radios: `source`'s with another channel 5.
  std::string ChangedFile(sim::PtyRadio& source) {
    // The source radio is read into in.ini, and then the SendFrequency05 line is rewritten in
    // place.
    const std::string path = Path("in.ini");
    const auto run = testing::RunCliCaptured({"--port", source.SlavePath(), "terminal", "read", "--out", path});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string text = ReadFile(path);
    const std::string key = "\r\nSendFrequency05=";
    const std::size_t at = text.find(key);
    // The replaced span runs from the CRLF before the key up to the carriage return that ends the
    // key's line. The search starts at at + 2 to skip the leading CR. The new text restores that
    // CRLF and the key, so every other line keeps its line end.
    text.replace(at, text.find('\r', at + 2) - at, key + "4505250");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::vector<std::unique_ptr<sim::PtyRadio>> radios_;
};

TEST_F(StationTest, EightRadiosAreWrittenAndVerifiedAtOnceEachWithItsOwnResult) {
  StartRadios(8);
  // The file comes from radio 0 with channel 5 changed. Every radio, radio 0 included, must end
  // with radio 0's new entry at index 4.
  const std::string in = ChangedFile(*radios_[0]);
  const Run run = OnAll({"--yes", "--json", "terminal", "write", "--in", in});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonRun parsed = ParseJson(run.out);
  ASSERT_EQ(parsed.radios.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const json& radio = parsed.radios.at(radios_[static_cast<std::size_t>(i)]->SlavePath());
    EXPECT_EQ(radio.at("machine_code"), Code(i));
    EXPECT_EQ(radio.at("operation"), "terminal write");
    EXPECT_EQ(radio.at("result"), "ok");
    EXPECT_TRUE(radio.at("differences").empty());
    // Each radio reports a backup path that carries its own code.
    EXPECT_NE(radio.at("backup").get<std::string>().find(Code(i)), std::string::npos);
    EXPECT_EQ(radios_[static_cast<std::size_t>(i)]->StateSnapshot().basic.channels[4],
              radios_[0]->StateSnapshot().basic.channels[4]);
  }
  EXPECT_EQ(parsed.summary.at("radios"), 8);
  EXPECT_EQ(parsed.summary.at("ok"), 8);
  EXPECT_EQ(parsed.summary.at("failed"), 0);
  // Progress stays on stderr, each line behind its radio's port and code.
  for (const std::string& line : Lines(run.err)) {
    // Lines starting with trainradio-cli: concern the whole run. Every other line must start with
    // a port and code, or with the port alone before the code is known. rfind(x, 0) == 0 is a
    // prefix test.
    if (line.rfind("trainradio-cli:", 0) == 0) continue;
    bool named = false;
    for (int i = 0; i < 8; ++i) {
      named = named || line.rfind(radios_[static_cast<std::size_t>(i)]->SlavePath() + " " + Code(i) + ": ", 0) == 0 ||
              line.rfind(radios_[static_cast<std::size_t>(i)]->SlavePath() + ": ", 0) == 0;
    }
    EXPECT_TRUE(named) << line;
  }
}

TEST_F(StationTest, ARadioThatFailsFailsAloneAndTheOthersSucceed) {
  sim::FaultPlan silent;
  // dropNext of 1000 leaves radio 1 unanswered for the whole run.
  silent.dropNext = 1000;
  sim::FaultPlan pulled;
  pulled.hangUpAfter = 12;  // half-way through the reads before the write
  // Only radios 1 and 5 get fault plans.
  StartRadios(8, {{}, silent, {}, {}, {}, pulled});
  const std::string in = ChangedFile(*radios_[0]);
  const Run run = OnAll({"--yes", "--json", "terminal", "write", "--in", in});
  // Exits 1 because at least one radio failed, even though the others finished.
  EXPECT_EQ(run.status, 1) << run.err;
  const JsonRun parsed = ParseJson(run.out);
  ASSERT_EQ(parsed.radios.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const json& radio = parsed.radios.at(radios_[static_cast<std::size_t>(i)]->SlavePath());
    const bool faulty = i == 1 || i == 5;
    EXPECT_EQ(radio.at("result"), faulty ? "failed" : "ok");
    EXPECT_FALSE(radio.at("message").get<std::string>().empty());
    if (!faulty) {
      EXPECT_EQ(radios_[static_cast<std::size_t>(i)]->StateSnapshot().basic.channels[4],
                radios_[0]->StateSnapshot().basic.channels[4]);
    }
  }
  // The silent radio never said who it is; nothing was written to it.
  EXPECT_TRUE(parsed.radios.at(radios_[1]->SlavePath()).at("machine_code").is_null());
  // Radio 1 still holds its own channel 5, so nothing was written to it.
  EXPECT_NE(radios_[1]->StateSnapshot().basic.channels[4], radios_[0]->StateSnapshot().basic.channels[4]);
  EXPECT_EQ(parsed.summary.at("ok"), 6);
  EXPECT_EQ(parsed.summary.at("failed"), 2);
}

TEST_F(StationTest, InitOnEightPortsGivesEightDistinctCodes) {
  StartRadios(8);
  // Init runs with the password file, and each radio's object reports the code it was given.
  const Run run = OnAll({"--json", "protest", "init", "26", "1", "3"}, true);
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> codes;
  for (const auto& [port, radio] : ParseJson(run.out).radios) {
    codes.insert(radio.at("new_code").get<std::string>());
  }
  // There are eight distinct codes, forming the same set the radios now hold, so each report
  // matches a radio and no two radios share a code.
  EXPECT_EQ(codes.size(), 8u);
  std::set<std::string> radioCodes;
  for (const auto& radio : radios_) {
    char text[8];
    // Seven digits plus the terminating null fill text[8]. %07u keeps leading zeros, so the format
    // matches the reported strings.
    std::snprintf(text, sizeof text, "%07u", radio->StateSnapshot().production.machineCode);
    radioCodes.insert(text);
  }
  EXPECT_EQ(radioCodes, codes);
}

TEST_F(StationTest, ReadsGoToOneFilePerRadioNamedByItsCodeAndReplaceNoneUnasked) {
  StartRadios(3);
  fs::create_directory(Path("out"));
  // A file already named for radio 2's code must not be replaced without --yes.
  std::ofstream(Path("out/" + Code(2) + ".ini")) << "kept";
  const Run run = OnAll({"terminal", "read", "--out", Path("out")});
  // One refused file makes the run exit 1, yet radios 0 and 1 still get their files.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(ReadFile(Path("out/" + Code(0) + ".ini")).find("[TelSet]"), std::string::npos);
  EXPECT_NE(ReadFile(Path("out/" + Code(1) + ".ini")).find("[TelSet]"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("out/" + Code(2) + ".ini")), "kept");
  EXPECT_NE(run.err.find(Code(2) + ".ini exists"), std::string::npos) << run.err;
  // Progress on stdout names the radio on every line.
  for (const std::string& line : Lines(run.out)) {
    EXPECT_NE(line.find(": "), std::string::npos) << line;
    // Every progress line starts with the radio's device path, hence the leading slash, and
    // contains a ": " after the radio's name.
    EXPECT_EQ(line.rfind("/", 0), 0u) << line;
  }
  // With --yes the existing file is replaced, and the run succeeds.
  EXPECT_EQ(OnAll({"--yes", "terminal", "read", "--out", Path("out")}).status, 0);
  EXPECT_NE(ReadFile(Path("out/" + Code(2) + ".ini")).find("[TelSet]"), std::string::npos);
}

TEST_F(StationTest, APlanRunsOnEveryRadioWithItsOwnVerdict) {
  // The second radio's supply level is below the plan's limit.
  StartRadios(2, {}, {{1850, 742, 200, 480, 1}, {1850, 600, 200, 480, 1}});
  // The plan sets only a lower bound of 700 for SupplyLevel. The first radio's script gives 742
  // and passes; the second gives 600 and fails.
  std::ofstream(Path("plan.ini")) << "[Plan]\nName=idle\nVersion=1\n[Limits]\nSupplyLevel=700..\n";
  const Run run = OnAll({"--json", "protest", "run", "--plan", Path("plan.ini")}, true);
  // A fail verdict counts as a failed radio, so the run exits 1.
  EXPECT_EQ(run.status, 1) << run.err;
  const JsonRun parsed = ParseJson(run.out);
  ASSERT_EQ(parsed.radios.size(), 2u);
  const json& good = parsed.radios.at(radios_[0]->SlavePath());
  const json& bad = parsed.radios.at(radios_[1]->SlavePath());
  EXPECT_EQ(good.at("verdict"), "pass");
  EXPECT_EQ(good.at("result"), "ok");
  EXPECT_EQ(good.at("machine_code"), Code(0));
  EXPECT_EQ(bad.at("verdict"), "fail");
  EXPECT_EQ(bad.at("result"), "failed");
  EXPECT_EQ(bad.at("measurements").at(0).at("value"), 600);
  EXPECT_EQ(parsed.summary.at("failed"), 1);
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;  // after two --port of distinct radios
  const char* said;
};
// Gtest prints a parameter through PrintTo, so failure messages show the case name instead of raw
// bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class StationRefusalTest : public StationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StationRefusalTest, IsRefusedBeforeAnythingIsSent) {
  StartRadios(2);
  // Every request either radio receives is counted. Each refusal must come before the first frame
  // is sent.
  std::size_t requests = 0;
  for (auto& radio : radios_) {
    radio->SetTrafficLog([&requests](const sim::TrafficEvent& e) {
      if (e.kind == sim::TrafficEvent::Kind::kRequest) ++requests;
    });
  }
  const Run run = OnAll(GetParam().args);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  EXPECT_EQ(requests, 0u);
}

// The name generator turns each case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationRefusalTest,
    ::testing::Values(RefusalCase{"SendOnTwoPorts", {"send", "96 03 80 22 37"}, "send works on one port"},
                      RefusalCase{"MonitorOnTwoPorts", {"monitor"}, "monitor works on one port"},
                      RefusalCase{"RecordsOnTwoPorts", {"records", "list"}, "records works on one port"},
                      RefusalCase{"ReadWithoutAFolder", {"terminal", "read", "--out", "/nonexistent/x"},
                                  "--out names an existing folder"},
                      RefusalCase{"UnknownVerb", {"terminal", "erase"}, "not a command for radios"},
                      RefusalCase{"WriteWithoutFile", {"terminal", "write"}, "terminal write needs --in FILE"}),
    [](const ::testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

TEST_F(StationTest, ThePortTwiceIsRefused) {
  StartRadios(1);
  // Naming one device twice is refused up front with status 2.
  const Run run = testing::RunCliCaptured({"--port", radios_[0]->SlavePath(), "--port", radios_[0]->SlavePath(),
                                           "terminal", "read", "--out", Path(".")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("opens the same device"), std::string::npos) << run.err;
}

TEST_F(StationTest, AStationFileNamesTheSlots) {
  StartRadios(2);
  // Slot1 and Slot2 take the place of --port. An empty [Station] section names no radio and is
  // refused with status 2.
  std::ofstream(Path("station.ini")) << "[Station]\nSlot1=" << radios_[0]->SlavePath() << "\nSlot2="
                                     << radios_[1]->SlavePath() << "\n";
  fs::create_directory(Path("out"));
  const Run run = testing::RunCliCaptured({"--station", Path("station.ini"), "--json", "terminal", "read", "--out",
                                           Path("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ParseJson(run.out).radios.size(), 2u);
  EXPECT_TRUE(fs::exists(Path("out/" + Code(0) + ".ini")));
  EXPECT_TRUE(fs::exists(Path("out/" + Code(1) + ".ini")));

  std::ofstream(Path("empty.ini")) << "[Station]\n";
  EXPECT_EQ(testing::RunCliCaptured({"--station", Path("empty.ini"), "terminal", "read", "--out", Path("out")}).status,
            2);
}

// One port with --json: the same frames as without it, and stdout only the objects.
TEST_F(StationTest, OnePortWithJsonSendsTheSameFrames) {
  StartRadios(1);
  // The mutex guards requests between the traffic-log callback and the test's own reads of it.
  std::mutex lock;
  std::vector<Bytes> requests;
  radios_[0]->SetTrafficLog([&](const sim::TrafficEvent& e) {
    std::lock_guard guard(lock);
    if (e.kind == sim::TrafficEvent::Kind::kRequest) requests.push_back(e.bytes);
  });
  ASSERT_EQ(Cli(*radios_[0], {"terminal", "read", "--out", Path("a.ini")}).status, 0);
  const Run run = Cli(*radios_[0], {"--json", "terminal", "read", "--out", Path("b.ini")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::lock_guard guard(lock);
  // Both runs perform the same read, so an odd count already means they differ. The first half of
  // requests belongs to the plain run and the second half to the --json run, and the two halves
  // are compared frame by frame.
  ASSERT_EQ(requests.size() % 2, 0u);
  const std::vector<Bytes> plain(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(requests.size() / 2));
  const std::vector<Bytes> withJson(requests.begin() + static_cast<std::ptrdiff_t>(requests.size() / 2), requests.end());
  EXPECT_EQ(plain, withJson);
  const JsonRun parsed = ParseJson(run.out);
  ASSERT_EQ(parsed.radios.size(), 1u);
  EXPECT_EQ(parsed.radios.begin()->second.at("machine_code"), Code(0));
  EXPECT_EQ(parsed.summary.at("ok"), 1);
  // Both runs must also write identical files.
  EXPECT_EQ(ReadFile(Path("a.ini")), ReadFile(Path("b.ini")));
}

}  // namespace
}  // namespace trainradio::cli
