// Production test end to end: the page, the real serial link and two simulated
// radios on pseudo-terminals, on the real clock.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/frequency.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "protest/protest_page.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"
#include "ui/headless_host.h"
#include "exchange/frame_message.h"

namespace trainradio {
namespace {

using protest::ProTestPage;

constexpr int kChainTimeoutMs = 20000;

sim::RadioState TargetState() {
  sim::RadioState s = sim::DefaultRadioState();
  s.production.band.fill(FrequencyCode("4100000"));
  for (auto& set : s.production.tuning) set.fill(0x01);
  return s;
}

class ProTestEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "protest_e2e.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    state.serialNumberFilePath = (dir_ / "ProTestSerial.ini").string();
    link.SetFrameSink(PostFramesTo(host));
  }
  void TearDown() override {
    link.Close();
    source.Stop();
    target.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs until the page shows a message box; returns its texts.
  std::vector<std::string> RunToMessage() {
    host.RunUntil([this] { return !host.messageBoxes().empty(); }, kChainTimeoutMs);
    return host.MessageBoxTexts();
  }

  ui::HeadlessHost host{ui::HeadlessHost::Clock::kReal};
  SerialLink link;
  ProgramState state{host, link};
  sim::PtyRadio source{sim::RadioModel(sim::DefaultRadioState())};
  sim::PtyRadio target{sim::RadioModel(TargetState())};
  std::filesystem::path dir_;
};

TEST_F(ProTestEndToEnd, ReadAllSaveOpenWriteAllCopiesTheCalibration) {
  ASSERT_TRUE(source.Start()) << source.ErrorText();
  ASSERT_TRUE(target.Start()) << target.ErrorText();
  ASSERT_TRUE(link.Mapping().SetOverride(1, source.SlavePath()));
  ASSERT_TRUE(link.Mapping().SetOverride(2, target.SlavePath()));
  ASSERT_TRUE(link.Open(1, 9600)) << link.LastFailureText();

  ProTestPage reader(state);
  reader.Create(nullptr);
  reader.Show(true);
  link.SetNotifyWindow(reader.handle());
  ASSERT_TRUE(reader.Click(protest::kIdReadAllButton));
  ASSERT_EQ(RunToMessage(), std::vector<std::string>{"全部数据读取成功!"});
  const std::string file = (dir_ / "radio.ini").string();
  host.AnswerFileDialog(file);
  ASSERT_TRUE(reader.Click(protest::kIdSaveFileButton));
  ASSERT_EQ(host.messageBoxes().size(), 1u);

  link.Close();
  ASSERT_TRUE(link.Open(2, 9600)) << link.LastFailureText();
  ProTestPage writer(state);
  writer.Create(nullptr);
  writer.Show(true);
  link.SetNotifyWindow(writer.handle());
  host.ClearMessageBoxes();
  host.AnswerFileDialog(file);
  ASSERT_TRUE(writer.Click(protest::kIdOpenFileButton));
  ASSERT_TRUE(host.messageBoxes().empty());
  ASSERT_TRUE(writer.Click(protest::kIdWriteAllButton));
  ASSERT_EQ(RunToMessage(), std::vector<std::string>{"全部数据改写成功!"});

  const sim::ProductionInfo read = source.StateSnapshot().production;
  const sim::ProductionInfo written = target.StateSnapshot().production;
  EXPECT_EQ(written.band, read.band);
  for (const std::uint8_t point : {0x11, 0x22, 0x33}) {
    for (const std::uint8_t power : {0x11, 0x22}) {
      auto expected = read.tuning[sim::TuningSetIndex(point, power)];
      expected[2] = 0x00;  // the reserved byte is never written
      EXPECT_EQ(written.tuning[sim::TuningSetIndex(point, power)], expected)
          << int(point) << "/" << int(power);
    }
  }
}

}  // namespace
}  // namespace trainradio
