#pragma once
// The widgets of one window: its frame (a popup, with its menu bar) or its page
// (a child inside another window's client area), and one widget per control,
// kept in step with the window's controls through the controls' adapters.

#include <QMargins>
#include <QObject>
#include <QAction>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "gui/control_adapter.h"
#include "ui/geometry.h"
#include "ui/message.h"
#include "ui/window.h"

namespace trainradio::gui {

// What the views of all windows share.
struct ViewShared {
  ui::BaseUnits units;
  int syncing = 0;             // >0 while a view is being updated from its model
  QMargins frameMargins;       // around a popup's client area: the last one seen
  QObject* context = nullptr;  // connections live as long as it and the widget
  // Runs a user action on the window of a handle, then brings control `index`
  // of its view back in line (the window may have refused the action). Ignored
  // while a view is being updated and once the window is gone; true when the
  // window got the action.
  std::function<bool(ui::WindowHandle, const UserAction&, std::optional<std::size_t> index)> deliver;
};

// The part of the desktop windows may use.
ui::Size AvailableDesktopSize();

class WindowView {
 public:
  WindowView(ui::Window& window, ViewShared& shared) : window_(window), shared_(shared) {}
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  ui::Window& window() const { return window_; }
  // The window's own widget (frame of a popup, or the page); nullptr before
  // Build and once its parent's widgets are gone.
  QWidget* top() const { return top_.data(); }
  // The parent of the controls (below the menu bar of a popup).
  QWidget* client() const { return client_.data(); }

  // Builds the hidden frame or page; a child page needs the view of its parent.
  void Build(const WindowView* parent);
  // Creates the widgets of the controls the window gained since the last call.
  void AddNewControls();

  void SyncControl(std::size_t index);
  // The first control with `id`.
  void SyncControlWithId(int id);
  // The first control with `id` grew by its last `appendedBytes` bytes.
  void AppendToControlWithId(int id, std::size_t appendedBytes);
  void SyncAll();
  // Caption and visibility.
  void SyncWindow();

  // Geometry in pixels; a popup's rectangle includes its frame.
  ui::Rect WindowRect() const;
  ui::Size ClientSize() const;
  void Move(const ui::Rect& rect);
  void Focus();

  // The widget of the first control with `id`, or of the control at `index`; nullptr when none.
  QWidget* ControlWidget(int id) const;
  QWidget* ControlWidgetAt(std::size_t index) const;

  // Stops the widgets reaching the window.
  void Detach();
  // Detaches, hides and hands the widget over for deletion once control is
  // back in the event loop (a widget's own signal may be why the window goes).
  QWidget* Release();

 private:
  void BuildFrame(const WindowView* parent);
  void BuildMenu();
  void Centre();
  void CreateControl(std::size_t index);
  ControlSite SiteOf(std::size_t index);
  void ResizeClient(int width, int height);
  // Lays the menu bar, the client area and the controls out in the frame's size.
  void LayoutClient();
  int MenuHeight() const;
  QMargins FrameMargins() const;

  ui::Window& window_;
  ViewShared& shared_;
  QPointer<QWidget> top_;
  QPointer<QWidget> client_;
  QPointer<QWidget> menuBar_;
  std::map<int, QPointer<QAction>> checkableActions_;
  std::vector<ControlView> controls_;       // same order as Window::controls()
  std::map<int, std::size_t> indexOfId_;    // first control of each id
};

}  // namespace trainradio::gui
