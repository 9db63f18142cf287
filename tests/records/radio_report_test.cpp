#include "records/radio_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "records/record_time.h"
#include "store_fixture.h"
#include "support/html_document.h"

namespace trainradio::records::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using trainradio::testing::HtmlDocument;

PlanRunEntry FailedRun() {
  PlanRunEntry run;
  run.id = 42;
  run.startedAt = "2026-03-02T01:15:00.000Z";
  run.durationMs = 12'340;
  run.bench = "线二 <工位 3>";
  run.operatorName = "wang & li";
  run.slot = "4";
  run.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
  run.machineCode = "0810001";
  run.planName = "出厂检验 <script>alert(1)</script>";
  run.planVersion = "2.1";
  run.planSha256 = std::string(64, 'e');
  run.verdict = Verdict::kFail;
  run.error = "步骤 5 (Transmitter)：操作失败！";
  run.measurements = {
      {2, "Readings", "FieldStrengthVoltage", 1850, 1500, 2200, "", Verdict::kPass},
      {2, "Readings", "SupplyLevel", 701.5, 700, std::nullopt, "", Verdict::kMarginal},
      {4, "Readings", "StandingWave", 250, std::nullopt, 200, "", Verdict::kFail},
      {4, "Readings", "DataQuality", 236, std::nullopt, std::nullopt, "", Verdict::kPass},
  };
  return run;
}

RadioReport Report() {
  RadioReport report;
  report.machineCode = "0810001";
  report.typeText = "RM20T数字手持机";
  report.run = FailedRun();
  PlanRunEntry earlier = FailedRun();
  earlier.startedAt = "2026-03-01T01:15:00.000Z";
  earlier.verdict = Verdict::kPass;
  earlier.planVersion = "2.0";
  report.earlier = {earlier};
  report.generatedAt = "2026-03-02 09:20:00";
  return report;
}

TEST(RadioReportTest, EveryMeasurementIsARowWithItsLimitsAndVerdictAndTheRadioHasOneVerdict) {
  const HtmlDocument page(RadioReportHtml(Report()));
  ASSERT_TRUE(page.ok());
  EXPECT_THAT(page.Rows("//table[@class='measurements']//tr[@class='measurement']"),
              ElementsAre(ElementsAre("2", "Readings", "FieldStrengthVoltage", "1850", "1500", "2200", "", "通过"),
                          ElementsAre("2", "Readings", "SupplyLevel", "701.5", "700", "—", "", "临界"),
                          ElementsAre("4", "Readings", "StandingWave", "250", "—", "200", "", "不合格"),
                          ElementsAre("4", "Readings", "DataQuality", "236", "—", "—", "", "通过")));
  EXPECT_THAT(page.Texts("//tr[@class='measurement']/td[@data-verdict]/@data-verdict"),
              ElementsAre("pass", "marginal", "fail", "pass"));
  EXPECT_THAT(page.Texts("//*[@id='verdict']"), ElementsAre("不合格"));
  EXPECT_THAT(page.Texts("//*[@id='verdict']/@data-verdict"), ElementsAre("fail"));
  EXPECT_THAT(page.Rows("//tr[@class='earlier-run']"),
              ElementsAre(ElementsAre(LocalText("2026-03-01T01:15:00.000Z"), "出厂检验 <script>alert(1)</script>（版本 2.0）",
                                      "线二 <工位 3>", "wang & li", "通过")));
}

TEST(RadioReportTest, TheHeaderNamesRadioPlanBenchOperatorTimeAndWhatWasNotDone) {
  const HtmlDocument page(RadioReportHtml(Report()));
  auto header = [&page](const std::string& name) {
    return page.Texts("//table[@class='header']//tr[th='" + name + "']/td");
  };
  EXPECT_THAT(header("机器码"), ElementsAre("0810001"));
  EXPECT_THAT(header("机型"), ElementsAre("RM20T数字手持机"));
  EXPECT_THAT(header("测试计划"), ElementsAre("出厂检验 <script>alert(1)</script>（版本 2.1）"));
  EXPECT_THAT(header("计划 SHA-256"), ElementsAre(std::string(64, 'e')));
  EXPECT_THAT(header("工位"), ElementsAre("线二 <工位 3>"));
  EXPECT_THAT(header("槽位"), ElementsAre("4"));
  EXPECT_THAT(header("串口"), ElementsAre("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"));
  EXPECT_THAT(header("操作员"), ElementsAre("wang & li"));
  EXPECT_THAT(header("测试时间"), ElementsAre(LocalText("2026-03-02T01:15:00.000Z")));
  EXPECT_THAT(header("用时"), ElementsAre("12.34 秒"));
  EXPECT_THAT(header("未完成的步骤"), ElementsAre("步骤 5 (Transmitter)：操作失败！"));
  EXPECT_THAT(page.Texts("//title"), ElementsAre("测试报告 0810001"));
}

