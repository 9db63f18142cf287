// Charts: a chart control drawn with Qt Charts from its ChartModel. Pointing
// at a point shows its label; clicking it tells the window which point.

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

#include <functional>
#include <utility>

#include "gui/control_adapter.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

using ui::ControlKind;

// Most x-axis category labels shown; Axes thins the ticks by a stride to stay under it.
constexpr std::size_t kMaxTickLabels = 16;

// Only the low 24 bits count; QColor::fromRgb ignores alpha, so every series colour is opaque.
QColor Rgb(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb & 0xffffff)); }

// The chart's view; it keeps the model it shows, so that a sync with the same
// model leaves the chart alone.
class ChartView : public QChartView {
 public:
  // `choose` is told the series and point clicked; the view itself acts on nothing.
  ChartView(QWidget* parent, std::function<void(int series, int index)> choose)
      : QChartView(parent), choose_(std::move(choose)) {
    setRenderHint(QPainter::Antialiasing);
  }

  void Show(const ChartModel& model) {
    // `built_` keeps the first call from being skipped when the model equals a default-constructed
    // one.
    if (model == shown_ && built_) return;
    shown_ = model;
    built_ = true;
    // A new chart each time: axes taken out of a chart leave their drawing behind.
    QChart* old = chart();
    // setChart releases the old chart without deleting it, so it is deleted here, later in the
    // event loop.
    auto* c = new QChart;
    c->setMargins(QMargins(4, 4, 4, 4));
    c->legend()->setAlignment(Qt::AlignTop);
    setChart(c);
    if (old != nullptr) old->deleteLater();
    // A model with nothing to plot shows its empty text after the title, joined by a full-width
    // colon.
    c->setTitle(QtText(model.Empty() ? model.title + "：" + model.emptyText : model.title));
    // Axes come first: AddSeries and AddMarker attach to x_, y_ and y2_.
    Axes();
    for (std::size_t s = 0; s < model.series.size(); ++s) AddSeries(static_cast<int>(s));
    for (const ChartMarker& m : model.markers) AddMarker(m);
  }

 private:
  void Axes() {
    QChart* c = chart();
    QAbstractAxis* x = nullptr;
    // Without ticks the x axis is numeric; with them it is a category axis with labels at each
    // tick's value.
    if (shown_.xTicks.empty()) {
      auto* values = new QValueAxis;
      values->setTitleText(QtText(shown_.xTitle));
      x = values;
    } else {
      auto* categories = new QCategoryAxis;
      categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
      categories->setLabelsAngle(-30);
      // With 40 ticks the stride is 40/16+1 = 3, so ticks 0, 3, …, 39 are labelled: 14 labels.
      const std::size_t every = shown_.xTicks.size() / kMaxTickLabels + 1;
      for (std::size_t i = 0; i < shown_.xTicks.size(); i += every) {
        categories->append(QtText(shown_.xTicks[i].text), shown_.xTicks[i].at);
      }
      x = categories;
    }
    // applyNiceNumbers may widen this range to round bounds.
    x->setRange(shown_.xMin, shown_.xMax);
    if (auto* values = qobject_cast<QValueAxis*>(x)) {
      values->applyNiceNumbers();
      values->setLabelFormat(QStringLiteral("%g"));
    }
    c->addAxis(x, Qt::AlignBottom);
    x_ = x;
    auto* y = new QValueAxis;
    y->setRange(shown_.yMin, shown_.yMax);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%g"));
    y->setTitleText(QtText(shown_.yTitle));
    c->addAxis(y, Qt::AlignLeft);
    y_ = y;
    // Reset each build, so a model without y2Title never attaches to the last chart's axis.
    y2_ = nullptr;
    if (!shown_.y2Title.empty()) {
      auto* y2 = new QValueAxis;
      // The secondary axis always starts at 0 and gets no nice numbers, so its top stays at y2Max.
      y2->setRange(0, shown_.y2Max);
      y2->setLabelFormat(QStringLiteral("%g"));
      y2->setTitleText(QtText(shown_.y2Title));
      c->addAxis(y2, Qt::AlignRight);
      y2_ = y2;
    }
  }

  void Attach(QAbstractSeries* series, bool secondary) {
    chart()->addSeries(series);
    series->attachAxis(x_);
    // A series asking for the secondary axis takes the left one when the model has none.
    series->attachAxis(secondary && y2_ ? y2_ : y_);
  }

