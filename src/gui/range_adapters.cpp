// Spins and trackbars: widgets that move a position.

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <functional>

#include "gui/control_adapter.h"

namespace trainradio::gui {

namespace {

using ui::ControlKind;
namespace style = ui::style;

// Two arrow buttons of an up-down control.
class SpinArrows : public QWidget {
 public:
  // Auto-repeat turns a held button into repeated clicks; the arrows never take focus, so typing
  // stays in the buddy edit.
  explicit SpinArrows(QWidget* parent) : QWidget(parent), up(new QToolButton(this)), down(new QToolButton(this)) {
    for (QToolButton* b : {up, down}) {
      b->setAutoRepeat(true);
      b->setFocusPolicy(Qt::NoFocus);
    }
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
  }
  QToolButton* up;
  QToolButton* down;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // With a height of 21 pixels the up arrow gets 10 and the down arrow 11.
    const int half = height() / 2;
    up->setGeometry(0, 0, width(), half);
    down->setGeometry(0, half, width(), height() - half);
  }
};

// The arrow keys in a spin's buddy edit press the spin's arrows.
class ArrowKeyFilter : public QObject {
 public:
  ArrowKeyFilter(QObject* parent, std::function<void(int delta)> onArrow)
      : QObject(parent), onArrow_(std::move(onArrow)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        onArrow_(key == Qt::Key_Up ? 1 : -1);
        // Returning true swallows Up and Down so the edit does not handle them too; every other
        // event passes on.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(int)> onArrow_;
};

// The delta is +1 for up and -1 for down; the window moves the position and writes it into the
// buddy.
UserAction PressSpin(int id, int delta) {
  return [id, delta](ui::Window& w) { w.PressSpin(id, delta); };
}

// The window moves the position and writes it into the buddy edit.
class Spin : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    auto* arrows = new SpinArrows(site.parent);
    const int id = control.tpl.id;
    QObject::connect(arrows->up, &QToolButton::clicked, site.context,
                     [act = site.act, id] { act(PressSpin(id, 1)); });
    QObject::connect(arrows->down, &QToolButton::clicked, site.context,
                     [act = site.act, id] { act(PressSpin(id, -1)); });
    // Both arrows are the control's parts; the container is its widget.
    view.parts = {arrows->up, arrows->down};
    view.widget = arrows;
  }
  // Spins reach into their buddies once both exist, whichever came first.
  void Link(const ui::Control& control, const ControlSite& site, ControlView&) const override {
    // A buddy id of 0 means no buddy, and only a line-edit buddy gets the filter; the filter is
    // parented to the buddy, so it is deleted with it.
    if (control.tpl.buddy == 0) return;
    QWidget* buddy = site.widgetOf(control.tpl.buddy);
    if (!qobject_cast<QLineEdit*>(buddy)) return;
    buddy->installEventFilter(new ArrowKeyFilter(
        buddy, [act = site.act, id = control.tpl.id](int delta) { act(PressSpin(id, delta)); }));
  }
  // A spin has no display of its own to update, because the window writes the position into the
  // buddy.
  void Sync(const ui::Control&, const ui::BaseUnits&, ControlView&) const override {}
};

class TrackBar : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    const std::uint32_t st = control.tpl.style;
    auto* slider = new QSlider(Qt::Horizontal, site.parent);
    slider->setTickPosition((st & style::kNoTicks) ? QSlider::NoTicks : QSlider::TicksBelow);
    QObject::connect(slider, &QSlider::valueChanged, site.context, [act = site.act, id = control.tpl.id](int value) {
      act([id, value](ui::Window& w) { w.Slide(id, value); });
    });
    if (st & style::kToolTips) {
      // Only with the tool-tip style does dragging show the value under the cursor.
      QObject::connect(slider, &QSlider::sliderMoved, slider, [slider](int value) {
        QToolTip::showText(QCursor::pos(), QString::number(value), slider);
      });
    }
    view.widget = slider;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    auto* slider = static_cast<QSlider*>(view.widget.data());
    // The limits are put in order, so rangeMin 10 with rangeMax 0 gives a range of 0 to 10.
    slider->setRange(std::min(control.rangeMin, control.rangeMax), std::max(control.rangeMin, control.rangeMax));
    slider->setValue(control.pos);
  }
};

}  // namespace

AdapterTable RangeAdapters() {
  // The table maps each kind to one shared adapter instance.
  return {{ControlKind::kSpin, SingleAdapter<Spin>()}, {ControlKind::kTrackBar, SingleAdapter<TrackBar>()}};
}

}  // namespace trainradio::gui
