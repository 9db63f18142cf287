/*
 * Lists the statistics tab's controls, each created hidden so that RecordsStatistics::Show can
 * reveal them together. A filter row holds the date boxes, three choosers and two buttons, with a
 * summary line under it, three charts side by side, and a measurement chooser above a histogram
 * and run chart.
 */
#include "app/records_statistics_template.h"

namespace trainradio {

std::vector<ui::ControlTemplate> StatisticsControls() {
  using ui::ControlKind;
  namespace style = ui::style;
  // kHidden is the only style each control gets, so nothing shows until Show.
  constexpr auto kHidden = style::kHidden;
  // Each label sits two units below its box's top so the texts line up. The charts split the
  // 616-unit summary width as 204 + 204 + 200 with 4-unit gaps, and 306 + 306 below.
  return {
      {kIdStatsSinceLabel, ControlKind::kLabel, "从", {12, 28, 10, 9}, kHidden},
      {kIdStatsSince, ControlKind::kEdit, "", {24, 26, 54, 13}, kHidden, {}, 0, 19},
      {kIdStatsUntilLabel, ControlKind::kLabel, "到", {82, 28, 10, 9}, kHidden},
      {kIdStatsUntil, ControlKind::kEdit, "", {94, 26, 54, 13}, kHidden, {}, 0, 19},
      {kIdStatsBatchLabel, ControlKind::kLabel, "批次", {154, 28, 18, 9}, kHidden},
      {kIdStatsBatch, ControlKind::kDropDownList, "", {174, 26, 50, 14}, kHidden},
      {kIdStatsPlanLabel, ControlKind::kLabel, "计划", {230, 28, 18, 9}, kHidden},
      {kIdStatsPlan, ControlKind::kDropDownList, "", {250, 26, 104, 14}, kHidden},
      {kIdStatsBenchLabel, ControlKind::kLabel, "工位", {360, 28, 18, 9}, kHidden},
      {kIdStatsBench, ControlKind::kDropDownList, "", {380, 26, 104, 14}, kHidden},
      {kIdStatsRefresh, ControlKind::kButton, "统计", {490, 25, 46, 14}, kHidden},
      {kIdStatsReport, ControlKind::kButton, "导出报告...", {540, 25, 60, 14}, kHidden},
      {kIdStatsSummary, ControlKind::kLabel, "", {12, 44, 616, 9}, kHidden},
      {kIdStatsByDay, ControlKind::kChart, "", {12, 56, 204, 130}, kHidden},
      {kIdStatsByBench, ControlKind::kChart, "", {220, 56, 204, 130}, kHidden},
      {kIdStatsPareto, ControlKind::kChart, "", {428, 56, 200, 130}, kHidden},
      {kIdStatsMeasurementLabel, ControlKind::kLabel, "测量项", {12, 194, 28, 9}, kHidden},
      {kIdStatsMeasurement, ControlKind::kDropDownList, "", {42, 192, 200, 14}, kHidden},
      {kIdStatsFigures, ControlKind::kLabel, "", {248, 194, 380, 9}, kHidden},
      {kIdStatsHistogram, ControlKind::kChart, "", {12, 210, 306, 146}, kHidden},
      {kIdStatsRunChart, ControlKind::kChart, "", {322, 210, 306, 146}, kHidden},
  };
}

}  // namespace trainradio
