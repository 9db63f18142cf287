// The chart control in Qt Charts: its series and markers drawn from the model,
// the label of the point under the mouse, and a click told to the window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>

#include <utility>
#include <vector>

#include "gui/qt_host.h"
#include "gui_test_support.h"
#include "ui/window.h"

namespace trainradio::gui {
namespace {

// The only control's id, used again to find its widget after creation.
constexpr int kChartId = 7001;

ChartModel RunChart() {
  ChartModel m;
  m.title = "步骤2 SupplyLevel [700..] 运行图";
  m.xMin = 0.5;
  m.xMax = 3.5;
  m.yMin = 690;
  m.yMax = 760;
  ChartSeries bars{"个数", ChartSeriesKind::kBars, 0x5b8ac6, false, {{1, 700, 0.8, "第一根", ""}}};
  ChartSeries line{"测量值", ChartSeriesKind::kLine, 0x1f5fa8, false,
                   {{1, 742, 0, "2510001  742", "2510001"}, {2, 701, 0, "2510002  701", "2510002"},
                    {3, 750, 0, "2510003  750", "2510003"}}};
  m.series = {std::move(bars), std::move(line)};
  // One lower-limit marker at 700, expected to be drawn as a dashed horizontal series.
  m.markers = {{"下限 700", 700, false, 0xb00000, true}};
  return m;
}

class ChartAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::DialogTemplate t = testing::SmallDialog(9410);
    t.controls = {{kChartId, ui::ControlKind::kChart, "", {4, 4, 200, 120}}};
    window = std::make_unique<ui::Window>(host, t);
    // Records each chosen point as (delta, pos); the second test reads these as series index and
    // point index.
    window->OnNotify(kChartId, ui::Notify::kPointChosen,
                     [this](ui::NotifyArgs& args) { chosen.emplace_back(args.delta, args.pos); });
    window->Create(nullptr);
    window->Show(true);
    window->SetChart(kChartId, RunChart());
    view = qobject_cast<QChartView*>(host.ControlWidget(*window, kChartId));
    ASSERT_NE(view, nullptr);
  }

  template <typename Series>
  Series* SeriesNamed(const QString& name) const {
    for (QAbstractSeries* s : view->chart()->series()) {
      if (s->name() == name) return qobject_cast<Series*>(s);
    }
    return nullptr;
  }

  QtHost host;
  std::unique_ptr<ui::Window> window;
  QChartView* view = nullptr;
  std::vector<std::pair<int, int>> chosen;
};

TEST_F(ChartAdapterTest, SeriesMarkersAndRangesComeFromTheModel) {
  QChart* chart = view->chart();
  EXPECT_EQ(chart->title(), QStringLiteral("步骤2 SupplyLevel [700..] 运行图"));
  // Three series: the bars, the line, and the marker turned into a line series.
  ASSERT_EQ(chart->series().size(), 3);
  auto* line = SeriesNamed<QLineSeries>(QStringLiteral("测量值"));
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->count(), 3);
  EXPECT_EQ(line->at(1), QPointF(2, 701));
  auto* limit = SeriesNamed<QLineSeries>(QStringLiteral("下限 700"));
  ASSERT_NE(limit, nullptr);
  // The marker line spans the model's xMin to xMax.
  EXPECT_EQ(limit->at(0), QPointF(0.5, 700));
  EXPECT_EQ(limit->at(1), QPointF(3.5, 700));
  EXPECT_EQ(limit->pen().style(), Qt::DashLine);
  ASSERT_NE(SeriesNamed<QAreaSeries>(QStringLiteral("个数")), nullptr);
  const auto axes = chart->axes(Qt::Vertical);
  ASSERT_EQ(axes.size(), 1);
  // Round numbers around the model's range.
  EXPECT_LE(static_cast<QValueAxis*>(axes[0])->min(), 690);
  EXPECT_GE(static_cast<QValueAxis*>(axes[0])->max(), 760);
  // The axis may round outward, but the span stays under 100.
  EXPECT_LT(static_cast<QValueAxis*>(axes[0])->max() - static_cast<QValueAxis*>(axes[0])->min(), 100);

  // Nothing there: the title says so and nothing is drawn.
  ChartModel empty = RunChart();
  empty.series.clear();
  empty.markers.clear();
  empty.emptyText = "没有测量值";
  window->SetChart(kChartId, empty);
  chart = view->chart();
  EXPECT_EQ(chart->series().size(), 0);
  EXPECT_TRUE(chart->title().endsWith(QStringLiteral("没有测量值")));
}

TEST_F(ChartAdapterTest, PointingAtAPointNamesTheRadioAndAClickChoosesIt) {
  auto* line = SeriesNamed<QLineSeries>(QStringLiteral("测量值"));
  ASSERT_NE(line, nullptr);
  // Hovering at x=2.1 is nearest the point at x=2, so the tooltip shows that point's label.
  Q_EMIT line->hovered(QPointF(2.1, 705), true);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("2510002  701"));
  Q_EMIT line->hovered(QPointF(2.1, 705), false);
  // A click at x=2.8 is nearest the point at x=3, which is point 2 of series 1, giving (1,2).
  Q_EMIT line->clicked(QPointF(2.8, 748));
  auto* bars = SeriesNamed<QAreaSeries>(QStringLiteral("个数"));
  ASSERT_NE(bars, nullptr);
  // x=1.2 falls inside the bar's 0.6..1.4, giving series 0, bar 0, that is (0,0).
  Q_EMIT bars->clicked(QPointF(1.2, 695));
  Q_EMIT bars->clicked(QPointF(2.5, 695));  // beside every bar: nothing
  EXPECT_THAT(chosen, ::testing::ElementsAre(std::pair{1, 2}, std::pair{0, 0}));
}

}  // namespace
}  // namespace trainradio::gui
