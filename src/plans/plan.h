#pragma once
// A test plan as values: what a runner carries out, step by step, and the
// limits it judges the radio's readings against. Made by the plan parser
// (plan_parser.h) from a plan file; every value here has been checked there.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plans/plan_words.h"
#include "plans/reading.h"
#include "plans/verdict.h"

namespace trainradio::plans {

// Limits of each reading: nullopt where a reading is not measured at all.
using LimitTable = std::array<std::optional<Limits>, kReadingCount>;

enum class BandPoint { kLow, kMid, kHigh, kTest };
enum class TransmitMode { kDigital1, kDigital2, kAnalog };
enum class FieldStrengthLevel { kFirst, kFifth, kDefault };
enum class SqSet { kPresent, kDefault };

inline constexpr Word<BandPoint> kBandPointWords[] = {
    {BandPoint::kLow, "low"}, {BandPoint::kMid, "mid"}, {BandPoint::kHigh, "high"}, {BandPoint::kTest, "test"}};
inline constexpr Word<TransmitMode> kTransmitModeWords[] = {
    {TransmitMode::kDigital1, "digital1"}, {TransmitMode::kDigital2, "digital2"}, {TransmitMode::kAnalog, "analog"}};
inline constexpr Word<FieldStrengthLevel> kLevelWords[] = {
    {FieldStrengthLevel::kFirst, "first"}, {FieldStrengthLevel::kFifth, "fifth"},
    {FieldStrengthLevel::kDefault, "default"}};
inline constexpr Word<SqSet> kSqSetWords[] = {{SqSet::kPresent, "present"}, {SqSet::kDefault, "default"}};

// Reads the radio's machine type, code and version; with the plan's Type=
// set, a radio of another type fails the step.
struct ReadMachineStep {};
// Writes a production-test parameter file, with verify.
struct WriteParametersStep {
  std::string file;  // as the plan gives it; see ParameterFilePath
};
struct SwitchPointStep {
  BandPoint point = BandPoint::kLow;
};
// Reads the readings `samples` times and judges them.
struct ReadingsStep {
  int samples = 1;
  Judge judge = Judge::kEach;
  LimitTable limits;        // [Limits] with this step's own lines over it
  double marginalPercent = 0;  // the plan's Marginal=
};
struct TransmitterStep {
  TransmitMode mode = TransmitMode::kDigital1;
  bool on = false;
};
struct FieldStrengthStep {
  FieldStrengthLevel level = FieldStrengthLevel::kDefault;
};
struct SqThresholdStep {
  SqSet set = SqSet::kPresent;
};
// Initialises machine type and code; what the step leaves out comes from the
// command line, the code from the journal's numbering.
struct InitMachineTypeStep {
  std::optional<std::string> year;   // 2 digits
  std::optional<std::string> batch;  // 1 digit
  std::optional<int> typeIndex;      // entry of the machine-type list
};

using StepAction = std::variant<ReadMachineStep, WriteParametersStep, SwitchPointStep, ReadingsStep, TransmitterStep,
                                FieldStrengthStep, SqThresholdStep, InitMachineTypeStep>;

// In the order of StepAction's alternatives.
enum class StepKind {
  kReadMachine, kWriteParameters, kSwitchPoint, kReadings, kTransmitter, kFieldStrength, kSqThreshold,
  kInitMachineType
};
inline constexpr Word<StepKind> kStepKindWords[] = {
    {StepKind::kReadMachine, "ReadMachine"},         {StepKind::kWriteParameters, "WriteParameters"},
    {StepKind::kSwitchPoint, "SwitchPoint"},         {StepKind::kReadings, "Readings"},
    {StepKind::kTransmitter, "Transmitter"},         {StepKind::kFieldStrength, "FieldStrength"},
    {StepKind::kSqThreshold, "SqThreshold"},         {StepKind::kInitMachineType, "InitMachineType"}};

struct Step {
  int number = 0;   // 1..N
  int line = 0;     // of its [StepN] line; 0 for a step the plan implies
  int retries = 0;  // further attempts after a failed one
  bool stopOnFail = true;
  StepAction action;
  StepKind kind() const { return static_cast<StepKind>(action.index()); }
};
const char* KindName(StepKind kind);  // "Readings"

struct Plan {
  std::string name;
  std::string version;
  std::optional<int> typeIndex;  // the machine-type entry the radio must report
  LimitTable limits;             // [Limits]
  double marginalPercent = 0;    // [Limits] Marginal=; 0: no marginal band
  std::vector<Step> steps;       // as the file numbers them; may be empty
  std::string sha256;            // of the file's bytes, 64 lower-case hex digits
  std::string folder;            // of the plan file ("" when parsed from bytes)
};

// What a runner carries out: the plan's steps, or for a plan without any,
// step 1 ReadMachine and step 2 Readings (one sample, each) against [Limits].
std::vector<Step> StepsToRun(const Plan& plan);

// A WriteParameters file as a path: as given when absolute, else relative to
// the plan file's folder.
std::string ParameterFilePath(const Plan& plan, const WriteParametersStep& step);

}  // namespace trainradio::plans
