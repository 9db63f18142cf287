/*
 * Turns the bytes of a plan file into a Plan, or into a list of every problem found. ParsePlan
 * runs SplitIni, then feeds each section in file order to a SectionSorter, which refuses repeated
 * names, reads [Plan] and [Limits] straight into the plan, and hands [StepN] sections to ReadStep.
 * CompleteReadingsSteps runs only after every section has been seen, so [Limits] applies wherever
 * it stands in the file. All problems gather in one ReadContext, and the plan with its hash is
 * returned only when that list is empty.
 */
#include "plans/plan_parser.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/bounded_file.h"
#include "plans/plan_ini.h"
#include "plans/plan_step_reader.h"
#include "plans/plan_values.h"

namespace trainradio::plans {

namespace {

constexpr std::string_view kStepPrefix = "step";

void ReadPlanSection(const IniSection& section, Plan& plan, ReadContext& context) {
  const KeyMap keys = KeysOf(section, context);
  // Name and Version must be present and not empty; an empty value leaves "" and a problem.
  if (const IniEntry* name = Find(keys, "Name", section, true, context)) {
    plan.name = TextValue(*name, context).value_or("");
  }
  if (const IniEntry* version = Find(keys, "Version", section, true, context)) {
    plan.version = TextValue(*version, context).value_or("");
  }
  // Type is optional; when it is missing, typeIndex stays as Plan sets it.
  if (const IniEntry* type = Find(keys, "Type", section, false, context)) plan.typeIndex = TypeIndexValue(*type, context);
  // Keys are compared in lower case, so name= or NAME= counts as a known key.
  for (const IniEntry& entry : section.entries) {
    const std::string key = Lower(entry.key);
    if (key != "name" && key != "version" && key != "type") {
      context.Problem(entry.line, "[Plan] 没有键 " + entry.key + "（可用：Name、Version、Type）");
    }
  }
}

std::string ReadingChoices() {
  std::string text;
  // Joins every reading name with 、 for the unknown-key message.
  for (const ReadingInfo& info : Readings()) text += std::string(text.empty() ? "" : "、") + info.name;
  return text;
}

// True when the section gives a reading's limits (good or not).
bool ReadLimitsSection(const IniSection& section, Plan& plan, ReadContext& context) {
  // Called only for its duplicate-key problems; the map is not needed, because every entry is
  // visited below.
  KeysOf(section, context);
  bool readings = false;
  for (const IniEntry& entry : section.entries) {
    if (SameWord(entry.key, "Marginal")) {
      // A bad Marginal leaves 0 and a problem.
      plan.marginalPercent = PercentValue(entry, context).value_or(0);
    } else if (const std::optional<Reading> reading = ReadingNamed(entry.key)) {
      plan.limits[static_cast<std::size_t>(*reading)] = LimitsValue(entry, context);
      readings = true;
    } else {
      context.Problem(entry.line, entry.key + " 不是读数（可用：" + ReadingChoices() + "）也不是 Marginal");
      // An unknown key also counts, so the no-steps-and-no-limits problem is not added on top of
      // this one.
      readings = true;
    }
  }
  return readings;
}

// The number of a [StepN] section; nullopt for a name that is no step. 0 for
// "Step" followed by anything but a number from 1 without leading zeros.
std::optional<int> StepNumber(const std::string& name) {
  // The prefix is matched without regard to case: "STEP2" gives 2, "Stepper" gives 0 and "Plan"
  // gives nullopt.
  if (name.size() < kStepPrefix.size() || Lower(name.substr(0, kStepPrefix.size())) != kStepPrefix) {
    return std::nullopt;
  }
  const std::string digits = name.substr(kStepPrefix.size());
  // At most four digits, so the largest number is 9999 and the sum cannot overflow; "Step01" and a
  // bare "Step" give 0.
  if (digits.empty() || digits.size() > 4 || digits.front() == '0') return 0;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Sections by kind, each problem of their names and order noted.
class SectionSorter {
 public:
  explicit SectionSorter(ReadContext& context) : context_(context) {}

  void Add(const IniSection& section, Plan& plan) {
    const std::string key = Lower(section.name);
    // Names are compared lower-cased, so [plan] after [Plan] is a repeat. The first section's line
    // is kept for the message, and the later section is not read at all.
    const auto [it, added] = seen_.emplace(key, section.line);
    if (!added) {
      context_.Problem(section.line, "节 [" + section.name + "] 重复（第 " + std::to_string(it->second) + " 行已有）");
      return;
    }
    if (key == "plan") {
      hasPlan_ = true;
      ReadPlanSection(section, plan, context_);
    } else if (key == "limits") {
      // After the repeat check [Limits] can reach this branch only once, so this assignment is
      // never overwritten.
      limitLines_ = ReadLimitsSection(section, plan, context_);
    } else if (const std::optional<int> number = StepNumber(section.name)) {
      AddStep(section, *number, plan);
    } else {
      context_.Problem(section.line, "未知的节 [" + section.name + "]（可用：[Plan]、[Limits]、[Step1]、[Step2] …）");
    }
  }

  bool hasPlan() const { return hasPlan_; }
  // Steps or limit lines, good or not: a plan that asks for something.
  bool asksSomething() const { return nextStep_ > 1 || limitLines_; }

 private:
  void AddStep(const IniSection& section, int number, Plan& plan) {
    // Number 0 is reported, but the step is still read so that its own key problems are found too;
    // it leaves nextStep_ unchanged.
    if (number == 0) {
      context_.Problem(section.line, "步骤节应写成 [Step1]、[Step2] …，不是 [" + section.name + "]");
    } else if (number != nextStep_) {
      context_.Problem(section.line, "步骤应从 [Step1] 起依次编号：这里是 [" + section.name + "]，应为 [Step" +
                                         std::to_string(nextStep_) + "]");
    }
    // For example, with [Step1] then [Step3], Step3 is reported as out of order and nextStep_
    // becomes 4, so a following [Step4] passes and only one problem is raised.
    nextStep_ = std::max(nextStep_, number + 1);
    // A step without a usable Kind is left out; its problem is already in the context.
    if (std::optional<Step> step = ReadStep(section, number, context_)) plan.steps.push_back(std::move(*step));
  }

  ReadContext& context_;
  std::map<std::string, int> seen_;
  bool hasPlan_ = false;
  bool limitLines_ = false;
  int nextStep_ = 1;
};

// Lays [Limits] under each readings step's own lines; a step that then
// judges nothing is a problem.
void CompleteReadingsSteps(Plan& plan, ReadContext& context) {
  for (Step& step : plan.steps) {
    auto* readings = std::get_if<ReadingsStep>(&step.action);
    if (readings == nullptr) continue;
    bool any = false;
    for (std::size_t r = 0; r < kReadingCount; ++r) {
      // The step's own limit line wins, and [Limits] fills only the readings it leaves unset;
      // Marginal is always taken from [Limits].
      if (!readings->limits[r]) readings->limits[r] = plan.limits[r];
      any = any || readings->limits[r].has_value();
    }
    readings->marginalPercent = plan.marginalPercent;
    // Reported even when other problems exist, since every problem is listed.
    if (!any) {
      context.Problem(step.line, "Readings 步骤没有要判定的读数：本步骤和 [Limits] 都没有给出限值");
    }
  }
}

}  // namespace

std::string ProblemText(const PlanProblem& problem) {
  if (problem.line <= 0) return problem.text;
  return "第 " + std::to_string(problem.line) + " 行：" + problem.text;
}

ParsedPlan ParsePlan(std::string_view bytes, const ParseOptions& options) {
  ReadContext context{options, {}};
  const IniText ini = SplitIni(bytes);
  for (const IniLineProblem& p : ini.problems) context.Problem(p.line, p.text);
  Plan plan;
  SectionSorter sorter(context);
  for (const IniSection& section : ini.sections) sorter.Add(section, plan);
  if (!sorter.hasPlan()) context.Problem(0, "测试计划中没有 [Plan] 节");
  if (!sorter.asksSomething()) {
    context.Problem(0, "测试计划既没有步骤也没有 [Limits] 限值：没有步骤的计划按 [Limits] 判定读数");
  }
  CompleteReadingsSteps(plan, context);
  ParsedPlan parsed;
  std::stable_sort(context.problems.begin(), context.problems.end(),
                   [](const PlanProblem& a, const PlanProblem& b) { return a.line < b.line; });
  parsed.problems = std::move(context.problems);
  // The hash covers the same bytes, a byte-order mark included, and is taken only for an accepted
  // plan.
  if (parsed.problems.empty()) {
    plan.sha256 = PlanSha256(bytes);
    parsed.plan = std::move(plan);
  }
  return parsed;
}

ParsedPlan ReadPlanFile(const std::string& path, const ParseOptions& options) {
  const FileReadResult read = ReadBoundedFile(path, kMaxPlanFileSize);
  if (!read.ok()) {
    ParsedPlan failed;
    failed.problems.push_back({0, "无法读取测试计划 " + path + "：" + FileReadErrorText(read, kMaxPlanFileSize)});
    return failed;
  }
  ParsedPlan parsed = ParsePlan(read.content, options);
  // The folder is set only on success and comes from the path as given, so a bare file name gives
  // "".
  if (parsed.plan) parsed.plan->folder = std::filesystem::path(path).parent_path().string();
  return parsed;
}

std::string PlanSha256(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Each byte becomes two digits, high nibble first: 0xA7 gives "a7".
  for (const unsigned char b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace trainradio::plans
