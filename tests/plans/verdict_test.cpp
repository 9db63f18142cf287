/*
 * Checks how measured values are judged against limits. JudgeValue gives pass, marginal or fail
 * for one value, and JudgeSamples applies it to each sample or to their mean or median.
 * RadioVerdict folds all measurement verdicts, together with whether a step failed, into one
 * verdict for the radio. The marginal percentage sets a band inside each limit whose width is that
 * share of the span between the limits, or of the limit's own magnitude when the other end is
 * open.
 */
#include "plans/verdict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace trainradio::plans {
namespace {

using ::testing::ElementsAre;

// An open end of a Limits value.
constexpr std::optional<double> kOpen = std::nullopt;

struct JudgeCase {
  const char* name;
  double value;
  Limits limits;
  double marginal;
  Verdict expected;
};
// Prints a case as value, limits with empty text for an open end, marginal and expected verdict,
// so a failing case reads on one line.
void PrintTo(const JudgeCase& c, std::ostream* os) {
  auto end = [](const std::optional<double>& limit) { return limit ? std::to_string(*limit) : std::string(); };
  *os << c.name << ": " << c.value << " in [" << end(c.limits.low) << ".." << end(c.limits.high) << "], marginal "
      << c.marginal << "% -> " << VerdictKey(c.expected);
}

class JudgeValueTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeValueTest, GivesTheVerdictOfTheValueAgainstItsLimits) {
  // Worked from the cases. With limits 1000..2000 at 5 %, each band is 50 wide, so 1000 to 1050
  // and 1950 to 2000 are marginal and 1050.5 passes; both ends are inclusive. A lone low limit of
  // 3300 gets a band of 165, reaching 3465. A low limit of -100 at 10 % gets a band of 10,
  // reaching -90. A limit of 0 has no band, so 0 passes. At 50 % the bands meet and cover
  // everything, and NaN fails even with both ends open.
  EXPECT_EQ(JudgeValue(GetParam().value, GetParam().limits, GetParam().marginal), GetParam().expected);
}

// Limits 1000..2000 have a span of 1000; 5 % of it is a band of 50 at each end.
INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeValueTest,
    ::testing::ValuesIn(std::vector<JudgeCase>{
        {"Inside", 1500, {1000, 2000}, 0, Verdict::kPass},
        {"AtLow", 1000, {1000, 2000}, 0, Verdict::kPass},
        {"AtHigh", 2000, {1000, 2000}, 0, Verdict::kPass},
        {"BelowLow", 999.5, {1000, 2000}, 0, Verdict::kFail},
        {"AboveHigh", 2000.5, {1000, 2000}, 0, Verdict::kFail},
        {"OpenHighAnyLargeValue", 1e9, {1000, kOpen}, 0, Verdict::kPass},
        {"OpenHighBelowLow", 999, {1000, kOpen}, 0, Verdict::kFail},
        {"OpenLowAnySmallValue", -1e9, {kOpen, 200}, 0, Verdict::kPass},
        {"OpenLowAboveHigh", 201, {kOpen, 200}, 0, Verdict::kFail},
        {"BothOpen", -5, {kOpen, kOpen}, 10, Verdict::kPass},
        {"EqualLimitsAtThem", 7, {7, 7}, 0, Verdict::kPass},
        {"EqualLimitsBeside", 7.5, {7, 7}, 0, Verdict::kFail},
        {"MarginalAtLow", 1000, {1000, 2000}, 5, Verdict::kMarginal},
        {"MarginalAtBandEdgeAboveLow", 1050, {1000, 2000}, 5, Verdict::kMarginal},
        {"PassJustBeyondLowBand", 1050.5, {1000, 2000}, 5, Verdict::kPass},
        {"MarginalAtBandEdgeBelowHigh", 1950, {1000, 2000}, 5, Verdict::kMarginal},
        {"MarginalAtHigh", 2000, {1000, 2000}, 5, Verdict::kMarginal},
        {"PassJustBeyondHighBand", 1949.5, {1000, 2000}, 5, Verdict::kPass},
        {"FailNotMarginalOutside", 999, {1000, 2000}, 5, Verdict::kFail},
        {"HalfTheSpanMarksAllMarginal", 1500, {1000, 2000}, 50, Verdict::kMarginal},
        // One-sided: the span is the limit's own magnitude.
        {"OneSidedLowBandIsAShareOfTheLimit", 3465, {3300, kOpen}, 5, Verdict::kMarginal},
        {"OneSidedLowBeyondBand", 3466, {3300, kOpen}, 5, Verdict::kPass},
        {"OneSidedHighBandIsAShareOfTheLimit", 190, {kOpen, 200}, 5, Verdict::kMarginal},
        {"OneSidedHighBeyondBand", 189.5, {kOpen, 200}, 5, Verdict::kPass},
        {"OneSidedNegativeLimitUsesItsMagnitude", -95, {-100, kOpen}, 10, Verdict::kMarginal},
        {"OneSidedNegativeLimitBeyondBand", -89, {-100, kOpen}, 10, Verdict::kPass},
        {"OneSidedZeroLimitHasNoBand", 0, {0, kOpen}, 10, Verdict::kPass},
        {"NotANumberFails", std::numeric_limits<double>::quiet_NaN(), {kOpen, kOpen}, 0, Verdict::kFail},
    }),
    [](const ::testing::TestParamInfo<JudgeCase>& param) { return std::string(param.param.name); });

