// records report without --radio: the yield report of the plan runs chosen,
// written by the command and opened in a real browser.

#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_fixture.h"
#include "records/record_store.h"
#include "support/html_document.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using trainradio::testing::HtmlDocument;

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string, so the
// browser test can print the log even when chromium never wrote one.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` through the shell; its standard output, or nullopt when it failed.
std::optional<std::string> Output(const std::string& command) {
  // The command runs through the shell, which is why the browser commands below can carry quotes,
  // redirections and a timeout prefix.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0, which happens at end of output or on a read
  // error; the output can be far larger than one chunk.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose gives the command's exit status, so a command that ran but exited non-zero also yields
  // nullopt and its output is dropped. An exit of 0 with no output still yields an engaged, empty
  // string, which is what the chromium probe relies on.
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Each test gets a fresh temporary folder, and TRAINRADIO_CONFIG_DIR points at it for as long as
// the test runs; the store and the command run afterwards see that same variable.
class YieldReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of the
    // string.
    std::string pattern = (fs::temp_directory_path() / "trainradio-cli-yield-XXXXXX").string();
    // A failed ASSERT in SetUp ends the test before its body runs.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.c_str(), 1);
  }
  // The error_code overload of remove_all keeps a failed cleanup from throwing out of TearDown.
  void TearDown() override {
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Builds a store from the user settings of the temporary folder, with only the bench changed, so
  // each bench has its own store.
  std::unique_ptr<records::RecordStore> Store(const std::string& bench) const {
    records::StoreConfig config = UserSettings().RecordStoreConfig();
    config.bench = bench;
    return records::MakeRecordStore(config);
  }

  // Twelve radios of batch 261, five readings each, over two days: even ones
  // on bench-1 slot 1, odd ones on bench-2 slot 2. 2610003 and 2610007 fail their SQ threshold first and pass the
  // retest, 2610011 fails its standing wave for good. One run of batch 262.
  void Fill() {
    // Index 0 holds bench-1 and index 1 holds bench-2; add picks one with radio % 2, so even
    // radios land on bench-1 and odd ones on bench-2.
    std::vector<std::unique_ptr<records::RecordStore>> benches;
    benches.push_back(Store("bench-1"));
    benches.push_back(Store("bench-2"));
    // 24 hours from the first run to the last: two local days in any zone.
    const std::chrono::system_clock::time_point start = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2};
    // attempt 0 is a radio's first run and attempt 1 its retest; fail sets both the run's verdict
    // and the failing measurement.
    auto add = [&](int radio, int attempt, bool fail, const std::string& code) {
      records::PlanRunRecord run;
      run.machineCode = code;
      run.planName = "出厂检验";
      run.planVersion = "3";
      run.planSha256 = std::string(64, 'c');
      // radio % 2 + 1 gives slot 1 for even radios and slot 2 for odd ones, matching the bench
      // that index picks. Radio 13 is odd, so it goes to bench-2 slot 2.
      run.slot = std::to_string(radio % 2 + 1);
      run.port = "COM1";
      // Radio 3 runs at 6 h and retests at 7 h; radio 1 at 2 h is the first run and radio 13 at 26
      // h the last. Runs from hour 24 on fall on the next day.
      run.startedAt = start + std::chrono::hours(2 * radio + attempt);
      const double i = radio;
      // A failing radio fails exactly one measurement: radio 11 fails its standing wave and every
      // other failing radio fails its SQ threshold.
      const bool sqFails = fail && radio != 11;
      const bool waveFails = fail && radio == 11;
      using records::Verdict;
      // The passing values stay within their limits for every radio. The SQ threshold is 450, 460
      // or 470, inside 400 to 500, and the standing wave is at most 165 for radio 13, under 200.
      // The failing values 520 and 210 lie just outside.
      run.measurements = {
          {2, "Readings", "FieldStrengthVoltage", 1800 + 10 * i, 1500, 2200, "", Verdict::kPass},
          {2, "Readings", "SupplyLevel", 720 + i, 700, std::nullopt, "", Verdict::kPass},
          {2, "Readings", "DataQuality", 230 - i, 200, std::nullopt, "", Verdict::kPass},
          {2, "Readings", "SqThreshold", sqFails ? 520 : 450 + (radio % 3) * 10.0, 400, 500, "",
           sqFails ? Verdict::kFail : Verdict::kPass},
          {2, "Readings", "StandingWave", waveFails ? 210 : 100 + 5 * i, std::nullopt, 200, "",
           waveFails ? Verdict::kFail : Verdict::kPass}};
      run.verdict = fail ? Verdict::kFail : Verdict::kPass;
      const auto status = benches[static_cast<std::size_t>(radio % 2)]->AppendPlanRun(run);
      ASSERT_TRUE(status.ok()) << status.message;
    };
    // Batch 261 gives 12 first runs plus 2 retests, 14 runs in all; with radio 13 the total is 15
    // runs of 13 radios.
    for (int radio = 1; radio <= 12; ++radio) {
      char code[8];
      // "261%04d" makes radio 3 into 2610003: seven characters plus the terminating zero fill the
      // 8-byte buffer exactly.
      std::snprintf(code, sizeof code, "261%04d", radio);
      const bool retested = radio == 3 || radio == 7;
      // Radios 3, 7 and 11 fail their first run, so 9 of the 12 radios of batch 261 pass on the
      // first attempt.
      add(radio, 0, retested || radio == 11, code);
      if (retested) add(radio, 1, false, code);
    }
    // Radio 13 stands for batch 262: the same hour scheme places it 26 hours after start, and its
    // odd number puts it on bench-2 slot 2.
    add(13, 0, false, "2620001");
  }

  static trainradio::testing::CliRun Cli(const std::vector<std::string>& args) { return trainradio::testing::RunCliCaptured(args); }

  fs::path dir_;
};

