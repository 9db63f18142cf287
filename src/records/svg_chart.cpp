/*
 * Builds one SVG string from a ChartModel. ChartSvg sizes a Plot rectangle from the page, leaving
 * room for a second axis and for slanted tick names. It then appends the title, legend, axes, each
 * series and each marker in that order, so later elements cover earlier ones. Plot maps data to
 * pixels from the chart's own ranges, and the secondary axis always starts at 0. Names, labels and
 * titles pass through HtmlEscape, and point values go out through RealText so they read back
 * exactly.
 */
#include "records/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "records/radio_report.h"
#include "records/sql_rows.h"

namespace trainradio::records {

namespace {

// Fixed margins: left of the plot for the y tick numbers, above it for the title and the legend.
constexpr double kLeft = 64;
constexpr double kTop = 50;
// Room under the plot for the x axis: slanted names need more than numbers.
double BottomRoom(const ChartModel& chart) { return chart.xTicks.empty() ? 40 : 74; }
constexpr int kMaxTickLabels = 16;

// The plot rectangle in pixels and the chart whose ranges map data onto it; SVG y grows downward,
// so Y puts the low end at bottom.
struct Plot {
  double left, right, top, bottom;
  const ChartModel* chart;
  double X(double x) const {
    const double span = chart->xMax - chart->xMin;
    // A zero or negative span puts every point in the middle. Example: xMin -0.5, xMax 2.5, left
    // 64, right 660: x=1 maps to 64 + 0.5*596 = 362.
    return left + (span > 0 ? (x - chart->xMin) / span : 0.5) * (right - left);
  }
  double Y(double y, bool secondary = false) const {
    const double low = secondary ? 0 : chart->yMin;
    const double high = secondary ? chart->y2Max : chart->yMax;
    const double span = high - low;
    const double at = span > 0 ? (y - low) / span : 0.5;
    // Values outside the range are clamped to the plot's edge, so bars and marks never leave it.
    return bottom - std::clamp(at, 0.0, 1.0) * (bottom - top);
  }
};

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Colour(std::uint32_t rgb) {
  char text[16];
  // Only the low 24 bits are used, as six hex digits.
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
  return text;
}

std::string TickText(double value) {
  char text[32];
  // Values within 1e-12 of zero print as 0, so a tick that picked up rounding error while being
  // stepped does not show as a tiny exponent.
  std::snprintf(text, sizeof text, "%.6g", std::abs(value) < 1e-12 ? 0.0 : value);
  return text;
}

// Round steps (1, 2 or 5 times a power of ten) that put about five ticks on [low, high].
std::vector<double> Ticks(double low, double high) {
  std::vector<double> ticks;
  // An empty, inverted or NaN range gets a single tick at low.
  if (!(high > low)) return {low};
  const double rough = (high - low) / 5;
  // Example: low 0, high 130: rough 26, power 10; the step goes 10, 20, then 50, the first at
  // least 26, giving ticks 0, 50, 100.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {2.0, 5.0, 10.0}) {
    if (step >= rough) break;
    step = power * factor;
  }
  // The slack past high keeps a tick that lands on high despite rounding.
  for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
  return ticks;
}

std::string Text(double x, double y, const std::string& text, const char* anchor, const std::string& extra = {}) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         HtmlEscape(text) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) + "\" " + style +
         "/>\n";
}

