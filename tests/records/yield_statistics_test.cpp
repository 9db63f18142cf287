// Yield and process figures of a small journal whose every figure was worked
// out by hand, on both backends.

#include "records/yield_statistics.h"

#include <stdlib.h>
#include <time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "records/record_time.h"
#include "store_fixture.h"

namespace trainradio::records {

// Lets gtest print a YieldRow as day, bench/slot and its three counts when an ElementsAre match on
// days or benches fails, instead of raw bytes.
void PrintTo(const YieldRow& r, std::ostream* os) {
  *os << "{" << r.day << " " << r.bench << "/" << r.slot << " radios " << r.radios << " first " << r.firstPass
      << " final " << r.finalPass << "}";
}

namespace testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono;

// The plan most cases filter on, and the default of Period().
constexpr const char* kPlan = "出厂检验";
// A second plan whose step 2 limits are 0..40, so the same measurement name shows up under other
// limits when every plan is asked for.
constexpr const char* kBurnIn = "老化";

// Local time in Shanghai (UTC+8, no summer time) of the day and hour given.
system_clock::time_point Local(int day, int hour, int minute = 0) {
  // Midnight UTC of the date minus eight hours plus the hour gives the Shanghai time; Local(3, 0,
  // 30) is 2 March 16:30 UTC, and a negative hour - 8 simply steps back into the previous UTC day.
  return sys_days{year{2026} / March / day} + hours{hour - 8} + minutes{minute};
}

// Samples default to a pass, so only failing or marginal readings name their verdict; an absent
// low or high makes the limit one-sided.
MeasurementRecord Value(int step, const char* name, double value, std::optional<double> low,
                        std::optional<double> high, Verdict verdict = Verdict::kPass) {
  return {step, "Readings", name, value, low, high, "", verdict};
}

// The journal, by the radios' stories:
//  2610001: failed on 1 March (before the period), passed on 2 March; also
//           failed the burn-in plan on 2 March.
//  2610002: failed on 2 March, passed the retest on 3 March.
//  2610003: marginal at 00:30 on 3 March local time (still 2 March in UTC);
//           passed the burn-in plan, whose limits of step 2 are wider.
//  2620001: failed twice on 3 March at bench-2 (no slot), two failing
//           SupplyLevel samples in the first run.
//  a radio whose code could not be read failed on 3 March.
class YieldStatisticsTest : public StoreTest {
 protected:
  // TZ is set before the store and the period are built, so local calendar days agree with the
  // fixed +8 hours that Local() assumes.
  void SetUp() override {
    const char* tz = ::getenv("TZ");
    if (tz != nullptr) savedTz_ = tz;
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    StoreTest::SetUp();
    // A backend that is not available skips the test; stop before any run is appended.
    if (IsSkipped() || HasFatalFailure()) return;
    // Runs appended through each store are filed under that bench name, which the benches and
    // bench filters read back.
    auto bench1 = Store("bench-1");
    auto bench2 = Store("bench-2");
    // Outside the period (1 March), so it only counts when the dates are cleared, where it makes
    // 2610001's first run a failure.
    Add(*bench1, "2610001", kPlan, "1", Local(1, 20), Verdict::kFail, {Value(2, "FieldStrengthVoltage", 99, 0, 30, Verdict::kFail)});
    Add(*bench1, "2610001", kPlan, "1", Local(2, 9), Verdict::kPass,
        {Value(2, "FieldStrengthVoltage", 10, 0, 30), Value(2, "SupplyLevel", 710, 700, std::nullopt),
         Value(4, "StandingWave", 100, std::nullopt, 200)});
    Add(*bench1, "2610002", kPlan, "1", Local(2, 10), Verdict::kFail,
        {Value(2, "FieldStrengthVoltage", 12, 0, 30), Value(3, "SqThreshold", 520, 400, 500, Verdict::kFail),
         Value(4, "StandingWave", 100, std::nullopt, 200)});
    Add(*bench1, "2610001", kBurnIn, "1", Local(2, 11), Verdict::kFail,
        {Value(1, "FieldStrengthVoltage", 40, 5, 25, Verdict::kFail)});
    Add(*bench1, "2610003", kPlan, "1", Local(3, 0, 30), Verdict::kMarginal,
        {Value(2, "FieldStrengthVoltage", 16, 0, 30, Verdict::kMarginal), Value(2, "DataQuality", 236, {}, {})});
    Add(*bench1, "2610002", kPlan, "1", Local(3, 9), Verdict::kPass, {Value(2, "FieldStrengthVoltage", 14, 0, 30)});
    Add(*bench1, "2610003", kBurnIn, "1", Local(3, 14), Verdict::kPass, {Value(2, "FieldStrengthVoltage", 35, 0, 40)});
    // Bench-2 runs carry an empty slot, which shows up as the pair ("bench-2", "") in the choices.
    Add(*bench2, "2620001", kPlan, "", Local(3, 11), Verdict::kFail,
        {Value(2, "SupplyLevel", 690, 700, std::nullopt, Verdict::kFail),
         Value(2, "SupplyLevel", 692, 700, std::nullopt, Verdict::kFail)});
    Add(*bench2, "2620001", kPlan, "", Local(3, 12), Verdict::kFail,
        {Value(2, "SupplyLevel", 694, 700, std::nullopt, Verdict::kFail)});
    // No machine code: counted in runs and unidentified, but never as a radio, a batch or a day's
    // radio.
    Add(*bench2, std::nullopt, kPlan, "", Local(3, 13), Verdict::kFail, {});
    // The period covers 2 and 3 March local time; the until bound takes in the whole of its day,
    // since the "2 March only" case still sees the 10:00 run.
    period.sinceUtc = *UtcFromLocalDate("2026-03-02");
    period.untilUtc = *UtcUntilLocalDate("2026-03-03");
  }

