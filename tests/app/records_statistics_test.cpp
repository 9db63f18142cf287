// The records window's "统计" tab on the headless host: which runs its
// choosers select, what its figures and charts show, and what choosing a
// point opens.

#include "app/records_statistics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/records_statistics_template.h"
#include "app/records_window.h"
#include "records/record_store.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using apptest::ReadFile;
using apptest::TempDir;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Radios 2610001 to 2610004 on bench-3 (2610002 failed, then passed), 2620001
// failing on bench-4 slot 2, all in March 2026; 2610009 in January.
class RecordsStatisticsTest : public ::testing::Test {
 protected:
  // Runs are bucketed by local day, so TZ is fixed here and restored in TearDown. The host's "now"
  // is 10 March 2026 09:00. The last-30-days window then starts at 2026-02-09: 9 to 28 February
  // plus 1 to 10 March is 30 days.
  void SetUp() override {
    // Days are local days: the same ones wherever the test runs.
    if (const char* tz = ::getenv("TZ")) savedTz_ = tz;
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    config.sqlitePath = temp.path() + "/records.sqlite3";
    config.bench = "bench-3";
    config.operatorName = "zhou";
    host.SetLocalTimeBase({2026, 3, 10, 9, 0, 0, 0});
    auto bench3 = records::MakeRecordStore(config);
    records::StoreConfig other = config;
    other.bench = "bench-4";
    auto bench4 = records::MakeRecordStore(other);
    // 2 March 02:00 UTC is 10:00 in the fixed zone. Runs at +0 to +3 h fall on 2 March and runs at
    // +25 and +26 h on 3 March, which gives the two day ticks.
    const auto march = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + std::chrono::hours(2);
    Add(*bench3, "2610001", "", march, 1850, records::Verdict::kPass);
    Add(*bench3, "2610002", "", march + std::chrono::hours(1), 2300, records::Verdict::kFail);
    Add(*bench3, "2610002", "", march + std::chrono::hours(2), 1900, records::Verdict::kPass);
    Add(*bench3, "2610003", "", march + std::chrono::hours(3), 1800, records::Verdict::kPass);
    Add(*bench3, "2610004", "", march + std::chrono::hours(25), 1750, records::Verdict::kMarginal);
    Add(*bench4, "2620001", "2", march + std::chrono::hours(26), 2250, records::Verdict::kFail);
    Add(*bench3, "2610009", "", std::chrono::sys_days{std::chrono::year{2026} / 1 / 15}, 1000, records::Verdict::kFail);
  }

