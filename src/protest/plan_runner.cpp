/*
 * Drives a plan's steps one after another through callbacks. Start resets the result and calls
 * NextStep, and each step's operation reports through Ending or its own callback into Ended. Ended
 * posts EndedNow to the loop, which retries, records a failure or judges readings, then moves
 * index_ on. When the steps run out or stop_ is set, Finish switches off a transmitter that may be
 * on, and Conclude derives the verdict, appends the record and calls done. Every callback checks a
 * weak_ptr to alive_, so a runner destroyed mid-run is not touched.
 */
#include "protest/plan_runner.h"

#include <utility>

#include "protest/protest_operations.h"

namespace trainradio::protest {

namespace {

// Answers that may come the next time: the radio did not answer, the line
// failed, what was written read back otherwise.
bool MayRetry(OpKind kind) {
  return kind == OpKind::kTimedOut || kind == OpKind::kWriteFailed || kind == OpKind::kDifferent;
}

records::Verdict RecordVerdict(plans::Verdict verdict) {
  switch (verdict) {
    case plans::Verdict::kPass: return records::Verdict::kPass;
    case plans::Verdict::kMarginal: return records::Verdict::kMarginal;
    case plans::Verdict::kFail: return records::Verdict::kFail;
  }
  return records::Verdict::kFail;
}

}  // namespace

std::string StepName(const plans::Step& step) {
  return "步骤" + std::to_string(step.number) + " " + plans::KindName(step.kind());
}

// Each measurement becomes one record row with its kind's name and both limits; verdicts are
// mapped through RecordVerdict. Port and slot come from the caller, not the result.
records::PlanRunRecord RecordOf(const PlanRunResult& result, const std::string& port, const std::string& slot) {
  records::PlanRunRecord record;
  record.machineCode = result.machineCode;
  record.planName = result.planName;
  record.planVersion = result.planVersion;
  record.planSha256 = result.planSha256;
  record.verdict = RecordVerdict(result.verdict);
  record.error = result.error;
  record.slot = slot;
  record.port = port;
  record.startedAt = result.startedAt;
  record.duration = result.duration;
  for (const PlanMeasurement& m : result.measurements) {
    record.measurements.push_back({m.step, plans::KindName(m.kind), m.name, m.value, m.limits.low, m.limits.high,
                                   m.unit, RecordVerdict(m.verdict)});
  }
  return record;
}

PlanRunner::PlanRunner(OperationContext& context, plans::Plan plan, PlanRunSettings settings, PlanRunEvents events)
    : c_(context), plan_(std::move(plan)), settings_(std::move(settings)), events_(std::move(events)) {
  steps_ = plans::StepsToRun(plan_);
  // Numbering exists only with a store, so StartInit tests numbering_ to know whether records are
  // set.
  if (settings_.store != nullptr) numbering_.emplace(*settings_.store, settings_.serialNumberFilePath);
}

PlanRunner::~PlanRunner() = default;

bool PlanRunner::Start(Done<PlanRunResult> done) {
  // All three refusals happen before any state changes, so a refused Start leaves the previous
  // result and callback as they were.
  if (running_ || !c_.session.IsOpen() || c_.runner.Busy()) return false;
  running_ = true;
  done_ = std::move(done);
  result_ = {};
  result_.planName = plan_.name;
  result_.planVersion = plan_.version;
  result_.planSha256 = plan_.sha256;
  // startedAt is wall-clock time for the record, while the duration is measured on the loop's
  // steady clock.
  result_.startedAt = std::chrono::system_clock::now();
  startedSteady_ = c_.session.loop().Now();
  index_ = 0;
  stepFailed_ = stop_ = onAir_ = false;
  NextStep();
  return true;
}

void PlanRunner::NextStep() {
  if (stop_ || index_ >= steps_.size()) return Finish();
  attempt_ = 0;
  Attempt();
}

void PlanRunner::Attempt() {
  const plans::Step& step = steps_[index_];
  // Samples are cleared per attempt, so a retried readings step judges only its last attempt's
  // samples.
  samples_.clear();
  if (events_.stepStarted) events_.stepStarted(step, attempt_);
  if (!c_.session.IsOpen()) return Ended(Problem{kPortClosedDuringText, false});
  // An action that could not be started still ends through Ended, so its end arrives posted like
  // every other.
  if (!StartAction(step)) Ended(Problem{kPortClosedDuringText, false});
}

void PlanRunner::Ended(Outcome outcome) {
  // Posted: an operation may end inside the call that starts it, and a
  // thousand samples must not pile up on the stack.
  std::weak_ptr<char> alive = alive_;
  c_.session.loop().Post([this, alive, outcome = std::move(outcome)] {
    if (!alive.expired()) EndedNow(outcome);
  });
}

Done<OpResult> PlanRunner::Ending() {
  return [this, alive = std::weak_ptr<char>(alive_)](const OpResult& r) {
    if (alive.expired()) return;
    if (r.kind == OpKind::kDone) return Ended(std::nullopt);
    Ended(Problem{r.text.empty() ? r.status : r.text, MayRetry(r.kind)});
  };
}

void PlanRunner::EndedNow(Outcome outcome) {
  const plans::Step& step = steps_[index_];
  // A retry needs a retryable problem, attempts left and an open port. For example, with
  // Retries=2, attempts 0, 1 and 2 run before the step counts as failed.
  if (outcome && outcome->retry && attempt_ < step.retries && c_.session.IsOpen()) {
    if (events_.stepEnded) events_.stepEnded(step, outcome->text);
    ++attempt_;
    return Attempt();
  }
  if (outcome) {
    stepFailed_ = true;
    // Only the first failure becomes the run's error; later ones reach the caller through
    // stepEnded alone.
    if (result_.error.empty()) result_.error = StepName(step) + "：" + outcome->text;
    // Nothing more reaches a radio whose port is gone.
    if (step.stopOnFail || !c_.session.IsOpen()) stop_ = true;
  } else if (const auto* readings = std::get_if<plans::ReadingsStep>(&step.action)) {
    // Readings are judged only for a step that was carried out, so a failed readings step adds no
    // measurements.
    Judge(*readings);
  }
  if (events_.stepEnded) events_.stepEnded(step, outcome ? outcome->text : std::string());
  ++index_;
  NextStep();
}

void PlanRunner::Finish() {
  if (!onAir_) return Conclude();
  if (!c_.session.IsOpen()) {
    c_.session.Note(std::string("\r\n") + kTransmitterLostText);
    result_.transmitterNote = kTransmitterLostText;
    return Conclude();
  }
  SwitchOffThenConclude();
}

void PlanRunner::SwitchOffThenConclude() {
  std::weak_ptr<char> alive = alive_;
  const bool started = Transmitter(c_, mode_, false, [this, alive](const OpResult& r) {
    if (alive.expired()) return;
    if (r.kind == OpKind::kDone) {
      onAir_ = false;
    } else {
      result_.transmitterNote = "结束时关闭电台发射未完成：" + (r.text.empty() ? r.status : r.text) +
                                "请检查电台是否仍在发射！";
    }
    // Posted for the same reason as a step's end.
    c_.session.loop().Post([this, alive] {
      if (!alive.expired()) Conclude();
    });
  });
  // When the switch-off cannot be started, the note says the transmitter was lost and the run
  // concludes at once.
  if (!started) {
    result_.transmitterNote = kTransmitterLostText;
    Conclude();
  }
}

void PlanRunner::Conclude() {
  // A radio that may still be on the air has not passed.
  if (!result_.transmitterNote.empty()) {
    stepFailed_ = true;
    if (result_.error.empty()) result_.error = "结束时关闭电台发射：" + result_.transmitterNote;
  }
  std::vector<plans::Verdict> verdicts;
  for (const PlanMeasurement& m : result_.measurements) verdicts.push_back(m.verdict);
  result_.verdict = plans::RadioVerdict(verdicts, stepFailed_);
  result_.duration =
      std::chrono::duration_cast<std::chrono::milliseconds>(c_.session.loop().Now() - startedSteady_);
  if (settings_.store != nullptr) {
    const records::StoreStatus status = settings_.store->AppendPlanRun(RecordOf(result_, settings_.port, settings_.slot));
    if (!status.ok()) result_.recordProblem = status.message;
  }
  running_ = false;
  // done_ is moved out and cleared before the call, so the callback may start the next run without
  // its new callback being overwritten.
  Done<PlanRunResult> done = std::move(done_);
  done_ = {};
  if (done) done(result_);
}

}  // namespace trainradio::protest
