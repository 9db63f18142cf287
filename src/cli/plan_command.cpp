// `protest run --plan FILE`: a test plan carried out on the radio of --port.

#include <climits>
#include <optional>
#include <string>

#include "cli/plan_command.h"
#include "cli/plan_report.h"
#include "plans/plan_parser.h"
#include "protest/machine_types.h"
#include "protest/protest_operations.h"
#include "records/machine_code.h"

namespace trainradio::cli {

namespace {

constexpr const char* kRunUsage =
    "usage: trainradio-cli protest run --plan FILE [YEAR BATCH TYPE] [--json]\n"
    "  YEAR BATCH TYPE: what InitMachineType steps leave out (2 digits, 1 digit, index 0..22)\n";

// The words for InitMachineType steps, when given; false after saying why not.
bool TakeInitWords(CliContext& session, protest::PlanRunSettings& settings) {
  const std::vector<std::string>& rest = session.options().rest;
  if (rest.empty()) return true;
  // The three words come all together or not at all: one or two words, or a year like "2025",
  // fail. For example, "24 3 7" passes when 7 is below kMachineTypeCount.
  const bool year = rest.size() == 3 && rest[0].size() == 2 && records::AllDigits(rest[0]);
  const bool batch = rest.size() == 3 && rest[1].size() == 1 && records::AllDigits(rest[1]);
  // At most two digits, and AllDigits is true, so the stoi here and below always gets a small
  // non-negative number.
  const bool type = rest.size() == 3 && !rest[2].empty() && rest[2].size() <= 2 && records::AllDigits(rest[2]) &&
                    std::stoi(rest[2]) < static_cast<int>(protest::kMachineTypeCount);
  if (!year || !batch || !type) {
    session.err() << "protest run: YEAR BATCH TYPE must be 2 digits, 1 digit and a machine-type index\n" << kRunUsage;
    return false;
  }
  // With no words the settings keep their defaults.
  settings.year = rest[0];
  settings.batch = rest[1];
  settings.typeIndex = std::stoi(rest[2]);
  return true;
}

// The plan of --plan; nullopt after every problem, each with its line.
std::optional<plans::Plan> ReadPlan(CliContext& session) {
  const std::string& path = session.options().plan;
  if (path.empty()) {
    session.err() << "protest run needs --plan FILE\n" << kRunUsage;
    return std::nullopt;
  }
  plans::ParsedPlan parsed =
      plans::ReadPlanFile(path, {.machineTypeCount = static_cast<int>(protest::kMachineTypeCount)});
  // Only a plan with no problems comes back; otherwise every problem is printed with its line and
  // nothing has reached the port.
  if (parsed.plan) return std::move(parsed.plan);
  session.err() << "测试计划 " << path << " 有错误，未向电台发送任何数据：\n";
  for (const plans::PlanProblem& problem : parsed.problems) session.err() << plans::ProblemText(problem) << '\n';
  return std::nullopt;
}

// Where progress goes: stdout for a person, stderr beside JSON.
std::ostream& Lines(CliContext& session) { return session.options().json ? session.err() : session.out(); }

// The callbacks hold session by reference and read --quiet once. With --quiet, finished steps are
// left out, but unfinished steps and all measurements are still printed.
protest::PlanRunEvents Printing(CliContext& session) {
  const bool quiet = session.options().quiet;
  protest::PlanRunEvents events;
  events.stepEnded = [&session, quiet](const plans::Step& step, const std::string& problem) {
    if (quiet && problem.empty()) return;
    Lines(session) << protest::StepName(step) << "：" << (problem.empty() ? "完成" : "未完成：" + problem) << '\n';
  };
  events.measured = [&session](const protest::PlanMeasurement& m) { Lines(session) << MeasurementLine(m) << '\n'; };
  return events;
}

int Report(CliContext& session, const protest::PlanRunResult& result) {
  const bool failed = result.verdict == plans::Verdict::kFail;
  // A record that could not be written is reported but does not change the exit status.
  if (!result.recordProblem.empty()) session.err() << "测试结果未记入生产记录：" << result.recordProblem << '\n';
  // The radio's JSON object (written by whoever runs the command for radios) carries the run.
  session.report().details = PlanDetails(result);
  if (result.machineCode) session.report().machineCode = result.machineCode;
  session.out() << VerdictLines(result);
  // Only kFail gives kExitRadio, so a marginal radio exits 0.
  return failed ? kExitRadio : kExitOk;
}

}  // namespace

int RunPlan(CliContext& session, protest::ProTestPage&) {
  protest::PlanRunSettings settings;
  // The words and the plan are checked before the port is opened, so a usage error never touches
  // the radio.
  if (!TakeInitWords(session, settings)) return kExitUsage;
  std::optional<plans::Plan> plan = ReadPlan(session);
  if (!plan) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  ProgramState& state = session.state();
  settings.testChannel = protest::StartTestChannel();
  settings.store = state.recordStore;
  settings.serialNumberFilePath = state.serialNumberFilePath;
  settings.port = state.PortName();

  RadioSession& radio = session.radio();
  ChainRunner runner(radio);
  // For the run, the local runner is the session's only receiver of frames.
  radio.SetReceivers([&runner] { return std::vector<ChainRunner*>{&runner}; });
  OperationContext context{radio, runner};
  context.backups = {state.backupDirectory, state.backupKeep};
  context.deviceName = state.link.DevicePath(state.CurrentPort);
  protest::PlanRunner planRunner(context, std::move(*plan), settings, Printing(session));
  std::optional<protest::PlanRunResult> result;
  // Start returning false is reported as the port not being open.
  if (!planRunner.Start([&result](protest::PlanRunResult r) { result = std::move(r); })) {
    session.err() << kPortNotOpenText << '\n';
    return kExitRadio;
  }
  // INT_MAX makes the wait last until the completion callback has stored a result.
  session.WaitFor([&result] { return result.has_value(); }, INT_MAX);
  // The receivers are cleared before the local runner goes out of scope.
  radio.SetReceivers({});
  // A wait that ends without a result counts as a radio failure.
  if (!result) return kExitRadio;
  return Report(session, *result);
}

}  // namespace trainradio::cli
