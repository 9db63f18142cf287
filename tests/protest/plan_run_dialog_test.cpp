// "按计划测试" on the headless host: the plan chosen and remembered, the run's
// lines, the large verdict that stays, and why a step failed.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "protest/operation_rig.h"
#include "protest/plan_run_dialog.h"
#include "protest/protest_page.h"
#include "records/record_store.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace trainradio::protest {
namespace {

using testing::QuietModelLink;
using trainradio::testing::TempDir;
using trainradio::testing::TestSession;

// A page over a headless host whose model radio answers at once, a record store in a temporary
// folder, and a list that catches every plan path the page asks to store.
class PlanRunDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.serialNumberFilePath = dir.path() + "/ProTestSerial.ini";
    records::StoreConfig config;
    config.sqlitePath = dir.path() + "/records.sqlite3";
    config.bench = "bench-1";
    config.operatorName = "tester";
    store = records::MakeRecordStore(config);
    state.recordStore = store.get();
    // Collecting the calls to this hook lets a test check that only an accepted plan is
    // remembered.
    state.storeTestPlanPath = [this](const std::string& path) { stored.push_back(path); };
    session.Open(1, 9600);
    // The model answers a readings request with these five values; in the run lines the second
    // shows as SupplyLevel=742 and the fifth as StandingWave=3.
    link.model.SetReadingScript({{1850, 742, 236, 480, 3}});
    page.Create(nullptr);
    page.Show(true);
    // Routes the session's answers to the page, which is why the page can still read after the
    // dialog has closed.
    AttachReceivers(session, host, page);
  }

  std::string WritePlan(const std::string& name, const std::string& body) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path) << "[Plan]\nName=出厂检验\nVersion=3\n" << body;
    return path;
  }
  // Opens the dialog from the page's button; `inside` acts on it, then it is closed.
  void WithDialog(const std::function<void(ui::Window&)>& inside) {
    bool ran = false;
    // ScriptModal runs this when the dialog opens modally from the click below; clicking Close
    // then ends it.
    host.ScriptModal(kPlanRunDialogId, [&](ui::Window& dialog) {
      ran = true;
      inside(dialog);
      dialog.Click(kIdPlanCloseButton);
    });
    page.Click(kIdPlanRunButton);
    // ran stays false if the button never opened the dialog.
    EXPECT_TRUE(ran) << "the dialog did not open";
  }
  // Starts the run and lets it end.
  void RunPlan(ui::Window& dialog) {
    dialog.Click(kIdPlanStartButton);
    auto& d = static_cast<PlanRunDialog&>(dialog);
    // Advances the virtual clock until the run ends, for at most 600000 ms.
    host.RunUntil([&] { return !d.running(); }, 600000);
  }
  static std::vector<std::string> Lines(const ui::Window& dialog) {
    std::vector<std::string> lines;
    // Returns the result list's rows in the order shown.
    for (int i = 0; i < dialog.ItemCount(kIdPlanResultList); ++i) lines.push_back(dialog.ItemText(kIdPlanResultList, i));
    return lines;
  }

  TempDir dir{"plan-dialog"};
  ui::HeadlessHost host;
  QuietModelLink link{host};
  TestSession session{host, link, trainradio::testing::ProgramTiming()};
  ProgramState state{host, session};
  std::unique_ptr<records::RecordStore> store;
  ProTestPage page{state};
  std::vector<std::string> stored;
};

