#pragma once
// What `protest run` prints: a line per step and measurement for a person,
// or the JSON Lines objects of docs/json-schema.md for a program.

#include <string>

#include <nlohmann/json.hpp>

#include "protest/plan_runner.h"

namespace trainradio::cli {

// "步骤2 SupplyLevel=705 [700..800] 临界": as `records list --tests` shows one.
std::string MeasurementLine(const protest::PlanMeasurement& measurement);
// The closing lines: the verdict, the radio, the plan, and what failed.
std::string VerdictLines(const protest::PlanRunResult& result);

// What a plan run adds to its radio's JSON object (schema 1): the machine
// code it read, the message, verdict, error, plan and measurements.
nlohmann::json PlanDetails(const protest::PlanRunResult& result);

}  // namespace trainradio::cli
