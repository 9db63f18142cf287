#pragma once
// The controls of the records window's "统计" tab: filters, the figures and
// the charts. They start hidden; the tab shows them.

#include <vector>

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kIdStatsSince = 2650;
inline constexpr int kIdStatsUntil = 2651;
inline constexpr int kIdStatsBatch = 2652;
inline constexpr int kIdStatsPlan = 2653;
inline constexpr int kIdStatsBench = 2654;
inline constexpr int kIdStatsRefresh = 2655;
inline constexpr int kIdStatsReport = 2656;
inline constexpr int kIdStatsSummary = 2657;
inline constexpr int kIdStatsByDay = 2658;
inline constexpr int kIdStatsByBench = 2659;
inline constexpr int kIdStatsPareto = 2660;
inline constexpr int kIdStatsMeasurement = 2661;
inline constexpr int kIdStatsFigures = 2662;
inline constexpr int kIdStatsHistogram = 2663;
inline constexpr int kIdStatsRunChart = 2664;
inline constexpr int kIdStatsSinceLabel = 2665;
inline constexpr int kIdStatsUntilLabel = 2666;
inline constexpr int kIdStatsBatchLabel = 2667;
inline constexpr int kIdStatsPlanLabel = 2668;
inline constexpr int kIdStatsBenchLabel = 2669;
inline constexpr int kIdStatsMeasurementLabel = 2670;

// The first entry of each chooser: no narrowing.
inline constexpr const char* kAllBatches = "全部批次";
inline constexpr const char* kAllPlans = "全部计划";
inline constexpr const char* kAllBenches = "全部工位";

// Every control of the tab, hidden.
std::vector<ui::ControlTemplate> StatisticsControls();

}  // namespace trainradio
