/*
 * A dialog that loads a test-plan file, runs it against the connected radio through a PlanRunner,
 * and lists each step and measurement as it arrives before showing the overall verdict. The plan
 * path is remembered in ProgramState only when the plan parses. While a run is in progress, the
 * start, choose and close buttons are disabled, and close and cancel requests are ignored.
 * ShowResult re-enables the buttons when the run ends. A new PlanRunner is built for each run from
 * the shared context_, which carries the session, the status callback, the backup settings and the
 * device name.
 */
#include "protest/plan_run_dialog.h"

#include <utility>

#include "exchange/page_files.h"
#include "plans/plan_parser.h"
#include "protest/machine_types.h"
#include "records/result_rows.h"

namespace trainradio::protest {

namespace {

constexpr unsigned kNoticeFlags = ui::mb::kOk | ui::mb::kIconInformation;

// Builds a MeasurementRecord so that the records module's label, value and limits formatting is
// reused. The text reads "label=value limits verdict".
std::string MeasurementText(const PlanMeasurement& m) {
  const records::MeasurementRecord r{m.step, plans::KindName(m.kind), m.name, m.value,
                                     m.limits.low, m.limits.high, m.unit, {}};
  return records::MeasurementLabel(r) + "=" + records::ValueText(m.value) + " " + records::LimitsText(r) + " " +
         plans::VerdictText(m.verdict);
}

}  // namespace

// The callbacks registered here capture this, so they are valid only while the dialog exists.
PlanRunDialog::PlanRunDialog(ProgramState& state, SwitchRequest testChannel)
    : ui::Window(state.host, PlanRunDialogTemplate()),
      state_(state),
      testChannel_(testChannel),
      runner_(state.session),
      context_{state.session, runner_} {
  context_.status = [this](int part, const std::string& text) { state_.SetStatusText(part, text); };
  context_.backups = {state_.backupDirectory, state_.backupKeep};
  // The device path is read once, when the dialog is built.
  context_.deviceName = state_.link.DevicePath(state_.CurrentPort);
  OnCommand(kIdPlanChooseButton, [this] { Choose(); });
  OnCommand(kIdPlanStartButton, [this] { StartRun(); });
  OnCommand(kIdPlanCloseButton, [this] { Close(); });
}

PlanRunDialog::~PlanRunDialog() = default;

void PlanRunDialog::OnInitDialog() {
  AttachReceivers(state_.session, state_.host, *this);
  // The last plan is reloaded on open; the start button is enabled only if that plan parses.
  if (!state_.testPlanPath.empty()) LoadPlan(state_.testPlanPath);
  Enable(kIdPlanStartButton, plan_.has_value());
}

void PlanRunDialog::OnClose() { Close(); }
void PlanRunDialog::OnCancel() { Close(); }

void PlanRunDialog::Close() {
  // The transmitter is switched off at the end of a run: a run is not left half-way.
  if (running()) return;
  EndDialog(ui::kIdOk);
}

void PlanRunDialog::Choose() {
  if (running()) return;
  ui::FileDialogRequest request = ParameterFileRequest(false, "");
  request.filter = "测试计划(*.ini)|*.ini|所有文件(*.*)|*.*||";
  const std::optional<std::string> path = ChooseFile(state_, *this, request);
  if (!path) return;
  // A plan that fails to parse is not remembered, but its problems are still shown by LoadPlan.
  if (LoadPlan(*path)) {
    state_.testPlanPath = *path;
    state_.storeTestPlanPath(*path);
  }
  Enable(kIdPlanStartButton, plan_.has_value());
}

bool PlanRunDialog::LoadPlan(const std::string& path) {
  SetText(kIdPlanPathEdit, path);
  plans::ParsedPlan parsed = plans::ReadPlanFile(path, {.machineTypeCount = static_cast<int>(kMachineTypeCount)});
  plan_ = std::move(parsed.plan);
  // When parsing fails, plan_ is left empty, which keeps the start button disabled; each problem
  // is put on its own line.
  if (!plan_) {
    std::string text = "测试计划有错误，不能使用：";
    for (const plans::PlanProblem& problem : parsed.problems) text += "\r\n" + plans::ProblemText(problem);
    SetText(kIdPlanNameLabel, kNoPlanText);
    SetText(kIdPlanReasonEdit, text);
    return false;
  }
  // Only the first 16 characters of the plan's hash are shown.
  SetText(kIdPlanNameLabel, plan_->name + "  版本 " + plan_->version + "  SHA-256 " + plan_->sha256.substr(0, 16) + "…");
  SetText(kIdPlanReasonEdit, "");
  return true;
}

void PlanRunDialog::AddLine(const std::string& line) {
  // The newest line is selected so that the list follows the run.
  const int index = AddItem(kIdPlanResultList, line);
  SetCurSel(kIdPlanResultList, index);
}

void PlanRunDialog::StartRun() {
  if (!plan_ || running()) return;
  if (!state_.session.IsOpen()) {
    MessageBox(kPortNotOpenText, kNoticeCaption, kNoticeFlags);
    return;
  }
  // The verdict of the radio before stays until this one starts.
  ClearItems(kIdPlanResultList);
  SetText(kIdPlanVerdictLabel, kPlanRunningText);
  SetTextColor(kIdPlanVerdictLabel, std::nullopt);
  SetText(kIdPlanReasonEdit, "");
  PlanRunSettings settings;
  settings.testChannel = testChannel_;
  settings.store = state_.recordStore;
  settings.serialNumberFilePath = state_.serialNumberFilePath;
  settings.port = state_.PortName();
  PlanRunEvents events;
  events.stepEnded = [this](const plans::Step& step, const std::string& problem) {
    AddLine(StepName(step) + "：" + (problem.empty() ? "完成" : "未完成：" + problem));
  };
  events.measured = [this](const PlanMeasurement& m) { AddLine(MeasurementText(m)); };
  // Assigning the new runner here replaces the runner of any earlier run.
  planRunner_ = std::make_unique<PlanRunner>(context_, *plan_, settings, std::move(events));
  Enable(kIdPlanStartButton, false);
  Enable(kIdPlanChooseButton, false);
  Enable(kIdPlanCloseButton, false);
  // If Start fails, the runner is dropped, the controls are restored and the port-not-open notice
  // is shown. On success, ShowResult is called when the run finishes.
  if (!planRunner_->Start([this](const PlanRunResult& result) { ShowResult(result); })) {
    planRunner_.reset();
    SetText(kIdPlanVerdictLabel, "");
    Enable(kIdPlanStartButton, true);
    Enable(kIdPlanChooseButton, true);
    Enable(kIdPlanCloseButton, true);
    MessageBox(kPortNotOpenText, kNoticeCaption, kNoticeFlags);
  }
}

void PlanRunDialog::ShowResult(const PlanRunResult& result) {
  // Any verdict other than kFail is shown as a pass, in the pass colour. The machine code shows
  // "未读到" when the run read none.
  const bool good = result.verdict != plans::Verdict::kFail;
  SetText(kIdPlanVerdictLabel, good ? "通过" : "不合格");
  SetTextColor(kIdPlanVerdictLabel, good ? kPassColour : kFailColour);
  std::string reason = std::string("判定：") + plans::VerdictText(result.verdict) + "\r\n机器编码：" +
                       result.machineCode.value_or("未读到");
  if (!result.error.empty()) reason += "\r\n未完成：" + result.error;
  if (!result.transmitterNote.empty()) reason += "\r\n发射：" + result.transmitterNote;
  if (!result.recordProblem.empty()) reason += "\r\n测试结果未记入生产记录：" + result.recordProblem;
  SetText(kIdPlanReasonEdit, reason);
  Enable(kIdPlanStartButton, true);
  Enable(kIdPlanChooseButton, true);
  Enable(kIdPlanCloseButton, true);
}

}  // namespace trainradio::protest
