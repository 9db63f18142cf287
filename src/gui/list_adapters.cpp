// List boxes and tab controls: widgets whose items the user selects.

#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabBar>

#include <algorithm>
#include <functional>

#include "gui/control_adapter.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

using ui::ControlKind;

// The tab strip knows the tab under the mouse, for the hot text colour.
class HotTabBar : public QTabBar {
 public:
  // Mouse tracking delivers move events with no button held, so the hot tab follows the pointer.
  explicit HotTabBar(QWidget* parent) : QTabBar(parent) { setMouseTracking(true); }
  int hot() const { return hot_; }  // -1: none
  std::function<void()> onHotChanged;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    Report(tabAt(event->position().toPoint()));
    QTabBar::mouseMoveEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    Report(-1);
    QTabBar::leaveEvent(event);
  }

 private:
  // Only real changes are reported, so the callback, which runs a window action and a sync, does
  // not fire on every move within one tab.
  void Report(int index) {
    if (index == hot_) return;
    hot_ = index;
    if (onHotChanged) onHotChanged();
  }
  int hot_ = -1;
};

// Tab strip over a framed body; the pages are separate windows on top of it.
class TabControl : public QWidget {
 public:
  explicit TabControl(QWidget* parent) : QWidget(parent), bar(new HotTabBar(this)), body(new QFrame(this)) {
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setUsesScrollButtons(true);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // Lowered beneath its sibling so the bar draws over the body's top edge where the two overlap.
    body->lower();
  }
  HotTabBar* bar;
  QFrame* body;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The body starts one pixel above the bar's bottom so their edges overlap; e.g. height 100 and
    // a bar hint of 24 give the bar 0..24 and the body y 23 with height 77. A control shorter than
    // the hint gives the bar all of it and the body one pixel.
    const int barHeight = std::min(height(), bar->sizeHint().height());
    bar->setGeometry(0, 0, width(), barHeight);
    body->setGeometry(0, barHeight - 1, width(), std::max(0, height() - barHeight + 1));
  }
};

class ListBox : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    auto* list = new QListWidget(site.parent);
    SetScrollBars(list, control.tpl.style);
    list->setTextElideMode(Qt::ElideNone);
    list->setUniformItemSizes(true);
    const int id = control.tpl.id;
    QObject::connect(list, &QListWidget::currentRowChanged, site.context, [act = site.act, id](int row) {
      // -1 comes when the list is cleared or loses its current row; that is not a selection to
      // report.
      if (row < 0) return;
      act([id, row](ui::Window& w) { w.SelectItem(id, row); });
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, site.context,
                     [act = site.act, id, list](QListWidgetItem* item) {
                       // The row is looked up at click time, since the items may have been rebuilt
                       // since creation.
                       const int row = list->row(item);
                       act([id, row](ui::Window& w) { w.DoubleClickItem(id, row); });
                     });
    view.widget = list;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    auto* list = static_cast<QListWidget*>(view.widget.data());
    const QStringList items = ItemsOf(control);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    // Items are rebuilt only when their texts differ, so a sync with the same items keeps the
    // widget's rows and scroll position.
    if (shown != items) {
      list->clear();
      list->addItems(items);
    }
    // With a positive extent each row gets that width, which sets the horizontal scroll range; an
    // invalid size lets Qt measure the text.
    const int rowHeight = list->fontMetrics().height() + 2;
    const int extent = control.horizontalExtent;
    for (int i = 0; i < list->count(); ++i) {
      // The scroll width is the program's, not measured from the texts.
      list->item(i)->setSizeHint(extent > 0 ? QSize(extent, rowHeight) : QSize());
    }
    // Signals are blocked during a sync, so this change does not come back to the window as a user
    // selection.
    if (list->currentRow() != control.curSel) list->setCurrentRow(control.curSel);
  }
};

class Tab : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    auto* tabs = new TabControl(site.parent);
    QObject::connect(tabs->bar, &QTabBar::currentChanged, site.context,
                     [act = site.act, id = control.tpl.id](int item) {
                       if (item < 0) return;
                       act([id, item](ui::Window& w) { w.SelectItem(id, item); });
                     });
    // Nothing to tell the window: the sync afterwards recolours the tabs.
    tabs->bar->onHotChanged = [act = site.act] { act([](ui::Window&) {}); };
    view.inner = tabs->bar;
    view.widget = tabs;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    // A null pointer, when the bar is gone or is not a HotTabBar, leaves the control unsynced.
    auto* bar = dynamic_cast<HotTabBar*>(view.inner.data());
    if (!bar) return;
    QStringList shown;
    for (int i = 0; i < bar->count(); ++i) shown << bar->tabText(i);
    const QStringList items = ItemsOf(control);
    if (shown != items) {
      while (bar->count() > 0) bar->removeTab(0);
      for (const QString& item : items) bar->addTab(item);
    }
    // A negative or out-of-range selection leaves the bar's current tab as it is.
    if (control.curSel >= 0 && control.curSel < bar->count() && bar->currentIndex() != control.curSel) {
      bar->setCurrentIndex(control.curSel);
    }
    for (int i = 0; i < bar->count(); ++i) {
      // Every tab's colour depends on the hot index, which is why a hot change runs an empty
      // action: its sync reaches this loop.
      bar->setTabTextColor(i, TabTextColour(control, i, bar->hot(), bar->palette()));
    }
  }
};

}  // namespace

// Each kind maps to one shared stateless instance.
AdapterTable ListAdapters() {
  return {{ControlKind::kListBox, SingleAdapter<ListBox>()}, {ControlKind::kTab, SingleAdapter<Tab>()}};
}

}  // namespace trainradio::gui
