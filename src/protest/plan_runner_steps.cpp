// Each kind of plan step on the production-test operations, and the
// judgement of a readings step.

#include <string>
#include <utility>

#include "core/frequency.h"
#include "protest/machine_types.h"
#include "protest/plan_runner.h"
#include "protest/protest_operations.h"
#include "protest/protest_parameter_file.h"
#include "protest/serial_number_file.h"

namespace trainradio::protest {

namespace {

// Gathers the lambdas in StartAction into one visitor for std::visit over the step's action.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// PointOf, ModeOf and SelectorOf map plan values to the operations' codes. Each trailing return
// covers a value outside its switch.
BandPoint PointOf(plans::BandPoint point) {
  switch (point) {
    case plans::BandPoint::kLow: return BandPoint::kLow;
    case plans::BandPoint::kMid: return BandPoint::kMid;
    case plans::BandPoint::kHigh: return BandPoint::kHigh;
    case plans::BandPoint::kTest: return BandPoint::kTest;
  }
  return BandPoint::kTest;
}

TransmitMode ModeOf(plans::TransmitMode mode) {
  switch (mode) {
    case plans::TransmitMode::kDigital1: return TransmitMode::kDigital1;
    case plans::TransmitMode::kDigital2: return TransmitMode::kDigital2;
    case plans::TransmitMode::kAnalog: return TransmitMode::kAnalogue;
  }
  return TransmitMode::kDigital1;
}

std::uint8_t SelectorOf(plans::FieldStrengthLevel level) {
  switch (level) {
    case plans::FieldStrengthLevel::kFirst: return kFieldStrengthFirstBar;
    case plans::FieldStrengthLevel::kFifth: return kFieldStrengthFifthBar;
    case plans::FieldStrengthLevel::kDefault: return kFieldStrengthDefault;
  }
  return kFieldStrengthDefault;
}

std::uint8_t SelectorOf(plans::SqSet set) { return set == plans::SqSet::kPresent ? kSquelchPresent : kSquelchDefault; }

// Puts each field of the radio's answer at its reading's slot, so Judge can pick any reading by
// its plans::Reading value.
plans::ReadingSample SampleOf(const ReadingValues& v) {
  plans::ReadingSample sample{};
  plans::At(sample, plans::Reading::kFieldStrengthVoltage) = v.fieldStrength;
  plans::At(sample, plans::Reading::kSupplyLevel) = v.supply;
  plans::At(sample, plans::Reading::kDataQuality) = v.dataQuality;
  plans::At(sample, plans::Reading::kSqThreshold) = v.squelch;
  plans::At(sample, plans::Reading::kStandingWave) = v.standingWave;
  return sample;
}

// The list entry of a machine type, as the page shows it: "第 4 项 …".
std::string TypeEntryText(int index) {
  std::string text = "第 " + std::to_string(index) + " 项";
  // An index outside the machine-type list shows by number alone. Otherwise the entry's text
  // follows, with trailing tabs and spaces removed.
  if (index < 0 || static_cast<std::size_t>(index) >= kMachineTypeCount) return text;
  std::string name = MachineTypes()[static_cast<std::size_t>(index)].text;
  while (!name.empty() && (name.back() == '\t' || name.back() == ' ')) name.pop_back();
  return text + "（" + name + "）";
}

// The file's values as a full write sends them; the problems when it cannot be sent.
std::optional<std::string> LoadParameterFile(const std::string& path, BandCodes& band, ParameterSets& sets) {
  ParameterFileContent content;
  const ParameterFileResult read = ReadParameterFile(path, content);
  if (!read.ok()) return read.message;
  // An incomplete file lists every missing key and every bad value, one per line, and leaves band
  // and sets untouched.
  if (!content.complete()) {
    std::string text = "参数文件 " + path + " 不完整，未向电台发送任何数据：";
    for (const auto& key : content.missingKeys) text += "\n" + key + "：缺少此键";
    for (const auto& problem : content.badValues) text += "\n" + ProblemLine(problem);
    return text;
  }
  for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyCode(content.band[i]);
  sets = content.sets;
  return std::nullopt;
}

}  // namespace

bool PlanRunner::StartAction(const plans::Step& step) {
  return std::visit(
      Overloaded{
          [&](const plans::ReadMachineStep&) { return StartReadMachine(); },
          [&](const plans::WriteParametersStep& a) { return StartWriteParameters(a); },
          [&](const plans::SwitchPointStep& a) {
            // The test point goes to the channel given in the settings.
            return SwitchPoint(c_, PointOf(a.point), settings_.testChannel, Ending());
          },
          [&](const plans::ReadingsStep& a) { return StartReadings(a); },
          [&](const plans::TransmitterStep& a) { return StartTransmitter(a); },
          [&](const plans::FieldStrengthStep& a) { return SetFieldStrength(c_, SelectorOf(a.level), Ending()); },
          [&](const plans::SqThresholdStep& a) { return SetSquelch(c_, SelectorOf(a.set), Ending()); },
          [&](const plans::InitMachineTypeStep& a) { return StartInit(a); },
      },
      step.action);
}

bool PlanRunner::StartReadMachine() {
  return ReadMachine(c_, [this, alive = std::weak_ptr<char>(alive_)](const MachineResult& r) {
    if (alive.expired()) return;
    // A failed read goes through Ending, so whether it is retried is decided as for any other
    // answer.
    if (r.kind != OpKind::kDone) return Ending()(r);
    result_.machineCode = r.info.machineCode;
    const int type = MachineTypeIndex(r.info.typeCode);
    // The type is checked only when the plan names one. An unknown type code is shown as two hex
    // digits; for example, 0x3A appears as "3A". The mismatch is not retried because another read
    // would give the same answer.
    if (plan_.typeIndex && type != *plan_.typeIndex) {
      char code[8];
      std::snprintf(code, sizeof code, "%02X", r.info.typeCode);
      const std::string radio = type < 0 ? "机型代码 " + std::string(code) + "（不在机型列表中）" : TypeEntryText(type);
      return Ended(Problem{"机型不符：电台为" + radio + "，计划要求" + TypeEntryText(*plan_.typeIndex), false});
    }
    Ended(std::nullopt);
  });
}

bool PlanRunner::StartWriteParameters(const plans::WriteParametersStep& action) {
  BandCodes band{};
  ParameterSets sets{};
  // A file that cannot go out as it stands is nothing to retry.
  if (const auto problem = LoadParameterFile(plans::ParameterFilePath(plan_, action), band, sets)) {
    Ended(Problem{*problem, false});
    // Returns true although nothing was sent: the problem is already on its way through Ended, and
    // false would make Attempt end the step a second time.
    return true;
  }
  return WriteParameters(c_, band, sets, [this, alive = std::weak_ptr<char>(alive_)](const OpResult& r) {
    if (alive.expired()) return;
    // Only a read-back mismatch is handled here. It lists each differing value as written and as
    // read back, and it may be retried.
    if (r.kind != OpKind::kDifferent) return Ending()(r);
    std::string text = r.text + "：";
    for (const ValueDifference& d : r.differences) text += "\n" + d.label + " 写入 " + d.expected + " 读回 " + d.actual;
    Ended(Problem{text, true});
  });
}

bool PlanRunner::StartReadings(const plans::ReadingsStep& action) { return NextSample(action); }

bool PlanRunner::NextSample(const plans::ReadingsStep& action) {
  return ReadReadings(c_, [this, action, alive = std::weak_ptr<char>(alive_)](const ReadingsResult& r) {
    if (alive.expired()) return;
    if (r.kind != OpKind::kDone) return Ending()(r);
    samples_.push_back(r.values);
    // Samples are requested one at a time until action.samples have arrived. A count of 0 or less
    // still takes one sample, and any failed sample ends the attempt.
    if (static_cast<int>(samples_.size()) >= action.samples) return Ended(std::nullopt);
    // The next request goes out from the loop, not from inside this answer.
    c_.session.loop().Post([this, action, alive] {
      if (alive.expired()) return;
      // If the port has closed in between, the request cannot start and the attempt ends as a
      // closed-port problem.
      if (!NextSample(action)) Ended(Problem{kPortClosedDuringText, false});
    });
  });
}

void PlanRunner::Judge(const plans::ReadingsStep& action) {
  const plans::Step& step = steps_[index_];
  // Each reading's values; with Judge=each, sample by sample in the order taken.
  std::vector<std::vector<PlanMeasurement>> byReading;
  for (const plans::ReadingInfo& info : plans::Readings()) {
    const std::optional<plans::Limits>& limits = action.limits[static_cast<std::size_t>(info.reading)];
    if (!limits) continue;
    std::vector<double> values;
    for (const ReadingValues& v : samples_) values.push_back(plans::At(SampleOf(v), info.reading));
    std::vector<PlanMeasurement>& judged = byReading.emplace_back();
    for (const plans::JudgedValue& j : plans::JudgeSamples(values, *limits, action.marginalPercent, action.judge)) {
      judged.push_back({step.number, step.kind(), info.name, j.value, *limits, info.unit, j.verdict});
    }
  }
  bool failed = false;
  // Interleaves readings sample by sample. For example, with two readings and three samples under
  // Judge=each, the order is sample 0 of both, then 1, then 2; a reading with fewer judged values
  // stops contributing.
  for (std::size_t sample = 0; sample < samples_.size(); ++sample) {
    for (const std::vector<PlanMeasurement>& judged : byReading) {
      if (sample >= judged.size()) continue;
      failed = failed || judged[sample].verdict == plans::Verdict::kFail;
      result_.measurements.push_back(judged[sample]);
      if (events_.measured) events_.measured(judged[sample]);
    }
  }
  // A failed measurement is no communication failure, but it fails the step.
  if (failed && step.stopOnFail) stop_ = true;
}

bool PlanRunner::StartTransmitter(const plans::TransmitterStep& action) {
  const TransmitMode mode = ModeOf(action.mode);
  // From the moment the request may reach the radio it may be on the air.
  if (action.on) {
    // onAir_ is set before the request goes out and is cleared only by a confirmed switch-off. A
    // failed off therefore still leads Finish to switch off at the end.
    onAir_ = true;
    mode_ = mode;
  }
  return Transmitter(c_, mode, action.on, [this, on = action.on, alive = std::weak_ptr<char>(alive_)](const OpResult& r) {
    if (alive.expired()) return;
    if (!on && r.kind == OpKind::kDone) onAir_ = false;
    Ending()(r);
  });
}

bool PlanRunner::StartInit(const plans::InitMachineTypeStep& action) {
  if (!numbering_) {
    Ended(Problem{"本程序未设置生产记录，不能分配机器码。", false});
    return true;
  }
  // Year, batch and type each come from the step when it gives them, and otherwise from the
  // command line's settings.
  const std::optional<std::string> year = action.year ? action.year : settings_.year;
  const std::optional<std::string> batch = action.batch ? action.batch : settings_.batch;
  const std::optional<int> type = action.typeIndex ? action.typeIndex : settings_.typeIndex;
  if (!year || !batch || !type) {
    Ended(Problem{"初始化机型需要年份、批次和机型：计划的步骤或命令行都没有给出", false});
    return true;
  }
  ProfileResult loaded;
  // The numbering range is reread at each attempt. A file that cannot be loaded fails the step
  // without a retry.
  const SerialNumbering file = SerialNumberFile(settings_.serialNumberFilePath).Load(&loaded);
  if (!loaded.ok()) {
    Ended(Problem{loaded.message, false});
    return true;
  }
  const NumberingRequest request{*type, *year, *batch, std::nullopt, file.rangeStart, file.rangeEnd, settings_.port};
  return InitMachine(c_, *numbering_, request, [this, alive = std::weak_ptr<char>(alive_)](const OpResult& r) {
    if (alive.expired()) return;
    // A code issued here replaces one read by an earlier ReadMachine step.
    if (r.kind == OpKind::kDone) result_.machineCode = r.machineCode;
    Ending()(r);
  });
}

}  // namespace trainradio::protest
