// The yield report as a browser's parser reads it: its figures, its charts
// and the data it carries.

#include "records/batch_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/html_document.h"

namespace trainradio::records {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Contains;
using ::testing::Not;
using trainradio::testing::HtmlDocument;

MeasurementReport Measurement(int step, std::string name, std::optional<double> low, std::optional<double> high) {
  MeasurementReport m;
  m.stats.key = {step, std::move(name), low, high};
  m.stats.count = 4;
  m.stats.mean = 13;
  m.stats.min = 10;
  m.stats.max = 16;
  m.stats.stddev = 2.5;
  m.stats.cp = low && high ? std::optional<double>(2) : std::nullopt;
  m.stats.cpk = 1.7333;
  m.bins = {{10, 12, 2}, {12, 14, 0}, {14, 16, 2}};
  m.run.total = 4;
  for (const double v : {10.0, 12.0, 16.0, 14.0}) m.run.points.push_back({"2610001", "261", "2026-03-02T01:00:00.000Z", v, 1});
  return m;
}

BatchReport Report() {
  BatchReport r;
  r.filter.plan = "出厂检验 <b>";
  r.filter.codePrefix = "261";
  r.since = "2026-03-02 00:00:00";
  r.totals = {7, 1, 4, 2, 3};
  r.days = {{"2026-03-02", "", "", 2, 1, 2}, {"2026-03-03", "", "", 2, 1, 1}};
  r.benches = {{"", "bench-1", "1", 3, 2, 3}, {"", "bench-2", "", 1, 0, 0}};
  r.pareto = {{2, "SupplyLevel", 2}, {3, "SqThreshold", 1}};
  r.measurements = {Measurement(2, "FieldStrengthVoltage", 0, 30), Measurement(2, "</script><b>x", 700, std::nullopt)};
  r.source = "SQLite /tmp/records.sqlite3";
  r.generatedAt = "2026-03-04 08:00:00";
  return r;
}

nlohmann::json DataOf(const HtmlDocument& page) {
  const std::vector<std::string> scripts = page.Texts("//script[@id='report-data'][@type='application/json']");
  if (scripts.size() != 1) {
    ADD_FAILURE() << "report-data appears " << scripts.size() << " times";
    return {};
  }
  return nlohmann::json::parse(scripts[0]);
}

TEST(BatchReportTest, TheDataHoldsExactlyTheFiguresOfTheSchema) {
  const HtmlDocument page(BatchReportHtml(Report()));
  ASSERT_TRUE(page.ok());
  const nlohmann::json data = DataOf(page);
  std::vector<std::string> keys;
  for (const auto& item : data.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ::testing::UnorderedElementsAre("schema", "runs", "radios", "passed", "first_pass_yield",
                                                     "final_yield", "measurements"));
  EXPECT_EQ(data["schema"], 1);
  EXPECT_EQ(data["runs"], 7);
  EXPECT_EQ(data["radios"], 4);
  EXPECT_EQ(data["passed"], 2);
  EXPECT_EQ(data["first_pass_yield"], 0.5);
  EXPECT_EQ(data["final_yield"], 0.75);
  ASSERT_EQ(data["measurements"].size(), 2u);
  const nlohmann::json& fsv = data["measurements"][0];
  keys.clear();
  for (const auto& item : fsv.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ::testing::UnorderedElementsAre("step", "name", "count", "mean", "stddev", "cp", "cpk", "low",
                                                     "high"));
  EXPECT_EQ(fsv["step"], 2);
  EXPECT_EQ(fsv["name"], "FieldStrengthVoltage");
  EXPECT_EQ(fsv["count"], 4);
  EXPECT_EQ(fsv["mean"], 13.0);
  EXPECT_EQ(fsv["stddev"], 2.5);
  EXPECT_EQ(fsv["cp"], 2.0);
  EXPECT_EQ(fsv["low"], 0.0);
  EXPECT_EQ(fsv["high"], 30.0);
  // A name that would end the data element stays inside it.
  const nlohmann::json& odd = data["measurements"][1];
  EXPECT_EQ(odd["name"], "</script><b>x");
  EXPECT_TRUE(odd["cp"].is_null());
  EXPECT_TRUE(odd["high"].is_null());
  EXPECT_EQ(page.Count("//b"), 0u);
}

TEST(BatchReportTest, WithoutRadiosTheYieldsAreNullAndTheChartsSaySo) {
  BatchReport empty;
  empty.source = "SQLite /tmp/records.sqlite3";
  const HtmlDocument page(BatchReportHtml(empty));
  const nlohmann::json data = DataOf(page);
  EXPECT_EQ(data["runs"], 0);
  EXPECT_TRUE(data["first_pass_yield"].is_null());
  EXPECT_TRUE(data["final_yield"].is_null());
  EXPECT_TRUE(data["measurements"].empty());
  EXPECT_THAT(page.Texts("//td[@id='first_pass_yield']"), ElementsAre("—"));
  EXPECT_THAT(page.Texts("//svg[@id='yield-by-day']//*[@class='empty']"), ElementsAre("所选范围内没有电台"));
  EXPECT_EQ(page.Count("//*[contains(@class, 'point')]"), 0u);
}

TEST(BatchReportTest, EveryChartIsInlineSvgWithItsPointsAndLimits) {
  const BatchReport report = Report();
  const std::string html = BatchReportHtml(report);
  const HtmlDocument page(html);
  EXPECT_EQ(page.Count("//svg[@id='yield-by-day']//*[contains(@class, 'point')]"), 4u);
  EXPECT_EQ(page.Count("//svg[@id='yield-by-bench']//*[contains(@class, 'point')]"), 4u);
  // Two bars and the cumulative line's two points.
  EXPECT_EQ(page.Count("//svg[@id='pareto']//*[contains(@class, 'point')]"), 4u);
  EXPECT_THAT(page.Texts("//svg[@id='pareto']//*[contains(@class, 'bar')]/@data-y"), ElementsAre("2", "1"));
  for (const char* i : {"0", "1"}) {
    SCOPED_TRACE(i);
    const std::string histogram = std::string("//svg[@id='histogram-") + i + "']";
    EXPECT_THAT(page.Texts(histogram + "//*[contains(@class, 'bar')]/@data-y"), ElementsAre("2", "0", "2"));
    const std::string run = std::string("//svg[@id='run-") + i + "']";
    EXPECT_THAT(page.Texts(run + "//*[contains(@class, 'point')]/@data-y"), ElementsAre("10", "12", "16", "14"));
    EXPECT_THAT(page.Texts(run + "//*[contains(@class, 'point')]/@data-key"), Contains("2610001"));
  }
  // The first measurement's limits and mean are drawn across both of its charts.
  EXPECT_THAT(page.Texts("//svg[@id='run-0']//*[@class='marker']/@data-value"), ElementsAre("0", "30", "13"));
  EXPECT_THAT(page.Texts("//svg[@id='histogram-1']//*[@class='marker']/@data-name"), ElementsAre("下限 700", "均值 13"));
  // A point says whose it is when pointed at.
  EXPECT_THAT(page.Texts("//svg[@id='run-0']//*[contains(@class, 'point')][1]/title"),
              ElementsAre(HasSubstr("2610001")));
}

TEST(BatchReportTest, ThePageNeedsNothingFromElsewhereAndEscapesWhatItShows) {
  const std::string html = BatchReportHtml(Report());
  const HtmlDocument page(html);
  EXPECT_EQ(page.Count("//*[@src or @href]"), 0u);
  EXPECT_EQ(page.Count("//link"), 0u);
  EXPECT_EQ(page.Count("//script[not(@type='application/json')]"), 0u);
  EXPECT_THAT(html, Not(HasSubstr("url(")));
  EXPECT_THAT(html, Not(HasSubstr("@import")));
  EXPECT_THAT(page.Texts("//table[@class='scope']//td"), Contains("出厂检验 <b>"));
  EXPECT_THAT(page.Texts("//td[@id='first_pass_yield']"), ElementsAre("50.0%"));
  EXPECT_THAT(page.Texts("//tr[@class='measurement']/td[contains(@class, 'cp')][not(contains(@class, 'cpk'))]"),
              ElementsAre("2", "—"));
}

}  // namespace
}  // namespace trainradio::records
