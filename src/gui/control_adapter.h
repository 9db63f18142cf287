#pragma once
// One adapter per kind of control: it builds the control's widget, connects the
// widget's signals to the window's user actions, places it and brings it in
// line with the control. Adapters come in families (one file each) that list
// the kinds they serve; a new kind of control is one adapter in its family's
// file and one entry in the family's table.

#include <QAbstractScrollArea>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/control.h"
#include "ui/geometry.h"
#include "ui/window.h"

namespace trainradio::gui {

class ControlAdapter;

// The widgets of one control.
struct ControlView {
  const ControlAdapter* adapter = nullptr;
  QPointer<QWidget> widget;
  QPointer<QWidget> inner;               // tab bar inside a tab control, editor of a combo
  std::vector<QPointer<QWidget>> parts;  // status bar labels, spin arrows
  // Client size the template was made for, when the window is resizable (the
  // control then moves and grows after its style); empty otherwise.
  ui::Size designClient;
  // Set when the control was disabled while it had the focus: where Qt moved
  // the focus then. The focus comes back when the control is enabled again
  // and it is still there (a button locked while its chain runs).
  QPointer<QWidget> focusMovedTo;
  bool hadFocus = false;
};

// Something the user did, told to the window (Click, Type, SelectItem, ...).
using UserAction = std::function<void(ui::Window&)>;

// Where a control's widget lives and how its signals reach the window.
struct ControlSite {
  QWidget* parent = nullptr;   // the window's client area
  QObject* context = nullptr;  // connections live as long as it and the widget
  // Runs a user action on the window, then brings this control back in line
  // (the window may have refused the action). Ignored while a view follows
  // its model and once the window is gone.
  std::function<void(const UserAction&)> act;
  // The widget of the window's first control with an id; nullptr when none.
  std::function<QWidget*(int id)> widgetOf;
};

class ControlAdapter {
 public:
  virtual ~ControlAdapter() = default;

  // Builds the control's widget under site.parent and connects its signals.
  virtual void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const = 0;
  // Connections to other controls, once every control created with this one exists.
  virtual void Link(const ui::Control&, const ControlSite&, ControlView&) const {}
  // Puts the widget where the control's rectangle (dialog units) says.
  virtual void Place(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const;
  // The client area changed size: a control of a resizable window is placed
  // again.
  virtual void ClientResized(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const;
  // Changes the control's colours before they are applied.
  virtual void AdjustPalette(const ui::Control&, QPalette&) const {}
  // Brings what is special to the kind in line with the control; the widget's
  // signals are blocked meanwhile.
  virtual void Sync(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const = 0;
  // The control's text grew by its last `appendedBytes` bytes and nothing else
  // changed: adds just those and returns true, or false when the control must
  // be synced whole.
  virtual bool Append(const ui::Control&, std::size_t /*appendedBytes*/, ControlView&) const { return false; }

 protected:
  // A rectangle in dialog units as pixels of the client area.
  static QRect PixelRect(const ui::Rect& rect, const ui::BaseUnits& units);
  // The control's rectangle in pixels of its client area as it is now: moved
  // and grown with a resizable window.
  static QRect PlacedRect(const ui::Control& control, const ui::BaseUnits& units, const ControlView& view);
};

// The adapter of a control's kind, or nullptr for a kind no family knows.
const ControlAdapter* AdapterFor(ui::ControlKind kind);

// Brings a control's widget in line with the control: visibility, enabled
// state, tooltip and text colour, then what is special to its kind. Signals of
// the widget are blocked meanwhile.
void SyncControlView(const ui::Control& control, const ui::BaseUnits& units, ControlView& view);

// The items of a list, combo or tab control.
QStringList ItemsOf(const ui::Control& control);

// Scroll bars of a list or multi-line edit as its style asks, else none.
void SetScrollBars(QAbstractScrollArea* area, std::uint32_t style);

// The one instance of a stateless adapter.
template <typename Adapter>
const ControlAdapter* SingleAdapter() {
  static const Adapter adapter;
  return &adapter;
}

// The families of adapters, each defined with its widgets in a file of its
// own, and the kinds each adapter serves.
using AdapterTable = std::vector<std::pair<ui::ControlKind, const ControlAdapter*>>;
AdapterTable ButtonAdapters();  // buttons, labels, group boxes, the icon
AdapterTable TextAdapters();    // edits, combo boxes
AdapterTable ListAdapters();    // list boxes, tab controls
AdapterTable RangeAdapters();   // spins, trackbars
AdapterTable StatusBarAdapters();
AdapterTable ChartAdapters();

}  // namespace trainradio::gui
