// The status bar: a row of sunken text parts along the bottom of the client
// area, whatever rectangle the control was given.

#include <QLabel>

#include <algorithm>
#include <string>

#include "gui/control_adapter.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

int StatusBarHeight(const ui::BaseUnits& units) { return units.y + 8; }

class StatusBar : public ControlAdapter {
 public:
  void Create(const ui::Control&, const ControlSite& site, ControlView& view) const override {
    view.widget = new QWidget(site.parent);
  }
  void Place(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const override {
    Layout(control, units, view);
  }
  void ClientResized(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const override {
    Layout(control, units, view);
  }
  void Sync(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const override {
    Layout(control, units, view);
  }

 private:
  static void Layout(const ui::Control& control, const ui::BaseUnits& units, ControlView& view);
  static void MatchPartCount(QWidget* bar, std::size_t count, ControlView& view);
};

void StatusBar::Layout(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) {
  QWidget* bar = view.widget;
  QWidget* client = bar ? bar->parentWidget() : nullptr;
  if (!client) return;
  const int width = client->width();
  const int height = StatusBarHeight(units);
  bar->setGeometry(0, client->height() - height, width, height);
  bar->raise();
  std::vector<Span> spans = StatusPartSpans(control.statusEdges, width);
  if (spans.empty()) spans.push_back({0, width});  // without parts: one part, the whole bar
  MatchPartCount(bar, spans.size(), view);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    auto* label = static_cast<QLabel*>(view.parts[i].data());
    if (!label) continue;
    // Parts are separated by a small gap, like the platform's status window.
    const int right = i + 1 < spans.size() ? spans[i].right - 2 : spans[i].right;
    label->setGeometry(spans[i].left, 2, std::max(0, right - spans[i].left), height - 2);
    const std::string text = i < control.statusTexts.size() ? control.statusTexts[i] : std::string();
    label->setText(QtText(text));
    // A text longer than its part (a backup's file name) can still be read whole.
    label->setToolTip(QtText(text));
  }
}

void StatusBar::MatchPartCount(QWidget* bar, std::size_t count, ControlView& view) {
  while (view.parts.size() < count) {
    auto* label = new QLabel(bar);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(2, 0, 2, 0);
    label->show();
    view.parts.emplace_back(label);
  }
  while (view.parts.size() > count) {
    delete view.parts.back().data();
    view.parts.pop_back();
  }
}

}  // namespace

AdapterTable StatusBarAdapters() { return {{ui::ControlKind::kStatusBar, SingleAdapter<StatusBar>()}}; }

}  // namespace trainradio::gui