  void TearDown() override {
    if (savedTz_) {
      ::setenv("TZ", savedTz_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  // Each run carries two step-2 measurements. FieldStrengthVoltage has limits 1500 to 2200 and
  // fails above 2200. SupplyLevel is always 750, with a lower limit of 700 only. The ASSERT works
  // because the helper returns void.
  static void Add(records::RecordStore& store, const char* code, const char* slot,
                  std::chrono::system_clock::time_point at, double value, records::Verdict verdict) {
    records::PlanRunRecord run;
    run.machineCode = code;
    run.planName = "出厂检验";
    run.planVersion = "1";
    run.planSha256 = std::string(64, 'f');
    run.verdict = verdict;
    run.slot = slot;
    run.port = "COM1";
    run.startedAt = at;
    run.measurements = {{2, "Readings", "FieldStrengthVoltage", value, 1500, 2200, "",
                         value > 2200 ? records::Verdict::kFail : records::Verdict::kPass},
                        {2, "Readings", "SupplyLevel", 750, 700, std::nullopt, "", records::Verdict::kPass}};
    const auto status = store.AppendPlanRun(run);
    ASSERT_TRUE(status.ok()) << status.message;
  }

  static std::vector<std::string> Items(const ui::Window& w, int id) {
    std::vector<std::string> items;
    for (int i = 0; i < w.ItemCount(id); ++i) items.push_back(w.ItemText(id, i));
    return items;
  }

  static std::vector<double> Values(const ui::Window& w, int chart, std::size_t series = 0) {
    std::vector<double> values;
    const ChartModel& model = w.Chart(chart);
    if (series >= model.series.size()) return values;
    for (const ChartPoint& p : model.series[series].points) values.push_back(p.y);
    return values;
  }

  // The window opened on its statistics tab.
  void OpenStatistics(RecordsWindow& window) {
    window.Create(nullptr);
    ASSERT_TRUE(window.SelectItem(kIdRecordsTabs, kStatisticsTabIndex));
  }

  TempDir temp;
  records::StoreConfig config;
  ui::HeadlessHost host;
  std::optional<std::string> savedTz_;
};

// Six runs fall in the window and January's run does not. Their mean is (1850 + 2300 + 1900 + 1800
// + 1750 + 2250) / 6 = 1975. 2610001, 2610003 and the marginal 2610004 pass first time, 3 of 5
// radios or 60%. Adding 2610002's retest gives 4 of 5, or 80%. The Pareto chart's single bar of 2
// is the two values above 2200.
TEST_F(RecordsStatisticsTest, TheTabShowsTheLast30DaysInsteadOfTheRecordsList) {
  RecordsWindow window(host, config);
  window.Create(nullptr);
  EXPECT_FALSE(window.IsControlVisible(kIdStatsRunChart));
  ASSERT_TRUE(window.SelectItem(kIdRecordsTabs, kStatisticsTabIndex));
  EXPECT_FALSE(window.IsControlVisible(kIdRecordsList));
  EXPECT_TRUE(window.IsControlVisible(kIdStatsRunChart));
  EXPECT_EQ(window.GetText(kIdStatsSince), "2026-02-09");
  EXPECT_EQ(window.GetText(kIdStatsUntil), "");
  EXPECT_THAT(Items(window, kIdStatsBatch), ElementsAre("全部批次", "261", "262"));
  EXPECT_THAT(Items(window, kIdStatsPlan), ElementsAre("全部计划", "出厂检验"));
  EXPECT_THAT(Items(window, kIdStatsBench), ElementsAre("全部工位", "bench-3", "bench-4", "bench-4 槽位 2"));
  // January's radio lies outside the period.
  EXPECT_EQ(window.GetText(kIdStatsSummary),
            "测试 6 次，电台 5 台（每个计划计一次）：一次通过 3 台 60.0%，最终通过 4 台 80.0%");
  EXPECT_THAT(Items(window, kIdStatsMeasurement),
              ElementsAre("步骤2 FieldStrengthVoltage [1500..2200]", "步骤2 SupplyLevel [700..]"));
  EXPECT_EQ(window.CurSel(kIdStatsMeasurement), 0);
  EXPECT_THAT(window.GetText(kIdStatsFigures), HasSubstr("个数 6   均值 1975"));
  EXPECT_THAT(Values(window, kIdStatsRunChart), ElementsAre(1850, 2300, 1900, 1800, 1750, 2250));
  EXPECT_EQ(window.Chart(kIdStatsRunChart).markers.size(), 3u);  // both limits and the mean
  EXPECT_EQ(window.Chart(kIdStatsByDay).xTicks.size(), 2u);
  // bench-3: four radios, three passed first; bench-4 slot 2: none.
  EXPECT_THAT(Values(window, kIdStatsByBench), ElementsAre(75, 0));
  EXPECT_THAT(Values(window, kIdStatsPareto), ElementsAre(2));

  ASSERT_TRUE(window.SelectItem(kIdRecordsTabs, kRecordsTabIndex));
  EXPECT_TRUE(window.IsControlVisible(kIdRecordsList));
  EXPECT_FALSE(window.IsControlVisible(kIdStatsRunChart));
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(RecordsStatisticsTest, TheChoosersNarrowTheRunsAndAnotherMeasurementShowsItsCharts) {
  RecordsWindow window(host, config);
  OpenStatistics(window);
  struct Case {
    const char* name;
    int batch, plan, bench;
    const char* since;
    const char* until;
    const char* summary;
  };
  // Each case sets all three choosers, so no earlier choice leaks into it. "2 March" gives since
  // equal to until and still counts that day, so the until date is inclusive. Empty dates count
  // all seven runs of six radios.
  for (const Case& c : std::vector<Case>{
           {"batch 262", 2, 0, 0, "2026-02-09", "", "测试 1 次，电台 1 台"},
           {"bench-3", 0, 1, 1, "2026-02-09", "", "测试 5 次，电台 4 台"},
           {"bench-4 slot 2", 0, 0, 3, "2026-02-09", "", "测试 1 次，电台 1 台"},
           {"2 March", 0, 0, 0, "2026-03-02", "2026-03-02", "测试 4 次，电台 3 台"},
           {"all time", 0, 0, 0, "", "", "测试 7 次，电台 6 台"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(window.SelectItem(kIdStatsBatch, c.batch));
    ASSERT_TRUE(window.SelectItem(kIdStatsPlan, c.plan));
    ASSERT_TRUE(window.SelectItem(kIdStatsBench, c.bench));
    window.Type(kIdStatsSince, c.since);
    window.Type(kIdStatsUntil, c.until);
    ASSERT_TRUE(window.Click(kIdStatsRefresh));
    EXPECT_THAT(window.GetText(kIdStatsSummary), HasSubstr(c.summary));
  }
  ASSERT_TRUE(window.SelectItem(kIdStatsMeasurement, 1));
  // The last case left all time chosen, so the count is 7. A constant 750 has a standard deviation
  // of 0, and Cp and Cpk show a dash.
  EXPECT_THAT(window.GetText(kIdStatsFigures), HasSubstr("个数 7   均值 750   标准差 0   Cp —   Cpk —"));
  EXPECT_THAT(Values(window, kIdStatsRunChart), Each(750));
  // Counting again keeps the measurement chosen.
  window.PressEnter();
  EXPECT_EQ(window.CurSel(kIdStatsMeasurement), 1);
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(RecordsStatisticsTest, ADateThatIsNoDateIsSaidAndTheFiguresStay) {
  RecordsWindow window(host, config);
  OpenStatistics(window);
  const std::string before = window.GetText(kIdStatsSummary);
  // 30 February is not a date. The message box shows an example date, and the previous figures
  // stay.
  window.Type(kIdStatsUntil, "2026-02-30");
  window.Click(kIdStatsRefresh);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_THAT(host.messageBoxes()[0].text, HasSubstr("2025-06-01"));
  EXPECT_EQ(window.GetText(kIdStatsSummary), before);
}

TEST_F(RecordsStatisticsTest, ChoosingARunPointOpensThatRadiosTestRecordsAndABarOpensNothing) {
  RecordsWindow window(host, config);
  OpenStatistics(window);
  // Choosing a point on the by-day chart leaves the statistics tab showing.
  ASSERT_TRUE(window.ChoosePoint(kIdStatsByDay, 0, 0));
  EXPECT_EQ(window.CurSel(kIdRecordsTabs), kStatisticsTabIndex);

  // The second point of the run chart is 2610002's failed run.
  EXPECT_THAT(window.Chart(kIdStatsRunChart).series[0].points[1].label, HasSubstr("2610002"));
  // Choosing a run point switches to the records tab, filtered to that radio with test records
  // shown. Its two runs are listed with the later pass first.
  ASSERT_TRUE(window.ChoosePoint(kIdStatsRunChart, 0, 1));
  EXPECT_EQ(window.CurSel(kIdRecordsTabs), kRecordsTabIndex);
  EXPECT_TRUE(window.IsControlVisible(kIdRecordsList));
  EXPECT_FALSE(window.IsControlVisible(kIdStatsRunChart));
  EXPECT_EQ(window.GetText(kIdRecordsCodeFilter), "2610002");
  EXPECT_TRUE(window.IsChecked(kIdRecordsShowTests));
  const std::vector<std::string> lines = Items(window, kIdRecordsList);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines, Each(AllOf(HasSubstr("2610002"), HasSubstr("测试计划 出厂检验 1"))));
  EXPECT_THAT(lines[0], HasSubstr("结果=通过"));
  EXPECT_THAT(lines[1], HasSubstr("结果=不合格"));
  EXPECT_EQ(window.GetText(kIdRecordsCount), "共 2 条测试记录");

  // Points it does not have, or a hidden chart, choose nothing.
  EXPECT_FALSE(window.ChoosePoint(kIdStatsRunChart, 0, 1));
  ASSERT_TRUE(window.SelectItem(kIdRecordsTabs, kStatisticsTabIndex));
  EXPECT_FALSE(window.ChoosePoint(kIdStatsRunChart, 0, 99));
  EXPECT_FALSE(window.ChoosePoint(kIdStatsRunChart, 3, 0));
}

TEST_F(RecordsStatisticsTest, TheReportOfTheChosenRunsIsSavedAsAPage) {
  RecordsWindow window(host, config);
  OpenStatistics(window);
  // Item 1 is batch "261", which holds five runs in the window, and the saved page carries
  // "runs":5.
  ASSERT_TRUE(window.SelectItem(kIdStatsBatch, 1));
  const std::string path = temp.path() + "/良率报告.html";
  host.AnswerFileDialog(path);
  ASSERT_TRUE(window.Click(kIdStatsReport));
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.defaultExtension, "html");
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "已将良率报告保存到 " + path);
  const std::string html = ReadFile(path);
  EXPECT_THAT(html, HasSubstr("\"runs\":5"));
  EXPECT_THAT(html, HasSubstr("261…"));
}

TEST_F(RecordsStatisticsTest, AStoreThatCannotBeReadIsSaidOnTheTab) {
  // A directory at the store path cannot be opened as a database. Switching to the tab adds a
  // message box naming the file, and the summary shows the failure text.
  std::filesystem::create_directory(temp.path() + "/broken.sqlite3");
  config.sqlitePath = temp.path() + "/broken.sqlite3";
  RecordsWindow window(host, config);
  window.Create(nullptr);
  const std::size_t before = host.messageBoxes().size();
  ASSERT_TRUE(window.SelectItem(kIdRecordsTabs, kStatisticsTabIndex));
  ASSERT_GT(host.messageBoxes().size(), before);
  EXPECT_THAT(host.messageBoxes().back().text, HasSubstr("broken.sqlite3"));
  EXPECT_EQ(window.GetText(kIdStatsSummary), "无法读取统计");
}

}  // namespace
}  // namespace trainradio