// Each case checks the summary line on standard output and the runs cell of the written page
// against counts worked out from Fill.
TEST_F(YieldReportTest, TheCommandWritesTheReportOfTheRunsItsFiltersChoose) {
  Fill();
  struct Case {
    std::vector<std::string> filters;
    int runs;
    int radios;
    const char* firstPassYield;
  };
  // Every case writes to the same path, so each run overwrites the page the previous case left.
  const std::string html = (dir_ / "yield.html").string();
  // First-pass yields: 10 of 13 radios gives 76.9%, 9 of 12 gives 75.0%, and on bench-2 slot 2 the
  // odd radios 1, 5, 9 and 13 give 4 of 7, or 57.1%. That slot holds 6 odd radios with 2 retests
  // plus radio 13, 9 runs in all. Bench-2 holds no slot 1 and no run uses the plan named here, so
  // those cases and the two out-of-range dates choose nothing and show "—".
  for (const Case& c : std::vector<Case>{{{}, 15, 13, "76.9%"},
                                         {{"--code", "261"}, 14, 12, "75.0%"},
                                         {{"--bench", "bench-2", "--slot", "2"}, 9, 7, "57.1%"},
                                         {{"--bench", "bench-2", "--slot", "1"}, 0, 0, "—"},
                                         {{"--plan", "老化"}, 0, 0, "—"},
                                         {{"--since", "2999-01-01"}, 0, 0, "—"},
                                         {{"--until", "2000-01-01"}, 0, 0, "—"}}) {
    SCOPED_TRACE(::testing::PrintToString(c.filters));
    std::vector<std::string> args = {"records", "report", "--html", html};
    args.insert(args.end(), c.filters.begin(), c.filters.end());
    const trainradio::testing::CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole line is compared, so any change in wording, spacing or the rounding of the yield
    // fails this check.
    EXPECT_EQ(run.out, "已写出良率报告（" + std::to_string(c.runs) + " 次测试，" + std::to_string(c.radios) +
                           " 台电台，一次通过率 " + c.firstPassYield + "）到 " + html + "\n");
    const HtmlDocument page(ReadAll(html));
    // ElementsAre also requires exactly one cell with id runs.
    EXPECT_THAT(page.Texts("//td[@id='runs']"), ::testing::ElementsAre(std::to_string(c.runs)));
  }
}

// Fill is not called. Refusal has to come from reading the arguments alone, with exit status 2 and
// the named message.
TEST_F(YieldReportTest, FiltersThatCannotBeReadAreRefusedBeforeAnythingIsWritten) {
  const std::string html = (dir_ / "yield.html").string();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The date 2025-02-30 has the form of a date but does not exist. The --bench case ends the
  // arguments, so the option has no value.
  for (const Case& c : std::vector<Case>{
           {{"--code", "26x"}, "--code takes the leading digits"},
           {{"--since", "last monday"}, "--since takes a date"},
           {{"--until", "2025-02-30"}, "--until takes a date"},
           {{"--slot", "2"}, "--slot needs --bench"},
           {{"--bench"}, "--bench needs a value"}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"records", "report", "--html", html};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const trainradio::testing::CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.says));
  }
  // Checked only after every case has run, so it proves that none of the refused commands created
  // the page.
  EXPECT_FALSE(fs::exists(html));
}