  void AddSeries(int index) {
    const ChartSeries& s = shown_.series[static_cast<std::size_t>(index)];
    QXYSeries* xy = nullptr;
    if (s.kind == ChartSeriesKind::kBars) {
      // Bars as one area whose upper edge goes up and down each bar.
      auto* upper = new QLineSeries;
      // Each bar adds four points, up its left edge, across its top, down its right edge: x 5,
      // width 2, y 3 gives (4,0), (4,3), (6,3), (6,0).
      for (const ChartPoint& p : s.points) {
        upper->append(p.x - p.width / 2, 0);
        upper->append(p.x - p.width / 2, p.y);
        upper->append(p.x + p.width / 2, p.y);
        upper->append(p.x + p.width / 2, 0);
      }
      auto* area = new QAreaSeries(upper);
      area->setName(QtText(s.name));
      area->setColor(Rgb(s.color));
      area->setBorderColor(Rgb(s.color).darker(130));
      Attach(area, s.secondaryAxis);
      // Hover and click reach the area too; PointAt finds the bar under the position.
      Connect(area, index);
      return;
    }
    if (s.kind == ChartSeriesKind::kPoints) {
      auto* scatter = new QScatterSeries;
      scatter->setMarkerSize(7);
      xy = scatter;
    } else {
      auto* line = new QLineSeries;
      // Dots are drawn only for 400 points or fewer; denser lines show none.
      line->setPointsVisible(s.points.size() <= 400);
      xy = line;
    }
    xy->setName(QtText(s.name));
    xy->setColor(Rgb(s.color));
    for (const ChartPoint& p : s.points) xy->append(p.x, p.y);
    Attach(xy, s.secondaryAxis);
    Connect(xy, index);
  }

  template <typename Series>
  void Connect(Series* series, int index) {
    // Hover shows the point's label at the cursor; leaving, or a spot with no point, hides it.
    QObject::connect(series, &Series::hovered, this, [this, index](const QPointF& at, bool entered) {
      const int point = PointAt(index, at);
      if (!entered || point < 0) {
        QToolTip::hideText();
        return;
      }
      QToolTip::showText(QCursor::pos(), QtText(shown_.series[static_cast<std::size_t>(index)]
                                                    .points[static_cast<std::size_t>(point)]
                                                    .label),
                         this);
    });
    QObject::connect(series, &Series::clicked, this, [this, index](const QPointF& at) {
      const int point = PointAt(index, at);
      // A click away from every point is ignored.
      if (point >= 0) choose_(index, point);
    });
  }

  // The series' own axes give the position; a bar is found under it.
  int PointAt(int index, const QPointF& at) const {
    return ChartPointAt(shown_.series[static_cast<std::size_t>(index)], at.x(), at.y());
  }

  void AddMarker(const ChartMarker& m) {
    auto* line = new QLineSeries;
    line->setName(QtText(m.name));
    QPen pen(Rgb(m.color));
    pen.setWidthF(1.5);
    if (m.dashed) pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    // A vertical marker spans the model's y range at x = value; a horizontal one spans its x range
    // at y = value.
    if (m.vertical) {
      line->append(m.value, shown_.yMin);
      line->append(m.value, shown_.yMax);
    } else {
      line->append(shown_.xMin, m.value);
      line->append(shown_.xMax, m.value);
    }
    // Markers always go on the primary y axis.
    Attach(line, false);
  }

  std::function<void(int, int)> choose_;
  // The model last built; Show compares with it and the hover and click handlers index into it.
  ChartModel shown_;
  bool built_ = false;
  // Axes of the current chart, which owns them; replaced at every build.
  QAbstractAxis* x_ = nullptr;
  QAbstractAxis* y_ = nullptr;
  QAbstractAxis* y2_ = nullptr;
};

class Chart : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    // A chosen point goes to the window through site.act with the control's id, series and point
    // index.
    view.widget = new ChartView(site.parent, [act = site.act, id = control.tpl.id](int series, int index) {
      act([id, series, index](ui::Window& w) { w.ChoosePoint(id, series, index); });
    });
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    // Every sync hands over the model; the view rebuilds only when it differs.
    static_cast<ChartView*>(view.widget.data())->Show(control.chart);
  }
};

}  // namespace

// One shared adapter serves every chart control.
AdapterTable ChartAdapters() { return {{ControlKind::kChart, SingleAdapter<Chart>()}}; }

}  // namespace trainradio::gui
