/*
 * Judges single values against optional low and high limits, marks passing values near a limit as
 * marginal, and folds many verdicts into one. JudgeSamples reduces the samples as the chosen Judge
 * says and passes each resulting value to JudgeValue, which gets the marginal width from Band.
 * RadioVerdict then combines the verdicts of all measurements with whether a step failed.
 */
#include "plans/verdict.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trainradio::plans {

namespace {

// The width of the marginal band next to `limit`, given the other limit.
double Band(double limit, const std::optional<double>& other, double marginalPercent) {
  // With both limits, 10..20 and 10 percent give a band of 1, so 10.5 is marginal and 15 passes; a
  // lone limit of 0 gives a band of 0.
  const double span = other ? std::fabs(*other - limit) : std::fabs(limit);
  return span * marginalPercent / 100.0;
}

// Takes the samples by value so that sorting leaves the caller's order alone; it needs at least
// one sample, which JudgeSamples ensures.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  if (samples.size() % 2 == 1) return samples[middle];
  return (samples[middle - 1] + samples[middle]) / 2.0;
}

}  // namespace

const char* VerdictKey(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass: return "pass";
    case Verdict::kMarginal: return "marginal";
    case Verdict::kFail: return "fail";
  }
  return "fail";
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass: return "通过";
    case Verdict::kMarginal: return "临界";
    case Verdict::kFail: return "不合格";
  }
  return "不合格";
}

Verdict JudgeValue(double value, const Limits& limits, double marginalPercent) {
  // NaN compares false against every limit, so without this check it would pass.
  if (std::isnan(value)) return Verdict::kFail;
  if ((limits.low && value < *limits.low) || (limits.high && value > *limits.high)) return Verdict::kFail;
  if (marginalPercent <= 0) return Verdict::kPass;
  if (limits.low) {
    const double band = Band(*limits.low, limits.high, marginalPercent);
    // The band > 0 test keeps a zero-width band from marking a value that sits exactly on the
    // limit as marginal.
    if (band > 0 && value - *limits.low <= band) return Verdict::kMarginal;
  }
  if (limits.high) {
    const double band = Band(*limits.high, limits.low, marginalPercent);
    if (band > 0 && *limits.high - value <= band) return Verdict::kMarginal;
  }
  return Verdict::kPass;
}

std::vector<JudgedValue> JudgeSamples(const std::vector<double>& samples, const Limits& limits,
                                      double marginalPercent, Judge judge) {
  std::vector<JudgedValue> judged;
  if (samples.empty()) return judged;
  auto add = [&](double value) { judged.push_back({value, JudgeValue(value, limits, marginalPercent)}); };
  switch (judge) {
    case Judge::kEach:
      for (const double s : samples) add(s);
      break;
    case Judge::kMean:
      add(std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size()));
      break;
    case Judge::kMedian:
      add(Median(samples));
      break;
  }
  return judged;
}

Verdict RadioVerdict(const std::vector<Verdict>& measurements, bool stepFailed) {
  // The first failure decides the result; otherwise a single marginal measurement is enough to
  // make the radio marginal.
  if (stepFailed) return Verdict::kFail;
  Verdict worst = Verdict::kPass;
  for (const Verdict v : measurements) {
    if (v == Verdict::kFail) return Verdict::kFail;
    if (v == Verdict::kMarginal) worst = Verdict::kMarginal;
  }
  return worst;
}

}  // namespace trainradio::plans
