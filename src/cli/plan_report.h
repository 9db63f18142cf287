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

// The radio object (schema 1) of one plan run on `port`: its verdict, plan,
// measurements and error are the details of the radio's JSON object.
nlohmann::json PlanRadioObject(const protest::PlanRunResult& result, const std::string& port);

}  // namespace trainradio::cli
