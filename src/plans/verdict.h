#pragma once
// Judging measurements against limits, and a radio by its measurements.
//
// A value passes when low <= value <= high (an absent limit is open): a value
// at a limit passes. A plan's Marginal= percentage marks a passing value as
// marginal when it lies within that share of the span from a limit it has:
// distance to the limit <= span x percent / 100. The span of two limits is
// high - low. A one-sided limit has no span of its own; there the span is the
// limit's own magnitude, |limit| (its distance from zero, the radio's numbers
// being counts that start at zero), so Marginal=5 and SupplyLevel=3300.. mark
// 3300..3465 marginal. A limit of 0, both ends open, or a percentage of 0 give
// no marginal band.

#include <optional>
#include <vector>

#include "plans/plan_words.h"

namespace trainradio::plans {

enum class Verdict { kPass, kMarginal, kFail };
const char* VerdictKey(Verdict verdict);   // "pass", "marginal", "fail"
const char* VerdictText(Verdict verdict);  // "通过", "临界", "不合格"

struct Limits {
  std::optional<double> low;   // nullopt: open
  std::optional<double> high;  // nullopt: open
  bool operator==(const Limits&) const = default;
};

// How the samples of a readings step are judged: each one by itself, or
// their mean or median as one measurement.
enum class Judge { kEach, kMean, kMedian };
inline constexpr Word<Judge> kJudgeWords[] = {{Judge::kEach, "each"}, {Judge::kMean, "mean"}, {Judge::kMedian, "median"}};

// `marginalPercent` in 0..50.
Verdict JudgeValue(double value, const Limits& limits, double marginalPercent);

struct JudgedValue {
  double value = 0;
  Verdict verdict = Verdict::kPass;
  bool operator==(const JudgedValue&) const = default;
};
// kEach: every sample in order; kMean, kMedian: one value (the median of an
// even count is the mean of the two middle samples). No samples: nothing.
std::vector<JudgedValue> JudgeSamples(const std::vector<double>& samples, const Limits& limits,
                                      double marginalPercent, Judge judge);

// The radio's verdict: fail when a step could not be carried out or any
// measurement failed, else marginal when any is marginal, else pass (also
// when nothing was measured).
Verdict RadioVerdict(const std::vector<Verdict>& measurements, bool stepFailed);

}  // namespace trainradio::plans
