/*
 * Table-driven gtest checks of the value checks. RangeProblem and FrequencyProblem each return an
 * optional message, and every case compares it against one expected string. DecimalNumber is
 * checked directly. Each parameter struct carries its own test name, which the suite's name
 * generator uses, and a PrintTo overload so a failure shows the input.
 */
#include "core/value_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace trainradio {
namespace {

struct RangeCase {
  const char* name;
  std::string text;
  // Both bounds are inclusive: the Low and High cases pass with 0 and 255 against 0~255.
  std::uint64_t low, high;
  std::string problem;  // "" when the text passes
};

// gtest calls this overload when printing a parameter, so a failing case shows its name, text and
// range.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name << ": \"" << c.text << "\" in " << c.low << "~" << c.high;
}

class RangeProblemTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeProblemTest, NamesWhatCannotBeSentAsItStands) {
  const RangeCase& c = GetParam();
  // value_or("") turns a passing check, which has no message, into the empty string the table uses
  // for success.
  EXPECT_EQ(RangeProblem(c.text, c.low, c.high).value_or(""), c.problem);
}

// 99999 is reported as out of range, but HugeDigitRun's 40 nines, past what std::uint64_t can
// hold, are reported as not an integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeProblemTest,
    ::testing::Values(RangeCase{"Low", "0", 0, 255, ""}, RangeCase{"High", "255", 0, 255, ""},
                      RangeCase{"LeadingZeros", "0060", 0, 255, ""},
                      RangeCase{"AboveByte", "99999", 0, 255, "99999 超出范围，应为 0~255"},
                      RangeCase{"BelowLow", "799", 800, 3000, "799 超出范围，应为 800~3000"},
                      RangeCase{"Empty", "", 0, 255, "未填写，应为 0~255"},
                      RangeCase{"Sign", "-1", 0, 255, "“-1” 不是整数，应为 0~255"},
                      RangeCase{"Blank", " 5", 0, 255, "“ 5” 不是整数，应为 0~255"},
                      RangeCase{"HugeDigitRun", std::string(40, '9'), 0, 255,
                                "“" + std::string(40, '9') + "” 不是整数，应为 0~255"}),
    [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.name); });

struct FrequencyCase {
  const char* name;
  std::string text;
  std::string problem;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.name << ": \"" << c.text << "\""; }

class FrequencyProblemTest : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyProblemTest, NamesTheRasterAndTheNearestSteps) {
  const FrequencyCase& c = GetParam();
  EXPECT_EQ(FrequencyProblem(c.text).value_or(""), c.problem);
}

// Frequencies count in 100 Hz units on a 125-unit (12.5 kHz) raster. 4576100 lies between 4576000
// and 4576125, so both are offered. 9999999 gets only 9999875, because the next step would need
// eight digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrequencyProblemTest,
    ::testing::Values(FrequencyCase{"OnRaster", "4505250", ""}, FrequencyCase{"Zero", "0", ""},
                      FrequencyCase{"TopStep", "9999875", ""},
                      FrequencyCase{"OffRaster", "4576100", "4576100 不在12.5kHz频点上，可用 4576000 或 4576125"},
                      FrequencyCase{"OffRasterAtTheTop", "9999999", "9999999 不在12.5kHz频点上，可用 9999875"},
                      FrequencyCase{"Empty", "", "未填写，应为不超过 7 位的数字（单位 100Hz，12.5kHz 频点）"},
                      FrequencyCase{"EightDigits", "45052500",
                                    "“45052500” 不是频率，应为不超过 7 位的数字（单位 100Hz，12.5kHz 频点）"},
                      FrequencyCase{"Letters", "45a",
                                    "“45a” 不是频率，应为不超过 7 位的数字（单位 100Hz，12.5kHz 频点）"}),
    [](const ::testing::TestParamInfo<FrequencyCase>& p) { return std::string(p.param.name); });

// Only plain digit strings are read: empty text, a plus sign, a trailing blank and a 19-digit run
// all give nullopt.
TEST(DecimalNumberTest, DigitsOnly) {
  EXPECT_EQ(DecimalNumber("0"), 0u);
  EXPECT_EQ(DecimalNumber("16777215"), 16777215u);
  EXPECT_EQ(DecimalNumber(""), std::nullopt);
  EXPECT_EQ(DecimalNumber("+1"), std::nullopt);
  EXPECT_EQ(DecimalNumber("12 "), std::nullopt);
  EXPECT_EQ(DecimalNumber(std::string(19, '1')), std::nullopt);
}

}  // namespace
}  // namespace trainradio
