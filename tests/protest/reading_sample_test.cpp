#include "protest/reading_sample.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/frame.h"

namespace trainradio::protest {
namespace {

using plans::Reading;

Bytes ReadingsFrame(Bytes readings) {
  readings.insert(readings.begin(), {0x00, 0x01});
  return ShortFrame::Build(code::kReadingsRead, readings);
}

TEST(ReadingSampleTest, EachReadingOfTheAnswerIsANumberUnderItsPlanName) {
  // Five different values, the largest each field holds among them.
  const Bytes frame = ReadingsFrame({0x07, 0x3A, 0xFF, 0xFF, 0xEB, 0x01, 0xE0, 0x00, 0x70});
  EXPECT_EQ(DecodeReadingValues(frame), (ReadingValues{1850, 65535, 235, 480, 112}));
  const plans::ReadingSample sample = DecodeReadingSample(frame);
  EXPECT_EQ(plans::At(sample, Reading::kFieldStrengthVoltage), 1850);
  EXPECT_EQ(plans::At(sample, Reading::kSupplyLevel), 65535);
  EXPECT_EQ(plans::At(sample, Reading::kDataQuality), 235);
  EXPECT_EQ(plans::At(sample, Reading::kSqThreshold), 480);
  EXPECT_EQ(plans::At(sample, Reading::kStandingWave), 112);
  // The page shows the same numbers.
  EXPECT_EQ(DecodeReadings(frame), (Readings{"1850", "65535", "理想--235", "480", "112"}));
}

TEST(ReadingSampleTest, AShortAnswerReadsAsZerosBeyondItsEnd) {
  Bytes frame = ReadingsFrame({0x07, 0x3A});
  frame.pop_back();  // its check byte, where the supply level would start
  const plans::ReadingSample sample = DecodeReadingSample(frame);
  EXPECT_EQ(plans::At(sample, Reading::kFieldStrengthVoltage), 1850);
  for (const Reading r : {Reading::kSupplyLevel, Reading::kDataQuality, Reading::kSqThreshold, Reading::kStandingWave}) {
    EXPECT_EQ(plans::At(sample, r), 0) << plans::InfoOf(r).name;
  }
}

TEST(ReadingSampleTest, TheReadingsHaveTheirPlanNamesPageLabelsAndNoKnownUnit) {
  const char* names[] = {"FieldStrengthVoltage", "SupplyLevel", "DataQuality", "SqThreshold", "StandingWave"};
  const char* labels[] = {"场强电压", "电源电量", "数据质量", "SQ门限值", "驻波数据"};
  for (std::size_t i = 0; i < plans::kReadingCount; ++i) {
    const plans::ReadingInfo& info = plans::Readings()[i];
    EXPECT_EQ(static_cast<std::size_t>(info.reading), i);
    EXPECT_STREQ(info.name, names[i]);
    EXPECT_STREQ(info.label, labels[i]);
    EXPECT_STREQ(info.unit, "");
    EXPECT_EQ(plans::ReadingNamed(names[i]), info.reading);
  }
  EXPECT_EQ(plans::ReadingNamed("standingwave"), Reading::kStandingWave);
  EXPECT_EQ(plans::ReadingNamed("FieldStrength"), std::nullopt);
}

}  // namespace
}  // namespace trainradio::protest
