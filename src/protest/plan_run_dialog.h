#pragma once
// "按计划测试" of the production-test page: choose a test plan (remembered in
// the settings), run it on the radio of the open port, and see each step and
// measurement with its limits and verdict, and the radio's verdict in large
// letters that stay until the next radio is started. A step that could not be
// carried out is named with why.
//
// While it is open its runner takes the radio's answers; the page attaches
// itself again afterwards. It does not close while a plan runs.

#include <memory>
#include <optional>
#include <string>

#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "plans/plan.h"
#include "protest/plan_run_dialog_template.h"
#include "protest/plan_runner.h"
#include "session/chain_runner.h"
#include "session/operation.h"
#include "ui/window.h"

namespace trainradio::protest {

class PlanRunDialog : public ui::Window, public ReceivingWindow {
 public:
  // `testChannel`: where SwitchPoint Point=test goes (the page's test edits).
  PlanRunDialog(ProgramState& state, SwitchRequest testChannel);
  ~PlanRunDialog() override;

  std::vector<ChainRunner*> Receivers() override { return {&runner_}; }
  bool running() const { return planRunner_ && planRunner_->running(); }

 protected:
  void OnInitDialog() override;
  void OnClose() override;
  void OnCancel() override;

 private:
  void Choose();
  // Reads the chosen plan; its problems, each with its line, in the reason box.
  bool LoadPlan(const std::string& path);
  void StartRun();
  void ShowResult(const PlanRunResult& result);
  void AddLine(const std::string& line);
  void Close();

  ProgramState& state_;
  SwitchRequest testChannel_;
  ChainRunner runner_;
  OperationContext context_;
  std::optional<plans::Plan> plan_;
  std::unique_ptr<PlanRunner> planRunner_;
};

}  // namespace trainradio::protest