std::string Axes(const Plot& p, const ChartModel& chart) {
  std::string svg = "<g class=\"axes\" font-size=\"11\" fill=\"#000\">\n";
  for (const double t : Ticks(chart.yMin, chart.yMax)) {
    svg += Line(p.left, p.Y(t), p.right, p.Y(t), "stroke=\"#dddddd\"");
    svg += Text(p.left - 4, p.Y(t) + 4, TickText(t), "end");
  }
  if (!chart.y2Title.empty()) {
    for (const double t : Ticks(0, chart.y2Max)) svg += Text(p.right + 4, p.Y(t, true) + 4, TickText(t), "start");
    svg += Text(p.right + 4, p.top - 8, chart.y2Title, "start");
  }
  if (chart.xTicks.empty()) {
    for (const double t : Ticks(chart.xMin, chart.xMax)) svg += Text(p.X(t), p.bottom + 14, TickText(t), "middle");
  } else {
    // Thins names to about kMaxTickLabels: with 40 groups every third is drawn (40/16+1 = 3), 14
    // labels.
    const std::size_t every = chart.xTicks.size() / kMaxTickLabels + 1;
    for (std::size_t i = 0; i < chart.xTicks.size(); i += every) {
      const double x = p.X(chart.xTicks[i].at);
      // Each name is right-anchored and turned 30 degrees about its anchor, so it slants down and
      // left from under its tick.
      svg += Text(x, p.bottom + 12, chart.xTicks[i].text, "end",
                  " transform=\"rotate(-30 " + Num(x) + " " + Num(p.bottom + 12) + ")\"");
    }
  }
  svg += Line(p.left, p.bottom, p.right, p.bottom, "stroke=\"#000\"");
  svg += Line(p.left, p.top, p.left, p.bottom, "stroke=\"#000\"");
  svg += Text(p.left - 4, p.top - 8, chart.yTitle, "start");
  // Bottom plus BottomRoom is the page height, so the x title sits 6 px above the page's bottom
  // edge.
  svg += Text((p.left + p.right) / 2, p.bottom + BottomRoom(chart) - 6, chart.xTitle, "middle");
  return svg + "</g>\n";
}

std::string PointData(const ChartPoint& point) {
  // data-x and data-y carry the exact doubles, unlike the one-decimal pixel positions, so a script
  // reads the values the chart was built from.
  std::string data = " data-x=\"" + RealText(point.x) + "\" data-y=\"" + RealText(point.y) + "\"";
  if (!point.key.empty()) data += " data-key=\"" + HtmlEscape(point.key) + "\"";
  return data;
}

std::string Series(const Plot& p, const ChartSeries& s) {
  const std::string colour = Colour(s.color);
  std::string svg = "<g class=\"series\" data-name=\"" + HtmlEscape(s.name) + "\">\n";
  if (s.kind == ChartSeriesKind::kBars) {
    for (const ChartPoint& point : s.points) {
      // A bar spans its width in data units, centred on x. Using min and abs keeps the rect's size
      // positive, and a narrow bar is still at least one pixel wide.
      const double x1 = p.X(point.x - point.width / 2);
      const double x2 = p.X(point.x + point.width / 2);
      const double y = p.Y(point.y, s.secondaryAxis);
      // Bars grow from 0 on their own axis; a 0 outside the range is clamped to the plot's edge
      // like any value.
      const double base = p.Y(0, s.secondaryAxis);
      svg += "<rect class=\"point bar\" x=\"" + Num(std::min(x1, x2)) + "\" y=\"" + Num(std::min(y, base)) +
             "\" width=\"" + Num(std::max(1.0, std::abs(x2 - x1))) + "\" height=\"" + Num(std::abs(base - y)) +
             "\" fill=\"" + colour + "\"" + PointData(point) + "><title>" + HtmlEscape(point.label) +
             "</title></rect>\n";
    }
    return svg + "</g>\n";
  }
  // A line needs two points; a single point is still drawn as a circle below.
  if (s.kind == ChartSeriesKind::kLine && s.points.size() > 1) {
    svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.2\" points=\"";
    for (const ChartPoint& point : s.points) svg += Num(p.X(point.x)) + "," + Num(p.Y(point.y, s.secondaryAxis)) + " ";
    svg += "\"/>\n";
  }
  // Many points get small marks, so that the line stays readable.
  const std::string radius = s.points.size() > 200 ? "1.2" : "2.5";
  for (const ChartPoint& point : s.points) {
    svg += "<circle class=\"point\" cx=\"" + Num(p.X(point.x)) + "\" cy=\"" + Num(p.Y(point.y, s.secondaryAxis)) +
           "\" r=\"" + radius + "\" fill=\"" + colour + "\"" + PointData(point) + "><title>" +
           HtmlEscape(point.label) + "</title></circle>\n";
  }
  return svg + "</g>\n";
}

