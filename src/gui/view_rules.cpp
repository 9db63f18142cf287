/*
 * Converts between the model's Windows-style values and what the Qt view uses: colour refs and tab
 * text colours, dialog file filters, default extensions, status-bar part spans, CR LF text, the
 * dialog font and its base units, display detection and chart hit testing. Each function returns a
 * new value from its arguments and touches no widget, so any of them can be called alone and in
 * any order.
 */
#include "gui/view_rules.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace trainradio::gui {

// The low byte is red, the next green, the third blue: 0x000080FF gives red 255, green 128, blue
// 0.
QColor ColorFromRef(std::uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}

QColor TabTextColour(const ui::Control& tab, int index, int hotIndex, const QPalette& palette) {
  const auto& colours = tab.tabColors;
  // An index with no itemEnabled entry, a negative one included, counts as enabled.
  const bool enabled = index < 0 || static_cast<std::size_t>(index) >= tab.itemEnabled.size() ||
                       tab.itemEnabled[static_cast<std::size_t>(index)];
  if (!enabled) {
    return colours.disabled ? ColorFromRef(*colours.disabled)
                            : palette.color(QPalette::Disabled, QPalette::ButtonText);
  }
  const QColor buttonText = palette.color(QPalette::Active, QPalette::ButtonText);
  // The selected test comes before the hot one, so the selected tab keeps its colour under the
  // mouse.
  if (index == tab.curSel) return colours.selected ? ColorFromRef(*colours.selected) : buttonText;
  // Hot tracking is on only while a hot colour is set.
  if (colours.hot && index == hotIndex) return ColorFromRef(*colours.hot);
  return colours.normal ? ColorFromRef(*colours.normal) : buttonText;
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList fields = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList result;
  // Fields are read in description/pattern pairs and a field left without a partner is dropped:
  // "Ini (*.ini)|*.ini;*.cfg||" gives "Ini (*.ini *.cfg)", and the empty pair after it stops the
  // loop.
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
    const QString description = fields[i].trimmed();
    QString patterns = fields[i + 1].trimmed();
    if (description.isEmpty() || patterns.isEmpty()) break;  // the "||" at the end
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.contains(QLatin1Char('(')) && description.endsWith(QLatin1Char(')'))) {
      // Qt reads the patterns from the parentheses; make them the real ones.
      const qsizetype open = description.lastIndexOf(QLatin1Char('('));
      result << description.left(open) + QLatin1Char('(') + patterns + QLatin1Char(')');
    } else {
      result << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
  }
  return result;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty() || path.empty()) return path;
  // Only the last path component is tested, so "conf.d/radio" gains the extension while "conf/"
  // and ".ini" come back unchanged.
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

std::vector<Span> StatusPartSpans(const std::vector<int>& rightEdges, int width) {
  std::vector<Span> spans;
  int left = 0;
  for (int edge : rightEdges) {
    // With width 300, edges {100, -1, 50} give {0,100}, {100,300} and {300,300}: the last edge
    // lies left of its start, so its part is empty.
    int right = (edge < 0 || edge > width) ? width : edge;
    right = std::max(right, left);
    spans.push_back({left, right});
    left = right;
  }
  return spans;
}

QString ToViewText(const std::string& modelText) {
  QString text = QString::fromStdString(modelText);
  // CR LF is replaced first so that it becomes one LF rather than two; only lone CRs are left for
  // the next line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

std::string ToModelText(const QString& viewText) {
  QString text = viewText;
  // Pairs are folded to LF first so they do not turn into CR CR LF; a lone CR passes through
  // unchanged.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

QFont DialogFont() {
  const QStringList families = QFontDatabase::families();
  // This family is kept even when it is not installed; the SansSerif hint then steers Qt's
  // substitute.
  QString family = QStringLiteral("WenQuanYi Micro Hei");
  if (families.contains(QStringLiteral("Noto Sans CJK SC"))) family = QStringLiteral("Noto Sans CJK SC");
  QFont font(family, 9);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

ui::BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  ui::BaseUnits units;
  // letters/26 is twice the average letter width, so adding 1 and halving rounds it: 390 px gives
  // 15, then 8 for an average of 7.5. Neither unit is ever below 1.
  units.x = std::max(1, (letters / 26 + 1) / 2);
  units.y = std::max(1, metrics.height());
  return units;
}

}  // namespace trainradio::gui

namespace trainradio::gui {

bool HasGraphicalDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
  // An empty value counts the same as an unset one.
  auto set = [](const char* value) { return value != nullptr && value[0] != '\0'; };
  return set(display) || set(waylandDisplay) || set(qpaPlatform);
}

int ChartPointAt(const ChartSeries& series, double x, double y) {
  int best = -1;
  double distance = 0;
  for (std::size_t i = 0; i < series.points.size(); ++i) {
    const ChartPoint& p = series.points[i];
    const double away = std::abs(x - p.x);
    if (series.kind == ChartSeriesKind::kBars) {
      // A bar covers 0 to its value, downward when negative; the first bar holding the point wins,
      // and with no such bar the result stays -1.
      const bool under = p.y >= 0 ? (y >= 0 && y <= p.y) : (y <= 0 && y >= p.y);
      if (away <= p.width / 2 && under) return static_cast<int>(i);
      continue;
    }
    // Only the horizontal distance counts for lines and points, and the strict comparison keeps
    // the earlier point on a tie.
    if (best < 0 || away < distance) {
      best = static_cast<int>(i);
      distance = away;
    }
  }
  return best;
}

}  // namespace trainradio::gui
