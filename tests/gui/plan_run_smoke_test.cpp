// "按计划测试" rendered through the Qt host after a finished run.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "protest/plan_run_dialog.h"
#include "protest/protest_operations.h"
#include "sim/radio_model.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

using PlanRunSmokeTest = RenderTest;

TEST_F(PlanRunSmokeTest, AFinishedRunWithItsVerdict) {
  trainradio::testing::TempDir dir("plan-smoke");
  state.testPlanPath = dir.path() + "/factory.ini";
  std::ofstream(state.testPlanPath) << "[Plan]\nName=出厂检验 手持机\nVersion=1.0\n"
                                       "[Limits]\nFieldStrengthVoltage=1500..2200\nSupplyLevel=700..\nMarginal=5\n"
                                       "[Step1]\nKind=ReadMachine\n[Step2]\nKind=SwitchPoint\nPoint=test\n"
                                       "[Step3]\nKind=Readings\nSamples=2\nStandingWave=..10\n";
  session.Open(1, 9600);
  sim::RadioModel radio;
  radio.SetReadingScript({{1850, 742, 236, 480, 3}, {1820, 690, 232, 478, 4}});
  protest::PlanRunDialog dialog(state, protest::StartTestChannel());
  dialog.Create(nullptr);
  dialog.Show(true);
  ASSERT_TRUE(dialog.IsEnabled(protest::kIdPlanStartButton));
  ASSERT_TRUE(dialog.Click(protest::kIdPlanStartButton));
  // The simulated radio answers every request as it is written.
  std::size_t answered = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        while (answered < link.writes.size()) {
          for (const Bytes& answer : radio.Handle(link.writes[answered++])) link.Deliver(answer);
        }
        return !dialog.running();
      },
      20000));
  EXPECT_EQ(dialog.GetText(protest::kIdPlanVerdictLabel), "不合格");
  EXPECT_FALSE(SaveScreenshot(dialog, "plan_run_dialog_152_finished").empty());
  EXPECT_THAT(ClippedTexts(dialog), ::testing::IsEmpty());
}

}  // namespace
}  // namespace trainradio::gui::testing
