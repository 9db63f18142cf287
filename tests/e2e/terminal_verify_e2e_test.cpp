// The pages' writes with the read-back behind them, against the simulated radio.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "support/e2e_rig.h"
#include "terminal/basic_info_layout.h"
#include "terminal/basic_info_page.h"
#include "terminal/terminal_image_exchange.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page.h"

namespace trainradio {
namespace {

struct Outcome {
  std::vector<std::string> boxes;  // every box after the confirmation
  std::vector<std::uint8_t> requests;
  std::string status;  // status part 2 once the write has ended
};

Outcome WriteBasicPage(bool verify, int alteredWrites) {
  sim::PtyOptions options;
  options.faults.alterNextWrites = alteredWrites;
  testing::E2eRig rig(options);
  rig.state.verifyAfterWrite = verify;
  Outcome outcome;
  // The radio's thread logs; the test reads under the same lock.
  std::mutex requestsMutex;
  std::vector<std::uint8_t> requests;
  rig.radio.SetTrafficLog([&](const sim::TrafficEvent& e) {
    std::lock_guard lock(requestsMutex);
    if (e.kind == sim::TrafficEvent::Kind::kRequest) requests.push_back(e.bytes[frame::kOffsetCode]);
  });
  TerminalSettingsDialog dialog(rig.state);
  dialog.Create(nullptr);
  dialog.Show(true);
  rig.Attach(dialog);
  BasicInfoPage& page = dialog.basicPage();
  page.Click(kIdReadButton);
  EXPECT_TRUE(rig.WaitFor([&] { return page.IsEnabled(kIdWriteButton); }));
  EXPECT_TRUE(rig.WaitFor([&] { return rig.status[kStatusOperation] == "数据读取成功"; }));
  {
    std::lock_guard lock(requestsMutex);
    requests.clear();
  }
  rig.host.AnswerMessageBox(ui::kIdOk);
  const std::size_t boxes = rig.host.messageBoxes().size();
  page.Click(kIdWriteButton);
  EXPECT_TRUE(rig.WaitFor([&] { return page.IsEnabled(kIdWriteButton); }));
  outcome.status = rig.status[kStatusOperation];
  for (std::size_t i = boxes + 1; i < rig.host.messageBoxes().size(); ++i) {
    outcome.boxes.push_back(rig.host.messageBoxes()[i].text);
  }
  rig.radio.SetTrafficLog({});
  std::lock_guard lock(requestsMutex);
  outcome.requests = requests;
  return outcome;
}

TEST(TerminalVerifyEndToEnd, AValueTheRadioKeptOtherwiseIsNamedInOneBox) {
  const Outcome altered = WriteBasicPage(true, 1);
  // The status names the whole write's outcome, not its last read-back step.
  EXPECT_EQ(altered.status, "写入完成，校验不一致");
  ASSERT_EQ(altered.boxes.size(), 1u) << ::testing::PrintToString(altered.boxes);
  const std::string& box = altered.boxes[0];
  EXPECT_NE(box.find("信道1 发射频率: 写入 "), std::string::npos) << box;
  EXPECT_EQ(box.find("信道2 "), std::string::npos) << box;
  // The write's parts were read back after it.
  const std::vector<std::uint8_t> tail(altered.requests.end() - 4, altered.requests.end());
  EXPECT_EQ(tail, (std::vector<std::uint8_t>{0x22, 0x16, 0x1E, 0x7A}));

  const Outcome verified = WriteBasicPage(true, 0);
  EXPECT_TRUE(verified.boxes.empty());
  EXPECT_EQ(verified.status, "数据设置成功");
  // Without the read-back nothing is noticed, and nothing more is sent.
  const Outcome unchecked = WriteBasicPage(false, 1);
  EXPECT_TRUE(unchecked.boxes.empty());
  EXPECT_EQ(unchecked.status, "数据设置成功");
  EXPECT_EQ(unchecked.requests.back(), 0x78);
}

}  // namespace
}  // namespace trainradio