std::string Marker(const Plot& p, const ChartMarker& m) {
  const std::string style = "stroke=\"" + Colour(m.color) + "\" stroke-width=\"1.5\"" +
                            (m.dashed ? " stroke-dasharray=\"6 3\"" : "");
  std::string svg = "<g class=\"marker\" data-name=\"" + HtmlEscape(m.name) + "\" data-value=\"" + RealText(m.value) +
                    "\" font-size=\"10\" fill=\"" + Colour(m.color) + "\">";
  if (m.vertical) {
    const double x = p.X(m.value);
    // The name stays inside the plot: left of a line in its right half.
    const bool left = x > (p.left + p.right) / 2;
    svg += Line(x, p.top, x, p.bottom, style) + Text(left ? x - 3 : x + 3, p.top + 10, m.name, left ? "end" : "start");
  } else {
    // A horizontal marker always uses the primary y axis.
    const double y = p.Y(m.value);
    svg += Line(p.left, y, p.right, y, style) + Text(p.right - 3, y - 3, m.name, "end");
  }
  return svg + "<title>" + HtmlEscape(m.name) + "</title></g>\n";
}

// About how wide a text is at 11 px: CJK characters are square, the rest half as wide.
double TextWidth(const std::string& text) {
  double width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Counts UTF-8 bytes: ASCII 6.5 px, a lead byte of three or four bytes 11 px, a two-byte lead
    // 7 px; continuation bytes add nothing. "一次通过率" is five three-byte characters, 55 px.
    if (c < 0x80) width += 6.5;
    if (c >= 0xE0) width += 11;
    else if (c >= 0xC0) width += 7;
  }
  return width;
}

std::string Legend(double right, const ChartModel& chart) {
  std::string svg = "<g class=\"legend\" font-size=\"11\">\n";
  double x = right;
  // Walks the series backward from the right edge, so the entries read in series order from left
  // to right. Each entry takes 24 px beside its name, for the 10 px swatch and the gaps.
  for (auto s = chart.series.rbegin(); s != chart.series.rend(); ++s) {
    x -= 24 + TextWidth(s->name);
    svg += "<rect x=\"" + Num(x) + "\" y=\"21\" width=\"10\" height=\"10\" fill=\"" + Colour(s->color) + "\"/>" +
           Text(x + 13, 30, s->name, "start");
  }
  return svg + "</g>\n";
}

}  // namespace

std::string ChartSvg(const ChartModel& chart, const std::string& id, int width, int height) {
  const double rightRoom = chart.y2Title.empty() ? 20 : 56;
  // The right edge leaves 56 px for the secondary axis numbers when there is a y2 title, 20
  // otherwise.
  const Plot p{kLeft, width - rightRoom, kTop, height - BottomRoom(chart), &chart};
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" id=\"" + id + "\" width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) +
                    "\" font-family=\"sans-serif\" role=\"img\" aria-label=\"" + HtmlEscape(chart.title) + "\">\n";
  svg += "<title>" + HtmlEscape(chart.title) + "</title>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"#fff\"/>\n";
  svg += Text(8, 18, chart.title, "start", " font-size=\"13\" font-weight=\"bold\"");
  // An empty chart shows only its title and emptyText, with no legend or axes.
  if (chart.Empty()) {
    svg += Text(width / 2.0, height / 2.0, chart.emptyText, "middle", " class=\"empty\" font-size=\"13\"");
    return svg + "</svg>\n";
  }
  svg += Legend(width - 8, chart);
  svg += Axes(p, chart);
  // Markers come after the series, so they are drawn on top of the data.
  for (const ChartSeries& s : chart.series) svg += Series(p, s);
  for (const ChartMarker& m : chart.markers) svg += Marker(p, m);
  return svg + "</svg>\n";
}

}  // namespace trainradio::records
