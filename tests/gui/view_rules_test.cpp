/*
 * Tests the host's pure view rules, each a function that turns model values into Qt values without
 * any window. They cover colour references as QColor, the colour of a tab's text, pipe-separated
 * file filters as Qt name filters, a default file extension, and status bar part spans. They also
 * cover CR LF versus LF line ends, the dialog font and its base units, whether a display is
 * available, and chart hit testing. Several tests run a table of cases under SCOPED_TRACE, so a
 * failure names its case.
 */
#include "gui/view_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetrics>

namespace trainradio::gui {
namespace {

TEST(ColorFromRefTest, ReadsBlueGreenRedFromLowToHighBytes) {
  EXPECT_EQ(ColorFromRef(0x00FF0000), QColor(0, 0, 255));
  EXPECT_EQ(ColorFromRef(0x000000FF), QColor(255, 0, 0));
  // Low byte red, next green, next blue: 0x00123456 gives red 0x56, green 0x34 and blue 0x12.
  EXPECT_EQ(ColorFromRef(0x00123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(ColorFromRef(0xFF00FF00), QColor(0, 255, 0));  // top byte ignored
}

TEST(TabTextColourTest, ChoosesByStateAndFallsBackToThePalette) {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(1, 1, 1));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
  ui::Control plain;
  plain.tpl.kind = ui::ControlKind::kTab;
  plain.items = {"a", "b", "c"};
  plain.itemEnabled = {true, false, true};
  plain.curSel = 0;
  ui::Control coloured = plain;
  // Selected 0x000000FF is red, disabled 0x0000FF00 green, normal 0x00FF0000 blue and hot
  // 0x00FFFF00 green plus blue, which is how the expected colours below are found.
  coloured.tabColors = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFF00};  // selected, disabled, normal, hot

  struct Case {
    const char* name;
    const ui::Control* tab;
    int index;
    int hot;
    QColor expected;
  };
  // Without colours, a disabled tab takes the palette's disabled ButtonText and every other tab
  // the active one; with colours, both selected and disabled win over hot.
  const Case cases[] = {
      {"selected, no colours", &plain, 0, -1, QColor(1, 1, 1)},
      {"normal, no colours", &plain, 2, -1, QColor(1, 1, 1)},
      {"disabled, no colours", &plain, 1, -1, QColor(128, 128, 128)},
      {"hot without a hot colour", &plain, 2, 2, QColor(1, 1, 1)},
      {"selected colour", &coloured, 0, -1, QColor(255, 0, 0)},
      {"selected beats hot", &coloured, 0, 0, QColor(255, 0, 0)},
      {"normal colour", &coloured, 2, -1, QColor(0, 0, 255)},
      {"hot colour", &coloured, 2, 2, QColor(0, 255, 255)},
      {"disabled beats hot", &coloured, 1, 1, QColor(0, 255, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TabTextColour(*c.tab, c.index, c.hot, palette), c.expected);
  }
}

TEST(QtNameFiltersTest, ConvertsPipeSeparatedFilters) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  // Each description is followed by its patterns, and the list ends with ||; several patterns
  // joined by ; become one space-separated list in parentheses, and a filter with no bar yields
  // nothing.
  const Case cases[] = {
      {"配置文件(*.ini)|*.ini||", {QStringLiteral("配置文件(*.ini)")}},
      {"配置文件(*.ini)|*.ini|所有文件(*.*)|*.*||", {QStringLiteral("配置文件(*.ini)"), QStringLiteral("所有文件(*.*)")}},
      {"Text|*.txt;*.log||", {QStringLiteral("Text (*.txt *.log)")}},
      // The patterns after the bar are the real ones, not the description's.
      {"参数(*.dat)|*.ini||", {QStringLiteral("参数(*.ini)")}},
      {"", {}},
      {"||", {}},
      {"配置文件(*.ini)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtNameFilters(c.filter), c.expected);
  }
}

TEST(WithDefaultExtensionTest, AppendsOnlyWhenTheNameHasNoDot) {
  struct Case {
    std::string path;
    std::string extension;
    std::string expected;
  };
  // Only a dot in the last path part counts, so the dot in u.d does not stop the extension; a
  // trailing slash, an empty path or an empty extension leaves the path unchanged.
  const Case cases[] = {
      {"/home/u/Train", "ini", "/home/u/Train.ini"},
      {"/home/u/Train.ini", "ini", "/home/u/Train.ini"},
      {"/home/u/Train.txt", "ini", "/home/u/Train.txt"},
      {"/home/u.d/Train", "ini", "/home/u.d/Train.ini"},
      {"Train", "ini", "Train.ini"},
      {"/home/u/Train", "", "/home/u/Train"},
      {"/home/u/", "ini", "/home/u/"},
      {"", "ini", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.expected);
  }
}

TEST(StatusPartSpansTest, PartsEndAtTheirEdgesAndMinusOneAtTheWindowEdge) {
  using Spans = std::vector<Span>;
  // The -1 edge stands for the window's width, 771 here, so the last part spans 530 to 771.
  EXPECT_EQ(StatusPartSpans({140, 530, -1}, 771), (Spans{{0, 140}, {140, 530}, {530, 771}}));
  // A narrow window cuts the parts at its edge.
  EXPECT_EQ(StatusPartSpans({140, 530, -1}, 300), (Spans{{0, 140}, {140, 300}, {300, 300}}));
  // Edges out of order give empty parts instead of negative widths.
  EXPECT_EQ(StatusPartSpans({200, 100, -1}, 400), (Spans{{0, 200}, {200, 200}, {200, 400}}));
  EXPECT_EQ(StatusPartSpans({}, 400), Spans{});
}

TEST(MultiLineTextTest, CrLfInTheModelAndLfInTheView) {
  EXPECT_EQ(ToViewText("一\r\n二\r\n"), QStringLiteral("一\n二\n"));
  // A lone CR also becomes LF in the view, while ToModelText leaves an existing CR LF as it is
  // instead of doubling the CR.
  EXPECT_EQ(ToViewText("a\rb"), QStringLiteral("a\nb"));
  EXPECT_EQ(ToModelText(QStringLiteral("一\n二")), "一\r\n二");
  EXPECT_EQ(ToModelText(QStringLiteral("a\r\nb")), "a\r\nb");
  EXPECT_EQ(ToModelText(ToViewText("读取成功!\r\n数据校验不正确!\r\n")), "读取成功!\r\n数据校验不正确!\r\n");
}

TEST(DialogFontTest, IsACjkFontOfNinePointsWithBaseUnitsByTheLetterRule) {
  const QFont font = DialogFont();
  EXPECT_EQ(font.pointSize(), 9);
  const QFontMetrics metrics(font);
  EXPECT_TRUE(metrics.inFont(QChar(0x4E2D)));  // 中
  const ui::BaseUnits units = BaseUnitsOf(font);
  // Divided by the 52 letters, the allowed difference of 26 below means units.x lies within half a
  // pixel of the measured average width.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average letter width, rounded to the nearest pixel.
  EXPECT_LE(std::abs(units.x * 52 - letters), 26);
  EXPECT_EQ(units.y, metrics.height());
}

TEST(HasGraphicalDisplayTest, NeedsADisplayOrAnExplicitPlatform) {
  // Null and empty strings both count as missing; any one of the three arguments being set is
  // enough.
  EXPECT_FALSE(HasGraphicalDisplay(nullptr, nullptr, nullptr));
  EXPECT_FALSE(HasGraphicalDisplay("", "", ""));
  EXPECT_TRUE(HasGraphicalDisplay(":0", nullptr, nullptr));
  EXPECT_TRUE(HasGraphicalDisplay(nullptr, "wayland-0", nullptr));
  EXPECT_TRUE(HasGraphicalDisplay(nullptr, nullptr, "offscreen"));
}

}  // namespace
}  // namespace trainradio::gui

namespace trainradio::gui {
namespace {

TEST(ChartPointAtTest, ABarHoldsWhatLiesOverItAndALinePointIsTheNearestInX) {
  ChartSeries bars{"bars", ChartSeriesKind::kBars, 0, false, {{0, 4, 1, "", ""}, {1, 2, 1, "", ""}, {2, -3, 1, "", ""}}};
  ChartSeries line{"line", ChartSeriesKind::kLine, 0, false, {{1, 5, 0, "", ""}, {2, 7, 0, "", ""}, {4, 1, 0, "", ""}}};
  struct Case {
    const char* name;
    const ChartSeries* series;
    double x, y;
    int want;
  };
  // Bars hold the points between zero and their value, so a y of -1 lies inside the bar of -3 and
  // a y of 2.5 lies above the bar of 2; for the line, x 2.9 is 0.9 from x 2 and 1.1 from x 4, so
  // point 1 wins.
  for (const Case& c : std::vector<Case>{{"inside the first bar", &bars, 0.2, 3.9, 0},
                                         {"at a bar's edge", &bars, 0.5, 1, 0},
                                         {"above a bar", &bars, 1.1, 2.5, -1},
                                         {"inside a bar below zero", &bars, 2.3, -1, 2},
                                         {"between no bars", &bars, 3.2, 1, -1},
                                         {"nearest line point", &line, 2.9, 0, 1},
                                         {"past the last", &line, 9, 0, 2},
                                         {"before the first", &line, -3, 0, 0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChartPointAt(*c.series, c.x, c.y), c.want);
  }
  // An empty series has no point to find.
  EXPECT_EQ(ChartPointAt(ChartSeries{}, 1, 1), -1);
}

}  // namespace
}  // namespace trainradio::gui
