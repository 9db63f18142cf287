#pragma once
// A chart as inline SVG for a self-contained page: axes, bars, lines and
// markers drawn from the chart's own ranges, each data point an element of
// class "point" that carries its values (data-x, data-y) and says its label
// when pointed at (<title>). Nothing is fetched; the text uses the page's font.

#include <string>

#include "core/chart_model.h"

namespace trainradio::records {

// `id` becomes the svg element's id (letters, digits and '-' only).
std::string ChartSvg(const ChartModel& chart, const std::string& id, int width = 680, int height = 300);

}  // namespace trainradio::records
