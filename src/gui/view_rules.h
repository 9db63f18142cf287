#pragma once
// Small pure rules of the Qt view: colours, file filters, status-bar parts,
// text forms. Kept apart from the widgets so they are tested without a window.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/geometry.h"

namespace trainradio::gui {

// A 0x00BBGGRR colour value as a QColor (the top byte is ignored).
QColor ColorFromRef(std::uint32_t ref);

// Text colour of tab `index` of a tab control: disabled tabs in the disabled
// colour (else the palette's grey text), the selected tab in the selected
// colour, the tab under the mouse in the hot colour when one is set, the rest in
// the normal colour (else the palette's button text).
QColor TabTextColour(const ui::Control& tab, int index, int hotIndex, const QPalette& palette);

// "配置文件(*.ini)|*.ini|所有文件(*.*)|*.*||" as Qt name filters. A description
// without its patterns in parentheses gets them appended; ';' between patterns
// becomes a blank. An empty or malformed filter gives no filters (all files).
QStringList QtNameFilters(const std::string& filter);

// Appends "." + extension when the file name (after the last '/') has no dot.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// Left and right pixel edges of each status-bar part: a part ends at its right
// edge, -1 (or an edge past the width) at `width`; an edge left of its part's
// start gives an empty part.
struct Span {
  int left = 0;
  int right = 0;
  bool operator==(const Span&) const = default;
};
std::vector<Span> StatusPartSpans(const std::vector<int>& rightEdges, int width);

// A UTF-8 text of the model as Qt's.
inline QString QtText(const std::string& text) { return QString::fromStdString(text); }

// Multi-line edit texts: CR LF in the model, LF in a Qt text editor.
QString ToViewText(const std::string& modelText);
std::string ToModelText(const QString& viewText);

// The dialog font: a CJK sans font at 9 points (Noto Sans CJK SC when present,
// else WenQuanYi Micro Hei).
QFont DialogFont();

// The point of a chart series at plot position (x, y): the bar whose width
// holds x, or for lines and points the one nearest in x; -1 for none.
int ChartPointAt(const ChartSeries& series, double x, double y);

// Dialog base units of a font: x = average width of the 52 Latin letters,
// rounded; y = the font's height.
ui::BaseUnits BaseUnitsOf(const QFont& font);

}  // namespace trainradio::gui

namespace trainradio::gui {

// Whether Qt can show windows: a display (X11 or Wayland) or a platform chosen
// explicitly (offscreen, vnc, ...). Arguments are the environment values, or
// nullptr when unset.
bool HasGraphicalDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform);

}  // namespace trainradio::gui