TEST(JudgeSamplesTest, EachSampleIsAMeasurementOrTheirMeanOrMedianIsOne) {
  const Limits limits{100, 200};
  // With limits 100..200 at 5 % the bands are 100 to 105 and 195 to 200, so 199 is marginal while
  // 95 and 210 fail.
  const std::vector<double> samples = {150, 95, 210, 199};
  EXPECT_THAT(JudgeSamples(samples, limits, 5, Judge::kEach),
              ElementsAre(JudgedValue{150, Verdict::kPass}, JudgedValue{95, Verdict::kFail},
                          JudgedValue{210, Verdict::kFail}, JudgedValue{199, Verdict::kMarginal}));
  // Mean 163.5 passes although two samples fail; the median of four is the mean of the middle two.
  EXPECT_THAT(JudgeSamples(samples, limits, 5, Judge::kMean), ElementsAre(JudgedValue{163.5, Verdict::kPass}));
  // Sorted, the samples are 95, 150, 199 and 210, so the median is (150 + 199) / 2 = 174.5.
  EXPECT_THAT(JudgeSamples(samples, limits, 5, Judge::kMedian), ElementsAre(JudgedValue{174.5, Verdict::kPass}));
  // With an odd count the median is the middle value, 101, which lies in the low band.
  EXPECT_THAT(JudgeSamples({300, 101, 90}, limits, 5, Judge::kMedian),
              ElementsAre(JudgedValue{101, Verdict::kMarginal}));
  // A marginal of 0 gives no band, and the mean 255 is above 200.
  EXPECT_THAT(JudgeSamples({250, 260}, limits, 0, Judge::kMean), ElementsAre(JudgedValue{255, Verdict::kFail}));
  for (const Judge judge : {Judge::kEach, Judge::kMean, Judge::kMedian}) {
    // No samples give no judged values, not a failing one.
    EXPECT_TRUE(JudgeSamples({}, limits, 5, judge).empty());
  }
}

TEST(RadioVerdictTest, TheWorstMeasurementDecidesAndAStepNotCarriedOutFails) {
  struct Case {
    std::vector<Verdict> measurements;
    bool stepFailed;
    Verdict expected;
  };
  const Verdict p = Verdict::kPass, m = Verdict::kMarginal, f = Verdict::kFail;
  // The worst verdict wins, in the order pass, marginal, fail. No measurements at all pass, but a
  // failed step fails whatever was measured.
  for (const Case& c : std::vector<Case>{{{}, false, p},
                                         {{p, p}, false, p},
                                         {{p, m, p}, false, m},
                                         {{m, f, p}, false, f},
                                         {{p, p}, true, f},
                                         {{}, true, f}}) {
    // Labels each case by its verdicts, since the cases carry no names.
    SCOPED_TRACE(::testing::PrintToString(c.measurements) + (c.stepFailed ? " step failed" : ""));
    EXPECT_EQ(RadioVerdict(c.measurements, c.stepFailed), c.expected);
  }
}

}  // namespace
}  // namespace trainradio::plans
