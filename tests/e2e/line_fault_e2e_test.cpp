// What the program does with each fault of the line, end to end: the container
// and the basic page, the real serial link and a simulated radio that
// misbehaves on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/command_exchange.h"
#include "support/e2e_rig.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio {
namespace {

// The log line that ends a completed read; when it is absent, the read chain did not finish.
constexpr const char* kReadDone = "人工功率读取成功!";

// Each test builds a fresh rig, loads a fault plan into the simulated radio and presses Read on
// the basic page; the assertions then watch the rig's log, status fields and message boxes.
class LineFaultTest : public ::testing::Test {
 protected:
  // The plan is set before the dialog is attached and the button pressed, so the faults apply from
  // the read's first request.
  void Start(const sim::FaultPlan& plan) {
    rig_ = std::make_unique<testing::E2eRig>();
    rig_->radio.SetFaults(plan);
    dialog_ = std::make_unique<TerminalSettingsDialog>(rig_->state);
    dialog_->Create(nullptr);
    rig_->Attach(*dialog_);
    dialog_->basicPage().Click(kIdReadButton);
  }
  // Matches a substring against every log entry, since entries carry more text around the phrase.
  bool Logged(const std::string& text) const {
    return std::any_of(rig_->log.begin(), rig_->log.end(),
                       [&](const std::string& entry) { return entry.find(text) != std::string::npos; });
  }
  // Polls Logged through the rig until it holds or the timeout, 10 s by default, runs out.
  bool WaitForLog(const std::string& text, int timeoutMs = 10000) {
    return rig_->WaitFor([&] { return Logged(text); }, timeoutMs);
  }

  std::unique_ptr<testing::E2eRig> rig_;
  std::unique_ptr<TerminalSettingsDialog> dialog_;
};

// Losing one answer fails the whole read: the failure box and status appear, and the completion
// line never does.
TEST_F(LineFaultTest, DroppedResponseGivesTheTimeoutReport) {
  sim::FaultPlan plan;
  plan.dropNext = 1;
  Start(plan);
  EXPECT_TRUE(rig_->WaitForMessageBox(kOperationFailedText));
  EXPECT_EQ(rig_->status[kStatusOperation], kOperationFailedStatus);
  EXPECT_FALSE(Logged(kReadDone));
}

// The bad check is logged and the frame is not decoded, so the version-read success line never
// appears.
TEST_F(LineFaultTest, CorruptCheckIsLoggedAndNotDecoded) {
  sim::FaultPlan plan;
  plan.corruptNext = 1;
  Start(plan);
  EXPECT_TRUE(WaitForLog(kBadCheckText));
  EXPECT_TRUE(rig_->WaitForMessageBox(kOperationFailedText));
  EXPECT_FALSE(Logged("读取版本信息成功!"));
}

// Noise ahead of three answers still lets the read finish, with no message box.
TEST_F(LineFaultTest, NoiseBeforeAFrameIsSkipped) {
  sim::FaultPlan plan;
  plan.noiseNext = 3;
  Start(plan);
  EXPECT_TRUE(WaitForLog(kReadDone));
  EXPECT_TRUE(rig_->host.messageBoxes().empty());
}

// The pause between the two halves must stay shorter than the reader waits for the rest; otherwise
// the test would see a bad check.
TEST_F(LineFaultTest, ResponseSplitAcrossTwoWritesIsReassembled) {
  sim::FaultPlan plan;
  plan.splitNext = 3;
  plan.splitPause = std::chrono::milliseconds(30);  // within the reader's looks for the rest
  Start(plan);
  EXPECT_TRUE(WaitForLog(kReadDone));
  EXPECT_FALSE(Logged(kBadCheckText));
}

TEST_F(LineFaultTest, LongFrameAnswersAreDecodedLikeShortOnes) {
  sim::FaultPlan plan;
  plan.longNext = 5;
  plan.longForm = sim::LongForm::kEa;
  Start(plan);
  EXPECT_TRUE(WaitForLog(kReadDone));
  EXPECT_TRUE(Logged("接收信息("));
}

// A 2.3 s delay lands the answer after its timeout: the failure is reported once, the late frame
// is logged with the late mark, exactly one request goes out and the version status stays empty.
TEST_F(LineFaultTest, LateResponseIsMarkedAndChangesNothing) {
  sim::FaultPlan plan;
  plan.delayNext = 1;
  plan.delay = std::chrono::milliseconds(2300);
  Start(plan);
  EXPECT_TRUE(rig_->WaitForMessageBox(kOperationFailedText));
  EXPECT_TRUE(WaitForLog(std::string(kLateMark).substr(2)));
  EXPECT_FALSE(Logged("读取版本信息成功!"));
  EXPECT_EQ(std::count_if(rig_->log.begin(), rig_->log.end(),
                          [](const std::string& entry) { return entry.find("发送信息(") != std::string::npos; }),
            1);
  EXPECT_EQ(rig_->status[kStatusVersion], "");
  EXPECT_EQ(rig_->status[kStatusOperation], kOperationFailedStatus);
  EXPECT_EQ(rig_->host.messageBoxes().size(), 1u);
}

// With hangUpAfter set to 1 the link drops during the read, and the session must close with the
// port-closed report.
TEST_F(LineFaultTest, HangUpIsSurvivedAndReported) {
  sim::FaultPlan plan;
  plan.hangUpAfter = 1;
  Start(plan);
  EXPECT_TRUE(rig_->WaitFor([&] { return !rig_->link.IsOpen(); }));
  // The session hears of the loss at once and ends the chain there.
  EXPECT_TRUE(rig_->WaitForMessageBox(kPortClosedDuringText));
  EXPECT_FALSE(rig_->session.IsOpen());
  // The next read is refused at once, with nothing sent.
  rig_->host.ClearMessageBoxes();
  rig_->log.clear();
  // Waits until the failed chain has re-enabled the button, because a click on a disabled button
  // would show nothing.
  ASSERT_TRUE(rig_->WaitFor([&] { return dialog_->basicPage().IsEnabled(kIdReadButton); }, 5000));
  dialog_->basicPage().Click(kIdReadButton);
  EXPECT_EQ(rig_->host.MessageBoxTexts(), std::vector<std::string>{kPortNotOpenText});
  EXPECT_TRUE(rig_->log.empty());
}

}  // namespace
}  // namespace trainradio