TEST(RadioReportTest, ThePageNeedsNothingFromElsewhereAndRunsNothing) {
  const std::string html = RadioReportHtml(Report());
  const HtmlDocument page(html);
  // The plan's name held a script: it is text, not an element.
  EXPECT_EQ(page.Count("//script"), 0u);
  EXPECT_EQ(page.Count("//link | //img | //iframe | //object | //embed"), 0u);
  EXPECT_EQ(page.Count("//@src | //@href | //@*[starts-with(name(), 'on')]"), 0u);
  EXPECT_THAT(html, Not(HasSubstr("url(")));
  EXPECT_THAT(html, Not(HasSubstr("@import")));
  EXPECT_THAT(page.Texts("//meta/@charset"), ElementsAre("utf-8"));
  EXPECT_THAT(page.Texts("//style"), ElementsAre(HasSubstr("@page")));
}

TEST(RadioReportTest, ARunWithoutMeasurementsOrEarlierRunsSaysSo) {
  RadioReport report = Report();
  report.run.measurements.clear();
  report.run.error.clear();
  report.run.slot.clear();
  report.run.verdict = Verdict::kPass;
  report.earlier.clear();
  const HtmlDocument page(RadioReportHtml(report));
  EXPECT_EQ(page.Count("//tr[@class='measurement']"), 0u);
  EXPECT_THAT(page.Texts("//p[contains(., '没有测量值')]"), ::testing::SizeIs(1));
  EXPECT_EQ(page.Count("//table[@class='earlier']"), 0u);
  EXPECT_EQ(page.Count("//table[@class='header']//tr[th='未完成的步骤' or th='槽位']"), 0u);
  EXPECT_THAT(page.Texts("//*[@id='verdict']"), ElementsAre("通过"));
}

using RadioReportStoreTest = StoreTest;

TEST_P(RadioReportStoreTest, TheReportIsTheRadiosLatestRunWithItsEarlierOnesNewestFirst) {
  auto store = Store("bench-2", "zhao");
  CodeClaim claim = Claim("08", "1", 1);
  claim.typeText = "RM20T数字手持机\t\t";
  ASSERT_TRUE(store->Claim(claim).status.ok());
  const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'780'000'000));
  for (int i = 0; i < 3; ++i) {
    PlanRunRecord run;
    run.machineCode = i == 1 ? "0810002" : "0810001";
    run.planName = "出厂检验";
    run.planVersion = std::to_string(i);
    run.planSha256 = std::string(64, 'a');
    run.verdict = i == 2 ? Verdict::kMarginal : Verdict::kFail;
    run.startedAt = start + std::chrono::minutes(i);
    run.measurements = {{1, "Readings", "SupplyLevel", 700.0 + i, 700, std::nullopt, "", run.verdict}};
    ASSERT_TRUE(store->AppendPlanRun(run).ok());
  }
  RadioReport report;
  bool found = false;
  ASSERT_TRUE(LoadRadioReport(*store, "0810001", report, found).ok());
  ASSERT_TRUE(found);
  EXPECT_EQ(report.machineCode, "0810001");
  EXPECT_EQ(report.typeText, "RM20T数字手持机");
  EXPECT_EQ(report.run.planVersion, "2");
  EXPECT_EQ(report.run.verdict, Verdict::kMarginal);
  ASSERT_EQ(report.run.measurements.size(), 1u);
  EXPECT_EQ(report.run.measurements[0].value, 702.0);
  ASSERT_EQ(report.earlier.size(), 1u);
  EXPECT_EQ(report.earlier[0].planVersion, "0");
  EXPECT_FALSE(report.generatedAt.empty());

  // A radio of the journal without plan runs, and codes that are no codes.
  EXPECT_TRUE(LoadRadioReport(*store, "0810003", report, found).ok());
  EXPECT_FALSE(found);
  for (const char* code : {"081000", "08100011", "081000x", "0810%"}) {
    EXPECT_EQ(LoadRadioReport(*store, code, report, found).error, StoreError::kBadInput) << code;
    EXPECT_FALSE(found);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RadioReportStoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         BackendName);

}  // namespace
}  // namespace trainradio::records::testing
