#pragma once
// A chart as plain values: what the records' statistics show, drawn by the
// window's chart control and written as SVG into reports, so that both show
// the same points. Coordinates are the data's own; a drawer scales the ranges
// given here onto its plot.

#include <cstdint>
#include <string>
#include <vector>

namespace trainradio {

enum class ChartSeriesKind {
  kBars,    // a rectangle from 0 to y, `width` wide, centred on x
  kLine,    // points joined in their order, each marked
  kPoints,  // points alone
};

struct ChartPoint {
  double x = 0;
  double y = 0;
  double width = 0;   // bars only, in x units
  std::string label;  // what pointing at it says: the radio, its time and value
  std::string key;    // what choosing it hands back (a machine code); "" when choosing does nothing
  bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
  std::string name;
  ChartSeriesKind kind = ChartSeriesKind::kLine;
  std::uint32_t color = 0x1f5fa8;  // 0xRRGGBB
  // On the right-hand axis (0 to y2Max) instead of the left one.
  bool secondaryAxis = false;
  std::vector<ChartPoint> points;
  bool operator==(const ChartSeries&) const = default;
};

// A straight line across the plot: a limit, the mean.
struct ChartMarker {
  std::string name;  // "下限 1500"
  double value = 0;
  bool vertical = false;  // at x = value; else at y = value
  std::uint32_t color = 0xb00000;
  bool dashed = true;
  bool operator==(const ChartMarker&) const = default;
};

// A labelled position on the x axis (a day, a bench); without any, the x axis
// shows numbers.
struct ChartTick {
  double at = 0;
  std::string text;
  bool operator==(const ChartTick&) const = default;
};

struct ChartModel {
  std::string title;
  std::string xTitle;
  std::string yTitle;
  std::string y2Title;  // "" when no series uses the right-hand axis
  std::vector<ChartTick> xTicks;
  double xMin = 0;
  double xMax = 1;
  double yMin = 0;
  double yMax = 1;
  double y2Max = 100;
  std::vector<ChartSeries> series;
  std::vector<ChartMarker> markers;
  std::string emptyText;  // said instead of a plot when no series has a point
  bool operator==(const ChartModel&) const = default;

  bool Empty() const {
    for (const ChartSeries& s : series) {
      if (!s.points.empty()) return false;
    }
    return true;
  }
};

}  // namespace trainradio
