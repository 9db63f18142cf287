/*
 * Turns a parsed plan into the steps to run, and resolves parameter file paths against the plan's
 * folder.
 */
#include "plans/plan.h"

#include <filesystem>

namespace trainradio::plans {

const char* KindName(StepKind kind) { return WordOf<StepKind>(kStepKindWords, kind); }

std::vector<Step> StepsToRun(const Plan& plan) {
  // The plan's own steps are returned as they are. The default pair uses the plan's [Limits] and
  // Marginal=.
  if (!plan.steps.empty()) return plan.steps;
  Step machine;
  machine.number = 1;
  machine.action = ReadMachineStep{};
  Step readings;
  readings.number = 2;
  readings.action = ReadingsStep{1, Judge::kEach, plan.limits, plan.marginalPercent};
  return {machine, readings};
}

std::string ParameterFilePath(const Plan& plan, const WriteParametersStep& step) {
  const std::filesystem::path file(step.file);
  // A plan parsed from bytes has no folder, so a relative file name stays as given.
  if (file.is_absolute() || plan.folder.empty()) return file.string();
  return (std::filesystem::path(plan.folder) / file).string();
}

}  // namespace trainradio::plans