// The shown text of a figure and its value in the data agree: "—" for null,
// else the value rounded as shown.
void ExpectShows(const std::string& shown, const nlohmann::json& value, double scale = 1) {
  // The trace names both the shown text and the JSON value, so a failing comparison shows which
  // figure it was.
  SCOPED_TRACE(shown + " for " + value.dump());
  if (value.is_null()) {
    EXPECT_EQ(shown, "—");
    return;
  }
  ASSERT_FALSE(shown.empty());
  // scale turns a fraction into a percentage. For example, a first-pass yield of 0.75 with scale
  // 100 is compared as 75.
  const double number = value.get<double>() * scale;
  // stod throws when the text does not start with a number, and gtest reports that as a failure of
  // the test.
  const double read = std::stod(shown);
  const std::size_t point = shown.find('.');
  int decimals = 0;
  if (point != std::string::npos) {
    // Counts the digits after the point up to the first non-digit. "75.0" has 1 decimal, so the
    // tolerance is max(0.05, 5e-6 × 75), which is 0.05.
    const std::size_t end = shown.find_first_not_of("0123456789", point + 1);
    decimals = static_cast<int>((end == std::string::npos ? shown.size() : end) - point - 1);
  }
  // Six significant digits at most, or the decimals shown.
  const double tolerance = std::max(0.5 * std::pow(10.0, -decimals), 5e-6 * std::abs(number));
  EXPECT_NEAR(read, number, tolerance);
}

