// "全部读取" and "全部改写": the fourteen and the seven exchanges, and how a run ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protest/protest_page.h"
#include "protest/protest_test_support.h"

namespace trainradio::protest::testing {
namespace {

using ui::mb::kIconInformation;
using ui::mb::kOk;

// --- read all and write all ------------------------------------------------------------

TEST_F(ProTestPageTest, ReadAllTakesFourteenExchangesAndFillsEverySet) {
  ProTestPage& p = Start();
  ResponderRadio radio(3);
  ASSERT_TRUE(p.Click(kIdReadAllButton));
  EXPECT_TRUE(p.running());
  EXPECT_EQ(AnswerAll(radio), 14);
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"全部数据读取成功!"});
  EXPECT_EQ(host.messageBoxes()[0].flags, kOk | kIconInformation);
  EXPECT_FALSE(p.running());
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> order = {
      {0x11, 0x11}, {0x11, 0x22}, {0x22, 0x11}, {0x22, 0x22}, {0x33, 0x11}, {0x33, 0x22}};  // A1 A2 B1 B2 C1 C2
  for (std::size_t s = 0; s < kSetCount; ++s) {
    const auto& bytes = radio.sets[order[s]];
    const ParameterSet expected{{bytes[0], bytes[3], bytes[6], bytes[2], bytes[7], bytes[4], bytes[1], bytes[5]}};
    EXPECT_EQ(p.parameterSets()[s], expected) << kSetNames[s];
  }
  // Low power first, then high power.
  std::vector<std::uint8_t> codes;
  for (const auto& r : radio.requests) codes.push_back(r[3]);
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{0x9D, 0x10, 0x93, 0x10, 0x93, 0x10, 0x93, 0x9D, 0x10, 0x93, 0x10,
                                               0x93, 0x10, 0x93}));
  EXPECT_EQ(radio.requests[2][6], kPowerLow);
  EXPECT_EQ(radio.requests[9][6], kPowerHigh);
  EXPECT_TRUE(p.IsChecked(kIdHighPowerRadio));
}

TEST_F(ProTestPageTest, WriteAllSendsTheBandAndTheSetsInOrder) {
  ProTestPage& p = Start();
  ResponderRadio source(3);
  ASSERT_TRUE(p.Click(kIdReadAllButton));
  ASSERT_EQ(AnswerAll(source), 14);
  host.ClearMessageBoxes();

  ResponderRadio target(9);
  ASSERT_NE(target.sets, source.sets);
  ASSERT_TRUE(p.Click(kIdWriteAllButton));
  EXPECT_TRUE(p.fileMark());
  EXPECT_EQ(AnswerAll(target), 7);
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"全部数据改写成功!"});
  EXPECT_FALSE(p.fileMark());
  EXPECT_FALSE(p.running());
  ASSERT_EQ(target.requests.size(), 7u);
  EXPECT_EQ(target.requests[0][3], 0x9B);
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = {
      {0x22, 0x11}, {0x22, 0x22}, {0x22, 0x33}, {0x11, 0x11}, {0x11, 0x22}, {0x11, 0x33}};  // A2 B2 C2 A1 B1 C1
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Bytes& r = target.requests[i + 1];
    EXPECT_EQ(r[3], 0x91);
    EXPECT_EQ(std::make_pair(r[14], r[15]), expected[i]) << i;
    EXPECT_EQ(r[8], 0x00);  // the reserved byte is never written
  }
  EXPECT_EQ(target.band, source.band);
  for (const auto& [key, bytes] : source.sets) {
    auto written = bytes;
    written[2] = 0x00;
    EXPECT_EQ(target.sets[key], written) << int(key.first) << "/" << int(key.second);
  }
  // The last set written is the one on show.
  const auto& last = source.sets[{0x33, 0x11}];
  EXPECT_EQ(p.GetText(kIdPowerControlEdit), std::to_string(last[0]));
}

TEST_F(ProTestPageTest, TimeoutInWriteAllClearsTheRunAndTheFileMark) {
  ProTestPage& p = Start();
  ResponderRadio radio;
  ASSERT_TRUE(p.Click(kIdWriteAllButton));
  // Answer the band and two sets, then the radio falls silent.
  EXPECT_EQ(AnswerAll(radio, 3), 3);
  SkipWrites();
  EXPECT_TRUE(p.fileMark());
  EXPECT_TRUE(p.running());
  host.Advance(1999);
  EXPECT_TRUE(host.messageBoxes().empty());
  host.Advance(1);
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"操作失败！请检查设备连接是否正常？"});
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  EXPECT_EQ(status[kStatusOperation], "操作失败");
  EXPECT_FALSE(p.fileMark());
  EXPECT_FALSE(p.running());
  // The next switch talks to the radio again instead of showing a stored set.
  const std::size_t before = link.writes.size();
  ASSERT_TRUE(p.Click(kIdMidSwitchButton));
  ASSERT_EQ(link.writes.size(), before + 1);
  EXPECT_EQ(link.LastWrite()[3], 0x10);
}

TEST_F(ProTestPageTest, ReadAllStopsWhenTheRadioAnswersForAnotherPoint) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdReadAllButton));
  Deliver(0x9E, Bytes(24, 0x00));
  // All-zero frequencies are on the raster: the run switches to the low point.
  ASSERT_EQ(link.LastWrite()[3], 0x10);
  Deliver(0x11, {});
  ASSERT_EQ(link.LastWrite()[3], 0x93);
  Deliver(0x94, {1, 2, 3, 4, 5, 6, 7, 8, 0x22, 0x22});  // the mid point, not the low one
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"电台应答的频点或功率与请求的不一致，全部读取未完成！"});
  EXPECT_EQ(link.writes.size(), 3u);
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(p.busy());
  EXPECT_EQ(status[kStatusOperation], "操作失败");
}

TEST_F(ProTestPageTest, ReadAllStopsBeforeSwitchingToABandASwitchCannotSend) {
  ProTestPage& p = Start();
  ASSERT_TRUE(p.Click(kIdReadAllButton));
  Bytes band(24, 0);
  band[5] = 0x01;  // low receive: one 6.25 kHz step, off the 12.5 kHz raster
  band[12] = 0x02;
  band[13] = 0x71;  // high transmit: eight digits
  Deliver(0x9E, band);
  EXPECT_EQ(link.writes.size(), 1u);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const std::string& text = host.messageBoxes()[0].text;
  EXPECT_NE(text.find("低点接收频率：62 不在12.5kHz频点上"), std::string::npos) << text;
  EXPECT_NE(text.find("高点发射频率：电台给出的频率超过 7 位"), std::string::npos) << text;
  EXPECT_EQ(text.find("中点"), std::string::npos) << text;
  EXPECT_FALSE(p.running());
  for (const int id : kSendingControlIds) EXPECT_TRUE(p.IsEnabled(id)) << id;
}

}  // namespace
}  // namespace trainradio::protest::testing