  // Restores the TZ found in SetUp, or removes it if there was none, and calls tzset so later
  // tests see the original zone.
  void TearDown() override {
    if (savedTz_) {
      ::setenv("TZ", savedTz_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    StoreTest::TearDown();
  }

  // Only code, plan, slot, time, verdict and measurements vary; version, hash (64 characters), and
  // port are fixed for every run.
  void Add(RecordStore& store, std::optional<std::string> code, const char* plan, const char* slot,
           system_clock::time_point at, Verdict verdict, std::vector<MeasurementRecord> measurements) {
    PlanRunRecord run;
    run.machineCode = std::move(code);
    run.planName = plan;
    run.planVersion = "1";
    run.planSha256 = std::string(64, 'a');
    run.verdict = verdict;
    run.slot = slot;
    run.port = "COM1";
    run.startedAt = at;
    run.measurements = std::move(measurements);
    const StoreStatus status = store.AppendPlanRun(run);
    // A failing append ends only this helper, not the caller.
    ASSERT_TRUE(status.ok()) << status.message;
  }

  // A copy of the period with the plan set; an empty plan means every plan, as the "every plan"
  // cases show.
  YieldFilter Period(const std::string& plan = kPlan) const {
    YieldFilter f = period;
    f.plan = plan;
    return f;
  }

  // First entry with the step and name, whatever its limits; with two sets of limits for one name
  // only the first is found.
  const MeasurementStats* Find(const std::vector<MeasurementStats>& all, int step, const std::string& name) {
    for (const MeasurementStats& s : all) {
      if (s.key.step == step && s.key.name == name) return &s;
    }
    // Non-fatal, so the caller must check the null result itself.
    ADD_FAILURE() << "no statistics of step " << step << " " << name;
    return nullptr;
  }

  // The base filter every case starts from, filled at the end of SetUp.
  YieldFilter period;
  // Empty when TZ was unset before the test.
  std::optional<std::string> savedTz_;
};

// With the plan filter: 7 runs, one unidentified, radios 2610001..2610003 and 2620001; first pass
// counts 2610001 and the marginal 2610003, final pass adds 2610002's retest, so a marginal verdict
// counts as a pass.
TEST_P(YieldStatisticsTest, EachRadioCountsOncePerPlanByItsFirstAndLastRunInThePeriod) {
  struct Case {
    const char* name;
    YieldFilter filter;
    YieldTotals want;  // runs, unidentified, radios, first pass, final pass
  };
  // Starts from the one-plan period and applies a change to it.
  auto with = [this](auto change) {
    YieldFilter f = Period();
    change(f);
    return f;
  };
  const std::vector<Case> cases = {
      {"one plan", Period(), {7, 1, 4, 2, 3}},
      // Each plan a radio went through counts it once more.
      {"every plan", Period(""), {9, 1, 6, 3, 4}},
      {"batch 262", with([](YieldFilter& f) { f.codePrefix = "262"; }), {2, 0, 1, 0, 0}},
      {"bench-2", with([](YieldFilter& f) { f.bench = "bench-2"; }), {3, 1, 1, 0, 0}},
      {"bench-1 slot 1", with([](YieldFilter& f) {
         f.bench = "bench-1";
         f.slot = "1";
       }),
       {4, 0, 3, 2, 3}},
      // With 1 March, 2610001's first run is its failure.
      {"all time", with([](YieldFilter& f) {
         f.sinceUtc.clear();
         f.untilUtc.clear();
       }),
       {8, 1, 4, 1, 3}},
      // 2610002's retest lies after the period: its last run is its failure.
      {"2 March only", with([](YieldFilter& f) { f.untilUtc = *UtcUntilLocalDate("2026-03-02"); }), {2, 0, 2, 1, 1}},
      {"no runs", with([](YieldFilter& f) { f.plan = "没有的计划"; }), {0, 0, 0, 0, 0}},
  };
  auto store = Store();
  YieldStatistics statistics(*store);
  // Each case is traced by its name, so a failing count says which filter it came from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YieldFigures figures;
    const StoreStatus status = statistics.Yields(c.filter, figures);
    ASSERT_TRUE(status.ok()) << status.message;
    const YieldTotals& got = figures.totals;
    EXPECT_EQ(got.runs, c.want.runs);
    EXPECT_EQ(got.unidentified, c.want.unidentified);
    EXPECT_EQ(got.radios, c.want.radios);
    EXPECT_EQ(got.firstPass, c.want.firstPass);
    EXPECT_EQ(got.finalPass, c.want.finalPass);
  }
  YieldFigures figures;
  ASSERT_TRUE(statistics.Yields(Period(), figures).ok());
  // 2 first passes of 4 radios is 0.5, and 3 final passes of 4 is 0.75.
  EXPECT_DOUBLE_EQ(*figures.totals.FirstPassYield(), 0.5);
  EXPECT_DOUBLE_EQ(*figures.totals.FinalYield(), 0.75);
  // No radios: no yield, rather than a division by zero.
  EXPECT_EQ(YieldTotals{}.FirstPassYield(), std::nullopt);
}

// Day of 2 March: 2610001 and 2610002, one first pass, and both final passes even though 2610002
// passed on 3 March; day of 3 March: 2610003 (marginal, a pass) and 2620001 (two failures).
TEST_P(YieldStatisticsTest, DaysAreLocalCalendarDaysOfTheFirstRunAndBenchesThoseOfTheFirstRun) {
  auto store = Store();
  YieldStatistics statistics(*store);
  YieldFigures figures;
  ASSERT_TRUE(statistics.Yields(Period(), figures).ok());
  // 2610003 ran at 16:30 UTC on 2 March: 3 March here.
  EXPECT_THAT(figures.days,
              ElementsAre(YieldRow{"2026-03-02", "", "", 2, 1, 2}, YieldRow{"2026-03-03", "", "", 2, 1, 1}));
  // Rows are day, bench, slot, radios, first pass, final pass, as PrintTo prints them.
  EXPECT_THAT(figures.benches,
              ElementsAre(YieldRow{"", "bench-1", "1", 3, 2, 3}, YieldRow{"", "bench-2", "", 1, 0, 0}));
}

// With one plan, SupplyLevel failed in both 2620001 runs and SqThreshold in 2610002's first run;
// 2610001's failure of 1 March lies outside the period.
TEST_P(YieldStatisticsTest, ParetoCountsTheRunsEachMeasurementFailed) {
  auto store = Store();
  YieldStatistics statistics(*store);
  std::vector<ParetoRow> pareto;
  ASSERT_TRUE(statistics.Pareto(Period(), pareto).ok());
  // Two failing samples of one run count once.
  EXPECT_THAT(pareto, ElementsAre(ParetoRow{2, "SupplyLevel", 2}, ParetoRow{3, "SqThreshold", 1}));
  // Every plan adds the burn-in's step 1 failure; the entries that failed once come out in step
  // order here.
  ASSERT_TRUE(statistics.Pareto(Period(""), pareto).ok());
  EXPECT_THAT(pareto, ElementsAre(ParetoRow{2, "SupplyLevel", 2}, ParetoRow{1, "FieldStrengthVoltage", 1},
                                  ParetoRow{3, "SqThreshold", 1}));
}

TEST_P(YieldStatisticsTest, MeasurementFiguresMatchTheHandComputation) {
  auto store = Store();
  YieldStatistics statistics(*store);
  std::vector<MeasurementStats> all;
  ASSERT_TRUE(statistics.Measurements(Period(), all).ok());
  // FieldStrengthVoltage, SupplyLevel and DataQuality of step 2, SqThreshold of step 3,
  // StandingWave of step 4; the value 99 of 1 March is left out.
  ASSERT_EQ(all.size(), 5u);
  // By step, then in the order measured.
  EXPECT_EQ(all[0].key, (MeasurementKey{2, "FieldStrengthVoltage", 0, 30}));
  EXPECT_EQ(all[1].key, (MeasurementKey{2, "SupplyLevel", 700, std::nullopt}));
  EXPECT_EQ(all[2].key, (MeasurementKey{2, "DataQuality", std::nullopt, std::nullopt}));
  EXPECT_EQ(all[3].key.name, "SqThreshold");
  EXPECT_EQ(all[4].key.name, "StandingWave");

  // 10, 12, 16, 14 within 0..30: mean 13, squares 9 + 1 + 9 + 1.
  const MeasurementStats& fsv = all[0];
  // The sample deviation divides by n - 1: 20 / 3 here.
  const double sigma = std::sqrt(20.0 / 3.0);
  EXPECT_EQ(fsv.count, 4);
  EXPECT_DOUBLE_EQ(fsv.mean, 13);
  EXPECT_DOUBLE_EQ(*fsv.stddev, sigma);
  EXPECT_DOUBLE_EQ(*fsv.cp, 30 / (6 * sigma));
  // Cpk takes the nearer limit: min(13 - 0, 30 - 13) / (3 sigma).
  EXPECT_DOUBLE_EQ(*fsv.cpk, 13 / (3 * sigma));
  EXPECT_EQ(fsv.min, 10);
  EXPECT_EQ(fsv.max, 16);

  // 710, 690, 692, 694 above 700 only: one-sided, below the limit on average.
  const MeasurementStats& supply = all[1];
  // Deviations 13.5, -6.5, -4.5, -2.5 square to 182.25 + 42.25 + 20.25 + 6.25 = 251, over 3.
  const double supplySigma = std::sqrt(251.0 / 3.0);
  EXPECT_EQ(supply.count, 4);
  EXPECT_DOUBLE_EQ(supply.mean, 696.5);
  EXPECT_DOUBLE_EQ(*supply.stddev, supplySigma);
  // One limit only, so no Cp; Cpk is (696.5 - 700) / (3 sigma), negative because the mean lies
  // below the low limit.
  EXPECT_EQ(supply.cp, std::nullopt);
  EXPECT_DOUBLE_EQ(*supply.cpk, -3.5 / (3 * supplySigma));

  // One value: no spread at all.
  EXPECT_EQ(all[2].count, 1);
  EXPECT_EQ(all[2].stddev, std::nullopt);
  EXPECT_EQ(all[2].cpk, std::nullopt);
  // Two equal values below 200: sigma 0, so neither Cp nor Cpk.
  const MeasurementStats& wave = all[4];
  EXPECT_EQ(wave.count, 2);
  EXPECT_EQ(wave.stddev, 0.0);
  EXPECT_EQ(wave.cp, std::nullopt);
  EXPECT_EQ(wave.cpk, std::nullopt);

  // Other limits for the same measurement of a step make an entry of their own.
  ASSERT_TRUE(statistics.Measurements(Period(""), all).ok());
  // Step 1 FieldStrengthVoltage 5..25, step 2 at 0..30 and at 0..40, plus the four other entries
  // of one plan.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0].key, (MeasurementKey{1, "FieldStrengthVoltage", 5, 25}));
  EXPECT_EQ(all[1].key, (MeasurementKey{2, "FieldStrengthVoltage", 0, 30}));
  EXPECT_EQ(all[1].count, 4);
  EXPECT_DOUBLE_EQ(*all[1].cpk, 13 / (3 * sigma));
  EXPECT_EQ(all[2].key, (MeasurementKey{2, "FieldStrengthVoltage", 0, 40}));
  EXPECT_EQ(all[2].count, 1);
  EXPECT_DOUBLE_EQ(all[2].mean, 35);
}

// Centred: 12 / 6 = 2 for both; off centre at 8: min(9, 3) / 3 = 1; low only with sigma 0.5: 6 /
// 1.5 = 4; mean 12 outside: min(13, -1) / 3; sigma 0 or a single value gives neither figure.
TEST(CapabilityTest, CpAndCpkAsDefined) {
  struct Case {
    const char* name;
    std::int64_t count;
    double mean;
    std::optional<double> sigma, low, high, cp, cpk;
  };
  const std::vector<Case> cases = {
      {"both limits, centred", 10, 5, 1, -1, 11, 2, 2},
      {"both limits, off centre", 10, 8, 1, -1, 11, 2, 1},
      {"high only", 10, 5, 1, std::nullopt, 11, std::nullopt, 2},
      {"low only", 10, 5, 0.5, -1, std::nullopt, std::nullopt, 4},
      {"no limits", 10, 5, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"outside the limits", 10, 12, 1, -1, 11, 2, -1.0 / 3},
      {"sigma 0", 10, 5, 0, -1, 11, std::nullopt, std::nullopt},
      {"one value", 1, 5, std::nullopt, -1, 11, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Capability got = CapabilityOf(c.count, c.mean, c.sigma, c.low, c.high);
    // The presence of each figure is checked first, so a missing value is never dereferenced
    // below.
    ASSERT_EQ(got.cp.has_value(), c.cp.has_value());
    ASSERT_EQ(got.cpk.has_value(), c.cpk.has_value());
    if (c.cp) {
      EXPECT_DOUBLE_EQ(*got.cp, *c.cp);
    }
    if (c.cpk) {
      EXPECT_DOUBLE_EQ(*got.cpk, *c.cpk);
    }
  }
}

// Bins cover 10..16 in steps of 1.2; 12 falls in [11.2, 12.4), 14 in [13.6, 14.8), and 16, the
// maximum, is kept in the last bin instead of a sixth one.
TEST_P(YieldStatisticsTest, HistogramBinsSpanTheValuesAndHoldEachOnce) {
  auto store = Store();
  YieldStatistics statistics(*store);
  std::vector<MeasurementStats> all;
  ASSERT_TRUE(statistics.Measurements(Period(), all).ok());
  std::vector<HistogramBin> bins;
  ASSERT_TRUE(statistics.Histogram(Period(), all[0], bins).ok());
  // 10, 12, 14, 16 in five bins of 1.2 from 10: the largest in the last bin.
  ASSERT_EQ(bins.size(), 5u);
  EXPECT_DOUBLE_EQ(bins[0].from, 10);
  EXPECT_DOUBLE_EQ(bins[0].to, 11.2);
  EXPECT_DOUBLE_EQ(bins[4].to, 16);
  std::vector<std::int64_t> counts;
  for (const HistogramBin& b : bins) counts.push_back(b.count);
  EXPECT_THAT(counts, ElementsAre(1, 1, 0, 1, 1));

  // Equal values: one bin.
  ASSERT_TRUE(statistics.Histogram(Period(), all[4], bins).ok());
  ASSERT_EQ(bins.size(), 1u);
  EXPECT_EQ(bins[0].count, 2);
}

// Without a limit on values, points follow test order, so 2610002 appears twice: 12 at its first
// run and 14 at its retest.
TEST_P(YieldStatisticsTest, RunChartsFollowTestOrderOrShowBatchesWhenThereAreTooManyValues) {
  auto store = Store();
  YieldStatistics statistics(*store);
  std::vector<MeasurementStats> all;
  ASSERT_TRUE(statistics.Measurements(Period(), all).ok());
  RunChartData chart;
  ASSERT_TRUE(statistics.RunChart(Period(), all[0], chart).ok());
  EXPECT_FALSE(chart.perBatch);
  std::vector<std::string> codes;
  std::vector<double> values;
  for (const RunPoint& p : chart.points) {
    codes.push_back(p.machineCode);
    values.push_back(p.value);
  }
  EXPECT_THAT(codes, ElementsAre("2610001", "2610002", "2610003", "2610002"));
  EXPECT_THAT(values, ElementsAre(10, 12, 16, 14));

  // SupplyLevel has 4 values in two batches: with room for 3, a point per batch.
  ASSERT_TRUE(statistics.RunChart(Period(), all[1], chart, 3).ok());
  EXPECT_TRUE(chart.perBatch);
  EXPECT_EQ(chart.total, 4);
  ASSERT_EQ(chart.points.size(), 2u);
  EXPECT_EQ(chart.points[0].batch, "261");
  EXPECT_EQ(chart.points[0].count, 1);
  EXPECT_DOUBLE_EQ(chart.points[0].value, 710);
  EXPECT_EQ(chart.points[1].batch, "262");
  EXPECT_EQ(chart.points[1].count, 3);
  EXPECT_DOUBLE_EQ(chart.points[1].value, 692);

  // One batch only: its last values instead.
  YieldFilter batch = Period();
  batch.codePrefix = "261";
  ASSERT_TRUE(statistics.Measurements(batch, all).ok());
  ASSERT_TRUE(statistics.RunChart(batch, all[0], chart, 3).ok());
  EXPECT_FALSE(chart.perBatch);
  values.clear();
  for (const RunPoint& p : chart.points) values.push_back(p.value);
  EXPECT_THAT(values, ElementsAre(12, 16, 14));
}

// Each case compares the combined call with the separate Histogram and RunChart calls, entry by
// entry, in the order Measurements returned them.
TEST_P(YieldStatisticsTest, AllDistributionsAtOnceEqualEachOneApart) {
  auto store = Store();
  YieldStatistics statistics(*store);
  struct Case {
    const char* name;
    YieldFilter filter;
    std::int64_t maxValues;
  };
  // Every plan holds one measurement with two sets of limits: each one apart then.
  for (const Case& c : std::vector<Case>{{"one plan", Period(), 2000}, {"batch points", Period(), 3},
                                         {"two sets of limits", Period(""), 2000}}) {
    SCOPED_TRACE(c.name);
    std::vector<MeasurementStats> all;
    ASSERT_TRUE(statistics.Measurements(c.filter, all).ok());
    std::vector<MeasurementDistribution> together;
    ASSERT_TRUE(statistics.Distributions(c.filter, all, together, c.maxValues).ok());
    ASSERT_EQ(together.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE(all[i].key.name);
      std::vector<HistogramBin> bins;
      RunChartData run;
      ASSERT_TRUE(statistics.Histogram(c.filter, all[i], bins).ok());
      ASSERT_TRUE(statistics.RunChart(c.filter, all[i], run, c.maxValues).ok());
      ASSERT_EQ(together[i].bins.size(), bins.size());
      for (std::size_t b = 0; b < bins.size(); ++b) {
        EXPECT_EQ(together[i].bins[b].count, bins[b].count);
        EXPECT_DOUBLE_EQ(together[i].bins[b].from, bins[b].from);
      }
      EXPECT_EQ(together[i].run.perBatch, run.perBatch);
      ASSERT_EQ(together[i].run.points.size(), run.points.size());
      for (std::size_t p = 0; p < run.points.size(); ++p) {
        EXPECT_EQ(together[i].run.points[p].batch, run.points[p].batch);
        EXPECT_EQ(together[i].run.points[p].machineCode, run.points[p].machineCode);
        EXPECT_EQ(together[i].run.points[p].count, run.points[p].count);
        EXPECT_DOUBLE_EQ(together[i].run.points[p].value, run.points[p].value);
      }
    }
  }
}

// Values with every digit of a double: the smallest one's text must not
// round up, or it falls below its histogram's lowest edge, out of its bin and
// its batch.
TEST_P(YieldStatisticsTest, FiguresKeepEveryDigitOfTheStoredValues) {
  constexpr const char* kPrecise = "精度";
  constexpr double kSmallest = 0.12345678901234568;  // 0.123456789012346 in 15 digits
  auto store = Store("bench-1");
  // The four values fall into batches 261 and 262, two each.
  Add(*store, "2610001", kPrecise, "1", Local(2, 15), Verdict::kPass, {Value(2, "Ratio", kSmallest, 0, 1)});
  Add(*store, "2610002", kPrecise, "1", Local(2, 16), Verdict::kPass, {Value(2, "Ratio", 0.5, 0, 1)});
  Add(*store, "2620001", kPrecise, "1", Local(2, 17), Verdict::kPass, {Value(2, "Ratio", 0.75, 0, 1)});
  Add(*store, "2620002", kPrecise, "1", Local(2, 18), Verdict::kPass, {Value(2, "Ratio", 0.9, 0, 1)});
  YieldStatistics statistics(*store);
  std::vector<MeasurementStats> all;
  ASSERT_TRUE(statistics.Measurements(Period(kPrecise), all).ok());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].min, kSmallest);
  EXPECT_EQ(all[0].max, 0.9);
  // Three values at most per chart: one point per batch.
  std::vector<MeasurementDistribution> together;
  ASSERT_TRUE(statistics.Distributions(Period(kPrecise), all, together, 3).ok());
  ASSERT_EQ(together.size(), 1u);
  ASSERT_FALSE(together[0].bins.empty());
  // The smallest value lands in the first bin, not below its lower edge.
  EXPECT_EQ(together[0].bins.front().count, 1);
  std::int64_t binned = 0;
  for (const HistogramBin& bin : together[0].bins) binned += bin.count;
  // All four values are counted in some bin.
  EXPECT_EQ(binned, 4);
  const std::vector<RunPoint>& points = together[0].run.points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].batch, "261");
  EXPECT_EQ(points[0].count, 2);
  // Batch 261's mean of kSmallest and 0.5, so the stored digits of kSmallest reach the average.
  EXPECT_DOUBLE_EQ(points[0].value, (kSmallest + 0.5) / 2);
  EXPECT_EQ(points[1].batch, "262");
  EXPECT_EQ(points[1].count, 2);
}

