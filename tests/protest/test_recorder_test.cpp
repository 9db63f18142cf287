#include "protest/test_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "records/record_store.h"

namespace trainradio::protest {
namespace {

namespace fs = std::filesystem;
using records::NamedValue;
using records::TestAction;
using ::testing::Contains;
using ::testing::ElementsAre;

class TestRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trainradio-recorder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    records::StoreConfig config;
    config.sqlitePath = dir_ + "/records.sqlite3";
    store_ = records::MakeRecordStore(config);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<records::TestEntry> Tests() {
    std::vector<records::TestEntry> tests;
    EXPECT_TRUE(store_->Tests({}, tests).ok());
    return tests;
  }

  std::string dir_;
  std::unique_ptr<records::RecordStore> store_;
};

TEST_F(TestRecorderTest, BandAndSetsAreNamedAsInTheParameterFile) {
  BandTexts band{"4000000", "4000125", "4200000", "4200125", "4400000", "4400125", "4200250", "4200375"};
  ParameterSets sets{};
  sets[0].slots = {11, 12, 13, 99, 14, 15, 16, 17};  // A1; slot 3 is reserved and not kept
  sets[5].slots[6] = 200;                           // C2 sensitivity
  ASSERT_TRUE(TestRecorder(*store_).BandAndSets(TestAction::kReadAll, "0810001", band, sets).ok());
  const auto tests = Tests();
  ASSERT_EQ(tests.size(), 1u);
  const auto& values = tests[0].values;
  ASSERT_EQ(values.size(), 8u + 42u);
  EXPECT_EQ(values[0], NamedValue("发射频率01", "4000000"));
  EXPECT_THAT(values, Contains(NamedValue("接收频率06", "4200375")));
  EXPECT_THAT(values, Contains(NamedValue("功率控制A1", "11")));
  EXPECT_THAT(values, Contains(NamedValue("频率调整A1", "17")));
  EXPECT_THAT(values, Contains(NamedValue("灵敏度C2", "200")));
  EXPECT_EQ(tests[0].action, TestAction::kReadAll);
}

TEST_F(TestRecorderTest, ReadingsTransmitterAndThresholdsAreOneRowEach) {
  TestRecorder recorder(*store_);
  ASSERT_TRUE(recorder.ReadingsTaken("0810002", {"1234", "812", "理想--235", "40", "12"}).ok());
  ASSERT_TRUE(recorder.Transmitter("0810002", 0xAA, true).ok());
  ASSERT_TRUE(recorder.Threshold(TestAction::kFieldStrength, "0810002", 0x22).ok());
  ASSERT_TRUE(recorder.Threshold(TestAction::kSquelch, "0810002", 0x33).ok());
  EXPECT_FALSE(recorder.Threshold(TestAction::kReadAll, "0810002", 0x11).ok());
  const auto tests = Tests();
  ASSERT_EQ(tests.size(), 4u);
  EXPECT_THAT(tests[0].values, ElementsAre(NamedValue("场强电压", "1234"), NamedValue("电源电量", "812"),
                                           NamedValue("数据质量", "理想--235"), NamedValue("SQ门限值", "40"),
                                           NamedValue("驻波数据", "12")));
  EXPECT_THAT(tests[1].values, ElementsAre(NamedValue("发射模式", "数字电台2"), NamedValue("发射", "打开")));
  EXPECT_THAT(tests[2].values, ElementsAre(NamedValue("设置", "第五格场强 -90dBm")));
  EXPECT_THAT(tests[3].values, ElementsAre(NamedValue("设置", "SQ默认门限")));
}

TEST_F(TestRecorderTest, AResultThatIdentifiesNoRadioIsNotRecorded) {
  EXPECT_EQ(TestRecorder(*store_).ReadingsTaken("", {}).error, records::StoreError::kBadInput);
  EXPECT_TRUE(Tests().empty());
}

}  // namespace
}  // namespace trainradio::protest
