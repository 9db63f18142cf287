#pragma once
// Reading a test plan file. A plan is refused as a whole when anything in it
// is wrong: the file cannot be read, is no UTF-8 text, or holds an unknown
// section, key, reading, kind or value, a bad limit, a key twice, a missing
// key, or steps not numbered [Step1], [Step2], ... in order. Every problem is
// named with its line, all of them, not just the first. docs/plans.md gives
// the format.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"

namespace trainradio::plans {

struct PlanProblem {
  int line = 0;  // from 1; 0 for the file as a whole
  std::string text;
  bool operator==(const PlanProblem&) const = default;
};
// "第 12 行：…"; the text alone for the file as a whole.
std::string ProblemText(const PlanProblem& problem);

struct ParseOptions {
  // Machine-type indexes (Type=) must lie below this; 0 allows 0..255.
  int machineTypeCount = 0;
};

struct ParsedPlan {
  std::optional<Plan> plan;           // only when there is no problem
  std::vector<PlanProblem> problems;  // by line
};

// `bytes` is the whole file; the plan's sha256 is theirs, its folder "".
ParsedPlan ParsePlan(std::string_view bytes, const ParseOptions& options = {});

// The plan in the file at `path` (a regular file of at most kMaxPlanFileSize
// bytes); its folder is the file's.
inline constexpr std::size_t kMaxPlanFileSize = 1024 * 1024;
ParsedPlan ReadPlanFile(const std::string& path, const ParseOptions& options = {});

// SHA-256 of `bytes` as 64 lower-case hex digits.
std::string PlanSha256(std::string_view bytes);

}  // namespace trainradio::plans