TEST_P(YieldStatisticsTest, ChoicesNameEveryBatchPlanAndBenchWithSlot) {
  auto store = Store();
  YieldStatistics statistics(*store);
  YieldChoices choices;
  ASSERT_TRUE(statistics.Choices(choices).ok());
  // Batches come from the codes' first three digits; the run without a code adds none.
  EXPECT_THAT(choices.batches, ElementsAre("261", "262"));
  EXPECT_THAT(choices.plans, ElementsAre(kPlan, kBurnIn));
  using Pair = std::pair<std::string, std::string>;
  // Bench and slot are paired as stored, with the empty slot of bench-2 kept.
  EXPECT_THAT(choices.benchSlots, ElementsAre(Pair{"bench-1", "1"}, Pair{"bench-2", ""}));
}

TEST_P(YieldStatisticsTest, ACodeFilterThatIsNoDigitsIsRefusedBeforeTheDatabaseIsAsked) {
  auto store = Store();
  YieldStatistics statistics(*store);
  YieldFilter filter = Period();
  // A prefix with a quote and SQL words is refused with kBadInput, and the message is checked only
  // for a fixed substring.
  filter.codePrefix = "26' OR 1=1 --";
  YieldFigures figures;
  const StoreStatus status = statistics.Yields(filter, figures);
  EXPECT_EQ(status.error, StoreError::kBadInput);
  EXPECT_THAT(status.message, HasSubstr("只能是数字"));
}

// Every TEST_P above runs once on SQLite and once on PostgreSQL, named by BackendName;
// CapabilityTest needs no store and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, YieldStatisticsTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         BackendName);

}  // namespace
}  // namespace testing
}  // namespace trainradio::records