TEST_F(PlanRunDialogTest, ARunShowsEveryMeasurementAndALargeVerdictThatStays) {
  // A plan with limits but no steps runs ReadMachine and then Readings, and each limit gets its
  // own line. "..10" has no lower bound.
  state.testPlanPath = WritePlan("plan.ini", "[Limits]\nSupplyLevel=700..800\nStandingWave=..10\n");
  WithDialog([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.GetText(kIdPlanPathEdit), state.testPlanPath);
    EXPECT_NE(dialog.GetText(kIdPlanNameLabel).find("出厂检验"), std::string::npos);
    RunPlan(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"步骤1 ReadMachine：完成", "步骤2 SupplyLevel=742 [700..800] 通过",
                                                       "步骤2 StandingWave=3 [..10] 通过", "步骤2 Readings：完成"}));
    EXPECT_EQ(dialog.GetText(kIdPlanVerdictLabel), "通过");
    EXPECT_EQ(dialog.control(kIdPlanVerdictLabel).textColor, kPassColour);
    // The next radio: what the last one got stays until it starts.
    link.model.SetReadingScript({{1850, 690, 236, 480, 3}});
    // Ten virtual seconds pass without a new run, and the verdict does not change.
    host.Advance(10000);
    EXPECT_EQ(dialog.GetText(kIdPlanVerdictLabel), "通过");
    RunPlan(dialog);
    EXPECT_EQ(dialog.GetText(kIdPlanVerdictLabel), "不合格");
    EXPECT_EQ(dialog.control(kIdPlanVerdictLabel).textColor, kFailColour);
    // Row 1 is the SupplyLevel line; 690 is below 700.
    EXPECT_EQ(Lines(dialog)[1], "步骤2 SupplyLevel=690 [700..800] 不合格");
  });
  std::vector<records::PlanRunEntry> runs;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  // Each of the two runs left one plan-run entry.
  EXPECT_EQ(runs.size(), 2u);
}

TEST_F(PlanRunDialogTest, AFailedStepShowsWhy) {
  state.testPlanPath = WritePlan("plan.ini", "[Step1]\nKind=ReadMachine\n[Step2]\nKind=SqThreshold\nSet=present\n");
  // The first request goes unanswered, so ReadMachine fails.
  link.silent = 1;
  WithDialog([&](ui::Window& dialog) {
    RunPlan(dialog);
    EXPECT_EQ(dialog.GetText(kIdPlanVerdictLabel), "不合格");
    const std::string reason = dialog.GetText(kIdPlanReasonEdit);
    EXPECT_NE(reason.find(std::string("步骤1 ReadMachine：") + kOperationFailedText), std::string::npos) << reason;
    // The last line is step 1's, so the run stopped there and step 2 never ran.
    EXPECT_EQ(Lines(dialog).back(), std::string("步骤1 ReadMachine：未完成：") + kOperationFailedText);
  });
}

TEST_F(PlanRunDialogTest, ThePlanChosenIsRememberedAndAPlanWithProblemsCannotStart) {
  const std::string bad = WritePlan("bad.ini", "[Limits]\nSupplyLevel=9..1\n");
  const std::string good = WritePlan("good.ini", "[Limits]\nSupplyLevel=..\n");
  WithDialog([&](ui::Window& dialog) {
    EXPECT_FALSE(dialog.IsEnabled(kIdPlanStartButton)) << "no plan chosen yet";
    host.AnswerFileDialog(bad);
    dialog.Click(kIdPlanChooseButton);
    EXPECT_NE(dialog.GetText(kIdPlanReasonEdit).find("第 5 行：SupplyLevel=9..1：下限高于上限"), std::string::npos);
    EXPECT_FALSE(dialog.IsEnabled(kIdPlanStartButton));
    host.AnswerFileDialog(good);
    dialog.Click(kIdPlanChooseButton);
    EXPECT_TRUE(dialog.IsEnabled(kIdPlanStartButton));
  });
  // Only the good plan reached the storing hook and became the state's plan; the rejected plan did
  // neither.
  EXPECT_EQ(stored, std::vector<std::string>{good});
  EXPECT_EQ(state.testPlanPath, good);
  // Choosing plans sends nothing to the radio.
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(PlanRunDialogTest, ItDoesNotCloseWhileAPlanRunsAndThePageTakesTheAnswersAfterwards) {
  state.testPlanPath = WritePlan("plan.ini", "[Limits]\nSupplyLevel=..\n");
  bool stillOpen = false;
  WithDialog([&](ui::Window& dialog) {
    dialog.Click(kIdPlanStartButton);
    dialog.Click(kIdPlanCloseButton);
    // Close is ignored while a run goes on, so the modal has not ended.
    stillOpen = !dialog.ModalEnded();
    host.RunUntil([&] { return !static_cast<PlanRunDialog&>(dialog).running(); }, 600000);
  });
  EXPECT_TRUE(stillOpen);
  page.Click(kIdReadReadingsButton);
  host.RunUntil([&] { return !page.busy(); }, 600000);
  // After the dialog closes, the page's own read gets the model's 742, so answers reach the page
  // again.
  EXPECT_EQ(page.GetText(kIdSupplyReading), "742");
}

}  // namespace
}  // namespace trainradio::protest
