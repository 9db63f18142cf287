/*
 * Reads one [StepN] section into a Step. ReadStep first reads Kind, then the keys every step
 * shares, then dispatches on the kind to a reader that takes its own keys through a StepKeys. Each
 * Take marks a key as used, so ReportUnknown, called last, can name any entry that no reader asked
 * for. A missing or bad value adds a problem and leaves a default, which keeps the step in the
 * plan for later checks.
 */
#include "plans/plan_step_reader.h"

#include <set>

namespace trainradio::plans {

namespace {

constexpr int kMaxRetries = 10;
constexpr int kMaxSamples = 1000;

// The keys of one section, each marked when a reader asks for it, so that
// the rest can be named as unknown.
class StepKeys {
 public:
  StepKeys(const IniSection& section, ReadContext& context)
      : section_(section), context_(context), keys_(KeysOf(section, context)) {}

  // The key is marked before the lookup; Find reports a required key that is missing at the
  // section's line.
  const IniEntry* Take(std::string_view key, bool required) {
    used_.insert(Lower(key));
    return Find(keys_, key, section_, required, context_);
  }
  // Used for keys found by scanning the entries instead of through Find, such as reading names.
  void Use(const std::string& key) { used_.insert(Lower(key)); }
  const IniSection& section() const { return section_; }
  ReadContext& context() { return context_; }

  void ReportUnknown(const char* kindName) {
    for (const IniEntry& entry : section_.entries) {
      // A second entry of a used key is not listed here, because KeysOf has already reported it as
      // a repeat.
      if (used_.count(Lower(entry.key)) == 0) {
        context_.Problem(entry.line, std::string(kindName) + " 步骤没有键 " + entry.key);
      }
    }
  }

 private:
  const IniSection& section_;
  ReadContext& context_;
  KeyMap keys_;
  std::set<std::string> used_;
};

template <typename Enum>
Enum Required(StepKeys& keys, std::string_view key, std::span<const Word<Enum>> words, Enum fallback) {
  const IniEntry* entry = keys.Take(key, true);
  if (entry == nullptr) return fallback;
  return WordValue(*entry, words, keys.context()).value_or(fallback);
}

WriteParametersStep WriteParameters(StepKeys& keys) {
  WriteParametersStep step;
  if (const IniEntry* file = keys.Take("File", true)) step.file = TextValue(*file, keys.context()).value_or("");
  return step;
}

ReadingsStep ReadingsOf(StepKeys& keys) {
  ReadingsStep step;
  if (const IniEntry* samples = keys.Take("Samples", false)) {
    // 1 to 1000 samples; a bad value leaves 1.
    step.samples = IntegerValue(*samples, 1, kMaxSamples, keys.context()).value_or(1);
  }
  if (const IniEntry* judge = keys.Take("Judge", false)) {
    step.judge = WordValue<Judge>(*judge, kJudgeWords, keys.context()).value_or(Judge::kEach);
  }
  // Any entry named after a reading, in any ASCII case, is a limit for this step.
  for (const IniEntry& entry : keys.section().entries) {
    if (const std::optional<Reading> reading = ReadingNamed(entry.key)) {
      keys.Use(entry.key);
      step.limits[static_cast<std::size_t>(*reading)] = LimitsValue(entry, keys.context());
    }
  }
  return step;
}

TransmitterStep Transmitter(StepKeys& keys) {
  TransmitterStep step;
  step.mode = Required<TransmitMode>(keys, "Mode", kTransmitModeWords, TransmitMode::kDigital1);
  if (const IniEntry* on = keys.Take("On", true)) step.on = YesNoValue(*on, keys.context()).value_or(false);
  return step;
}

InitMachineTypeStep InitMachineType(StepKeys& keys) {
  InitMachineTypeStep step;
  // All three keys are optional: Year takes exactly 2 digits, Batch takes 1, and Type takes an
  // index below the machine-type count.
  if (const IniEntry* year = keys.Take("Year", false)) step.year = DigitsValue(*year, 2, keys.context());
  if (const IniEntry* batch = keys.Take("Batch", false)) step.batch = DigitsValue(*batch, 1, keys.context());
  if (const IniEntry* type = keys.Take("Type", false)) step.typeIndex = TypeIndexValue(*type, keys.context());
  return step;
}

StepAction ActionOf(StepKind kind, StepKeys& keys) {
  switch (kind) {
    case StepKind::kReadMachine: return ReadMachineStep{};
    case StepKind::kWriteParameters: return WriteParameters(keys);
    case StepKind::kSwitchPoint:
      return SwitchPointStep{Required<BandPoint>(keys, "Point", kBandPointWords, BandPoint::kLow)};
    case StepKind::kReadings: return ReadingsOf(keys);
    case StepKind::kTransmitter: return Transmitter(keys);
    case StepKind::kFieldStrength:
      return FieldStrengthStep{Required<FieldStrengthLevel>(keys, "Level", kLevelWords, FieldStrengthLevel::kDefault)};
    case StepKind::kSqThreshold: return SqThresholdStep{Required<SqSet>(keys, "Set", kSqSetWords, SqSet::kPresent)};
    case StepKind::kInitMachineType: return InitMachineType(keys);
  }
  // Reached only for a value outside the enum's named kinds.
  return ReadMachineStep{};
}

}  // namespace

std::optional<Step> ReadStep(const IniSection& section, int number, ReadContext& context) {
  StepKeys keys(section, context);
  const IniEntry* kindEntry = keys.Take("Kind", true);
  // With no usable Kind, the rest of the section is not checked and no unknown-key problems are
  // raised for it.
  if (kindEntry == nullptr) return std::nullopt;
  const std::optional<StepKind> kind = WordValue<StepKind>(*kindEntry, kStepKindWords, context);
  if (!kind) return std::nullopt;
  Step step;
  step.number = number;
  step.line = section.line;
  if (const IniEntry* retries = keys.Take("Retries", false)) {
    // 0 to 10 retries; a bad value leaves 0.
    step.retries = IntegerValue(*retries, 0, kMaxRetries, context).value_or(0);
  }
  // A bad value leaves stopOnFail true.
  if (const IniEntry* stop = keys.Take("StopOnFail", false)) step.stopOnFail = YesNoValue(*stop, context).value_or(true);
  step.action = ActionOf(*kind, keys);
  // Called last, after every reader has marked the keys it uses.
  keys.ReportUnknown(KindName(*kind));
  return step;
}

}  // namespace trainradio::plans