// The page is opened in headless chromium after its scripts have run. The embedded JSON data is
// checked against the fixture, and then every shown figure and every chart element is checked
// against that data.
TEST_F(YieldReportTest, ABrowserShowsEveryChartWithItsPointsAndTheFiguresOfTheData) {
  Fill();
  const fs::path html = dir_ / "yield.html";
  // With --code 261 the report covers batch 261 only: 14 runs of 12 radios.
  ASSERT_EQ(Cli({"records", "report", "--html", html.string(), "--code", "261"}).status, 0);

  // A browser that is missing or cannot start skips the test instead of failing it; the message
  // goes to the test log.
  if (!Output("chromium --version >/dev/null 2>&1")) {
    GTEST_SKIP() << "\n*** BROWSER TEST NOT RUN: chromium cannot start; install it (scripts/install-deps.sh) ***\n";
  }
  // A profile of its own inside the temporary folder isolates the browser from any user profile,
  // and TearDown removes it.
  const fs::path profile = dir_ / "chromium-profile";
  fs::create_directories(profile);
  // timeout ends a browser that hangs after 120 seconds; the non-zero exit then makes Output
  // return nullopt.
  std::string browser = "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --hide-scrollbars --user-data-dir='" + profile.string() + "'";
  // Chromium does not start as root unless its sandbox is turned off.
  if (::geteuid() == 0) browser += " --no-sandbox";
  // Browser errors are appended to a log in the temporary folder, and the failing assertions print
  // that log.
  const std::string log = " 2>>'" + (dir_ / "chromium.log").string() + "'";
  // --dump-dom prints the document as it stands after the page's scripts have run, so the charts
  // the scripts draw are part of what is checked.
  const std::optional<std::string> dom = Output(browser + " --dump-dom 'file://" + html.string() + "'" + log);
  ASSERT_TRUE(dom && !dom->empty()) << ReadAll(dir_ / "chromium.log");

  const HtmlDocument page(*dom);
  ASSERT_TRUE(page.ok());
  // The report carries its data as JSON in one script element, and there must be exactly one.
  const std::vector<std::string> scripts = page.Texts("//script[@id='report-data']");
  ASSERT_EQ(scripts.size(), 1u);
  const nlohmann::json data = nlohmann::json::parse(scripts[0]);
  EXPECT_EQ(data["schema"], 1);
  EXPECT_EQ(data["runs"], 14);
  EXPECT_EQ(data["radios"], 12);
  // 9 matches the 12 radios less 3, 7 and 11, whose first runs fail.
  EXPECT_EQ(data["passed"], 9);

  for (const char* key : {"runs", "radios", "passed"}) {
    // dump() of a JSON integer is its plain digits, so each count cell must show exactly the
    // number in the data.
    EXPECT_THAT(page.Texts(std::string("//td[@id='") + key + "']"), ::testing::ElementsAre(data[key].dump())) << key;
  }
  for (const char* key : {"first_pass_yield", "final_yield"}) {
    const std::vector<std::string> shown = page.Texts(std::string("//td[@id='") + key + "']");
    ASSERT_EQ(shown.size(), 1u) << key;
    ASSERT_FALSE(shown[0].empty());
    ASSERT_EQ(shown[0].back(), '%');
    // The shown yield is a percentage with its % sign removed, compared against the data's
    // fraction times 100.
    ExpectShows(shown[0].substr(0, shown[0].size() - 1), data[key], 100);
  }

  const nlohmann::json& measurements = data["measurements"];
  // Five measurements: one for each reading that every run records.
  ASSERT_EQ(measurements.size(), 5u);
  ASSERT_EQ(page.Count("//tr[@class='measurement']"), measurements.size());
  for (std::size_t i = 0; i < measurements.size(); ++i) {
    const nlohmann::json& m = measurements[i];
    SCOPED_TRACE(m.dump());
    // Rows are matched to the JSON array by their data-index attribute, not by their order in the
    // page.
    const std::string row = "//tr[@class='measurement'][@data-index='" + std::to_string(i) + "']";
    EXPECT_THAT(page.Texts(row + "/td[2]"), ::testing::ElementsAre(m["name"].get<std::string>()));
    for (const char* key : {"step", "count", "mean", "stddev", "cp", "cpk", "low", "high"}) {
      const std::vector<std::string> shown =
          page.Texts(row + "/td[contains(concat(' ', @class, ' '), ' " + std::string(key) + " ')]");
      ASSERT_EQ(shown.size(), 1u) << key;
      ExpectShows(shown[0], m[key]);
    }
    // Each value in one bin; every value a point of the run chart.
    const std::string index = std::to_string(i);
    std::int64_t binned = 0;
    // Each bar's data-y is its height as an integer. Their sum must equal the count, 14 here
    // because each run records every measurement once.
    for (const std::string& y : page.Texts("//svg[@id='histogram-" + index + "']//*[contains(@class, 'bar')]/@data-y")) {
      binned += std::stoll(y);
    }
    EXPECT_EQ(binned, m["count"].get<std::int64_t>());
    EXPECT_EQ(page.Count("//svg[@id='run-" + index + "']//*[contains(@class, 'point')]"),
              m["count"].get<std::size_t>());
    // Requires at least two elements whose class is exactly marker in each run chart.
    EXPECT_GE(page.Count("//svg[@id='run-" + index + "']//*[@class='marker']"), 2u);
  }
  // Two days and two benches with their two bars; two failing measurements
  // with a bar and a point of the cumulative line each.
  EXPECT_EQ(page.Count("//svg[@id='yield-by-day']//*[contains(@class, 'point')]"), 4u);
  EXPECT_EQ(page.Count("//svg[@id='yield-by-bench']//*[contains(@class, 'point')]"), 4u);
  EXPECT_EQ(page.Count("//svg[@id='pareto']//*[contains(@class, 'point')]"), 4u);

  // The page as a person sees it, beside the program's other pictures.
  const fs::path pictures = fs::path(TRAINRADIO_BINARY_DIR) / "screenshots";
  fs::create_directories(pictures);
  const fs::path png = pictures / "yield_report.png";
  // Removing the old picture first makes the existence check below prove that this run wrote it.
  fs::remove(png);
  // The window is tall enough, at 860 by 5200, for the whole report to be in one picture.
  ASSERT_TRUE(Output(browser + " --window-size=860,5200 --screenshot='" + png.string() + "' 'file://" +
                     html.string() + "'" + log + " >/dev/null"))
      << ReadAll(dir_ / "chromium.log");
  ASSERT_TRUE(fs::exists(png));
  // A lower bound on size only, not a check of what the picture shows.
  EXPECT_GT(fs::file_size(png), 20'000u);
  const std::string head = ReadAll(png).substr(0, 8);
  // Checks the standard eight-byte PNG signature.
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace trainradio::cli
