/*
 * Turns a control's template rectangle into widget geometry, looks up the adapter for each control
 * kind, and copies the state common to every control onto its widget before the adapter's own
 * Sync. Sizes come from dialog base units; when the view has a design client size, the rectangle
 * is anchored to the parent's current size. Signals stay blocked during a sync, so values set
 * there never come back as user input.
 */
#include "gui/control_adapter.h"

#include <QApplication>
#include <QSignalBlocker>

#include <algorithm>
#include <map>

#include "gui/view_rules.h"

namespace trainradio::gui {

QRect ControlAdapter::PixelRect(const ui::Rect& rect, const ui::BaseUnits& units) {
  const int x = units.ToPixelsX(rect.x);
  const int y = units.ToPixelsY(rect.y);
  // Width and height come from the converted right and bottom edges, so a widget ends where its
  // converted edge falls despite rounding.
  return QRect(x, y, units.ToPixelsX(rect.right()) - x, units.ToPixelsY(rect.bottom()) - y);
}

QRect ControlAdapter::PlacedRect(const ui::Control& control, const ui::BaseUnits& units, const ControlView& view) {
  const QRect r = PixelRect(control.tpl.rect, units);
  const QWidget* client = view.widget ? view.widget->parentWidget() : nullptr;
  // No design client size, or no parent: the plain rectangle, unanchored.
  if (view.designClient.width <= 0 || client == nullptr) return r;
  const ui::Rect placed = ui::AnchoredRect({r.x(), r.y(), r.width(), r.height()}, control.tpl.style,
                                           view.designClient, {client->width(), client->height()});
  return QRect(placed.x, placed.y, placed.width, placed.height);
}

void ControlAdapter::ClientResized(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const {
  // Only anchored controls move when the client is resized.
  if (view.designClient.width > 0) Place(control, units, view);
}

void ControlAdapter::Place(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const {
  if (!view.widget) return;
  const QRect r = PlacedRect(control, units, view);
  // Anchoring may shrink a rectangle below zero; sizes are clamped to 0.
  view.widget->setGeometry(r.x(), r.y(), std::max(r.width(), 0), std::max(r.height(), 0));
}

const ControlAdapter* AdapterFor(ui::ControlKind kind) {
  // Built once on first use; emplace keeps an existing key, so the first family to name a kind
  // wins.
  static const std::map<ui::ControlKind, const ControlAdapter*> adapters = [] {
    std::map<ui::ControlKind, const ControlAdapter*> all;
    for (auto* family : {ButtonAdapters, TextAdapters, ListAdapters, RangeAdapters, StatusBarAdapters, ChartAdapters}) {
      for (const auto& [served, adapter] : family()) all.emplace(served, adapter);
    }
    return all;
  }();
  auto it = adapters.find(kind);
  // A kind no family serves gives nullptr; callers must handle it.
  return it == adapters.end() ? nullptr : it->second;
}

namespace {

// A control disabled with the focus gets it back once enabled, unless the
// user put the focus elsewhere meanwhile: the keyboard stays where it was
// across a read or a write.
void FollowFocus(const ui::Control& control, ControlView& view, bool lostFocus) {
  // At the moment of disabling, remember where the focus went.
  if (lostFocus) {
    view.hadFocus = true;
    view.focusMovedTo = QApplication::focusWidget();
    return;
  }
  if (!control.enabled || !view.hadFocus) return;
  view.hadFocus = false;
  // Focus comes back only if it is still where it went when disabled, meaning the user did not
  // move it.
  if (QApplication::focusWidget() == view.focusMovedTo.data() && view.widget->isVisible()) view.widget->setFocus();
  view.focusMovedTo.clear();
}

}  // namespace

void SyncControlView(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) {
  QWidget* widget = view.widget;
  if (!widget || !view.adapter) return;
  // The widget and its inner part are silenced while values are set, so Sync is not taken for a
  // user edit.
  const QSignalBlocker blockWidget(widget);
  const QSignalBlocker blockInner(view.inner.data());
  widget->setVisible(control.visible);
  // Focus is read before setEnabled(false), which moves it away.
  const bool disabling = widget->isEnabled() && !control.enabled;
  const bool focused = disabling && widget->hasFocus();
  widget->setEnabled(control.enabled);
  FollowFocus(control, view, focused);
  widget->setToolTip(QtText(control.toolTip));
  // Starts from the application palette each time, so a text colour the control dropped is dropped
  // on screen too.
  QPalette palette = QApplication::palette(widget);
  if (control.textColor) {
    const QColor colour = ColorFromRef(*control.textColor);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
      palette.setColor(QPalette::Active, role, colour);
      palette.setColor(QPalette::Inactive, role, colour);
    }
  }
  view.adapter->AdjustPalette(control, palette);
  // Set only when changed, avoiding a needless repaint.
  if (widget->palette() != palette) widget->setPalette(palette);
  view.adapter->Sync(control, units, view);
}

void SetScrollBars(QAbstractScrollArea* area, std::uint32_t style) {
  // Scroll bars show only where the style asks, and then only as needed.
  area->setHorizontalScrollBarPolicy((style & ui::style::kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy((style & ui::style::kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QStringList ItemsOf(const ui::Control& control) {
  QStringList items;
  for (const auto& item : control.items) items << QtText(item);
  return items;
}

}  // namespace trainradio::gui
