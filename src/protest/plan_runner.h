#pragma once
// Carries a test plan out on one radio: its steps in order on the
// production-test operations, each tried again as its Retries= allow when it
// could not be carried out, the plan stopped at a failed step with
// StopOnFail=yes, the readings judged against the step's limits, and the
// transmitter switched off at the end whatever failed (or, with the port
// gone, the log and the result saying that it could not be). Then one record
// of the run in the records, when there are any.
//
// Loop thread only. The runner must outlive its run (destroyed in the middle,
// it ends without calling `done`); the context and the plan are its own.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "protest/machine_numbering.h"
#include "protest/protest_commands.h"
#include "records/record_store.h"
#include "session/operation.h"

namespace trainradio::protest {

struct PlanMeasurement {
  int step = 0;
  plans::StepKind kind = plans::StepKind::kReadings;
  std::string name;  // "SupplyLevel"
  double value = 0;
  plans::Limits limits;
  std::string unit;  // "" where the reading has none
  plans::Verdict verdict = plans::Verdict::kPass;
};

struct PlanRunSettings {
  // What an InitMachineType step leaves out (the command line's words).
  std::optional<std::string> year;
  std::optional<std::string> batch;
  std::optional<int> typeIndex;
  // Where SwitchPoint Point=test goes.
  SwitchRequest testChannel;
  // The records: numbering of InitMachineType, and the run's record. None:
  // no record, and InitMachineType cannot be carried out.
  records::RecordStore* store = nullptr;
  std::string serialNumberFilePath;  // the numbering range, as the page reads it
  std::string port;                  // as the records name it: "COM1", a device path
  std::string slot;                  // the station's slot; "" outside a station
};

struct PlanRunResult {
  plans::Verdict verdict = plans::Verdict::kPass;
  // The step that could not be carried out and why: "步骤3 SwitchPoint：…";
  // "" when every step that ran was carried out.
  std::string error;
  std::string planName, planVersion, planSha256;
  std::vector<PlanMeasurement> measurements;  // in the order measured
  std::optional<std::string> machineCode;     // read or issued by a step
  std::chrono::system_clock::time_point startedAt{};
  std::chrono::milliseconds duration{0};
  // What became of the transmitter at the end when it was not switched off
  // as asked; "" otherwise.
  std::string transmitterNote;
  // Why the run is not in the records; "" when it is, or there are none.
  std::string recordProblem;
};

// Progress, as each happens. Any member may be empty.
struct PlanRunEvents {
  std::function<void(const plans::Step& step, int attempt)> stepStarted;  // attempt from 0
  // `problem` is "" for a step carried out (its measurements may still fail).
  std::function<void(const plans::Step& step, const std::string& problem)> stepEnded;
  std::function<void(const PlanMeasurement& measurement)> measured;
};

// Step N and its kind as results name it: "步骤3 SwitchPoint".
std::string StepName(const plans::Step& step);

// The records' copy of a run.
records::PlanRunRecord RecordOf(const PlanRunResult& result, const std::string& port, const std::string& slot);

class PlanRunner {
 public:
  PlanRunner(OperationContext& context, plans::Plan plan, PlanRunSettings settings, PlanRunEvents events = {});
  ~PlanRunner();
  PlanRunner(const PlanRunner&) = delete;
  PlanRunner& operator=(const PlanRunner&) = delete;

  // Starts the first step. False, with nothing sent and `done` not called,
  // when the port is closed or a run or chain is under way.
  bool Start(Done<PlanRunResult> done);
  bool running() const { return running_; }

 private:
  // An attempt that could not be carried out: why, and whether another
  // attempt may help (a radio that did not answer may the next time).
  struct Problem {
    std::string text;
    bool retry = false;
  };
  using Outcome = std::optional<Problem>;  // nullopt: carried out

  void NextStep();
  void Attempt();
  // Starts the current step's action; false when it could not be started.
  bool StartAction(const plans::Step& step);
  bool StartReadMachine();
  bool StartWriteParameters(const plans::WriteParametersStep& action);
  bool StartReadings(const plans::ReadingsStep& action);
  bool NextSample(const plans::ReadingsStep& action);
  bool StartTransmitter(const plans::TransmitterStep& action);
  bool StartInit(const plans::InitMachineTypeStep& action);
  void Judge(const plans::ReadingsStep& action);
  // The end of an attempt, on the loop (never inside the operation's call).
  void Ended(Outcome outcome);
  void EndedNow(Outcome outcome);
  Done<OpResult> Ending();
  void Finish();
  void SwitchOffThenConclude();
  void Conclude();

  OperationContext& c_;
  plans::Plan plan_;
  std::vector<plans::Step> steps_;
  PlanRunSettings settings_;
  PlanRunEvents events_;
  Done<PlanRunResult> done_;
  PlanRunResult result_;
  std::optional<MachineNumbering> numbering_;
  bool running_ = false;
  std::size_t index_ = 0;  // of the step under way
  int attempt_ = 0;
  bool stepFailed_ = false;  // a step could not be carried out
  bool stop_ = false;
  std::vector<ReadingValues> samples_;
  bool onAir_ = false;  // the transmitter may be on
  TransmitMode mode_ = TransmitMode::kDigital1;
  std::chrono::steady_clock::time_point startedSteady_{};
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace trainradio::protest
