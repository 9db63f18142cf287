#pragma once
// One [StepN] section of a plan file as a step.

#include <optional>

#include "plans/plan.h"
#include "plans/plan_values.h"

namespace trainradio::plans {

// The step numbered `number`, its problems added to `context`; nullopt when
// its kind is missing or unknown. A value with a problem keeps its default,
// so that later checks of the plan still see the step. A readings step's
// limits are its own lines only; the caller lays them over [Limits].
std::optional<Step> ReadStep(const IniSection& section, int number, ReadContext& context);

}  // namespace trainradio::plans
