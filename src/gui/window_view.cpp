/*
 * Builds and keeps up the Qt widgets of one ui::Window. Build makes a hidden top widget, either a
 * frame (with an optional menu bar over a client widget) or a page inside the parent view's client
 * area, and AddNewControls then gives each control a ControlView filled by its adapter. User input
 * (Enter, Escape, title-bar close, menu choices, control actions) never changes the window
 * directly: it goes through the shared deliver callback with the window's handle. The Sync methods
 * push model state back into the widgets while the shared syncing counter is raised, and the
 * geometry methods convert between a frame-inclusive rectangle and a client size using the
 * menu-bar height and frame margins. Release clears the callbacks and leaves deletion to the event
 * loop.
 */
#include "gui/window_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

#include "gui/application_icon.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

// The widget of a window: a popup's frame or a child page. Enter, Escape and
// the title-bar close go to the window; the innermost window sees them first,
// as keys reach the dialog nearest to the focus.
class WindowWidget : public QWidget {
 public:
  WindowWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
  // Enter or Escape; true when the window took the key.
  std::function<bool(int key)> onKey;
  // Only a frame sets this; with it unset the close still goes ignored, so the title-bar close
  // does nothing.
  std::function<void()> onClose;
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const bool dialogKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    // The Enter of the number pad comes with the keypad modifier.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (dialogKey && plain && onKey && onKey(key)) {
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // The window decides whether it closes.
    event->ignore();
    if (onClose) onClose();
  }
};

// Raises the shared syncing counter for its scope; nested guards stack, and the count drops again
// even when the update throws.
struct SyncGuard {
  explicit SyncGuard(int& depth) : depth_(depth) { ++depth_; }
  ~SyncGuard() { --depth_; }
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;
  int& depth_;
};

}  // namespace

ui::Size AvailableDesktopSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // 1024 by 768 stands in when Qt reports no primary screen.
  if (!screen) return {1024, 768};
  const QRect r = screen->availableGeometry();
  return {r.width(), r.height()};
}

void WindowView::Build(const WindowView* parent) {
  const auto& tpl = window_.dialogTemplate();
  const ui::WindowHandle handle = window_.handle();
  WindowWidget* widget = nullptr;
  // A child template whose parent has no client area still gets a frame of its own.
  if (tpl.kind == ui::DialogKind::kChild && parent && parent->client()) {
    widget = new WindowWidget(parent->client(), Qt::Widget);
    top_ = widget;
    client_ = widget;
  } else {
    BuildFrame(parent);
    // BuildFrame always stores a WindowWidget in top_, which is what makes this cast hold.
    widget = static_cast<WindowWidget*>(top_.data());
  }
  widget->setAutoFillBackground(true);
  // No control index is passed: a key changes no control that would need bringing back in line.
  widget->onKey = [deliver = shared_.deliver, handle](int key) {
    return deliver(handle, [key](ui::Window& w) { key == Qt::Key_Escape ? w.PressEscape() : w.PressEnter(); },
                   std::nullopt);
  };
  widget->hide();
  if (tpl.resizable && widget->isWindow()) {
    // Captures this, so the view must outlive the widget or Detach it first; after the layout the
    // window learns its new frame rectangle.
    widget->onResize = [this] {
      LayoutClient();
      window_.SetRectPixels(WindowRect());
    };
  }
  // The template size is in dialog units; the widget stays hidden until SyncWindow shows it.
  ResizeClient(shared_.units.ToPixelsX(tpl.width), shared_.units.ToPixelsY(tpl.height));
  if (widget->isWindow()) Centre();
}

void WindowView::BuildFrame(const WindowView* parent) {
  const auto& tpl = window_.dialogTemplate();
  QWidget* owner = parent && parent->top() ? parent->top()->window() : nullptr;
  // With an owner the frame is a dialog over it; CustomizeWindowHint restricts the buttons to
  // close, plus minimize only when the template asks.
  Qt::WindowFlags flags = (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (tpl.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  auto* widget = new WindowWidget(owner, flags);
  widget->setWindowIcon(ApplicationIcon());
  widget->onClose = [deliver = shared_.deliver, handle = window_.handle()] {
    deliver(handle, [](ui::Window& w) { w.PressClose(); }, std::nullopt);
  };
  top_ = widget;
  if (!tpl.menu.empty()) BuildMenu();
  client_ = new QWidget(widget);
}

void WindowView::BuildMenu() {
  auto* bar = new QMenuBar(top_);
  for (const auto& popup : window_.dialogTemplate().menu) {
    QMenu* menu = bar->addMenu(QtText(popup.text));
    for (const auto& item : popup.items) {
      // An item with id 0 and no text is a separator.
      if (item.id == 0 && item.text.empty()) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QtText(item.text));
      if (item.checkable) {
        action->setCheckable(true);
        action->setChecked(window_.IsMenuChecked(item.id));
        // A later checkable item with the same id replaces the earlier action here, and SyncWindow
        // then updates only that one.
        checkableActions_[item.id] = action;
      }
      QObject::connect(action, &QAction::triggered, shared_.context,
                       [deliver = shared_.deliver, handle = window_.handle(), id = item.id] {
                         deliver(handle, [id](ui::Window& w) { w.ChooseMenu(id); }, std::nullopt);
                       });
    }
  }
  // Polished now so that MenuHeight, read by the first ResizeClient, uses the styled height.
  bar->ensurePolished();
  menuBar_ = bar;
}

// Over the owner when it is on screen, else in the middle of the desktop.
void WindowView::Centre() {
  QWidget* owner = top_->parentWidget();
  const ui::Size desktop = AvailableDesktopSize();
  QRect area(QPoint(0, 0), QSize(desktop.width, desktop.height));
  if (owner && owner->isVisible()) area = owner->frameGeometry();
  // On a 1920 by 1080 desktop a 400 by 300 window lands at (760, 390); the max with 0 keeps an
  // oversized window off negative coordinates.
  top_->move(std::max(0, area.x() + (area.width() - top_->width()) / 2),
             std::max(0, area.y() + (area.height() - top_->height()) / 2));
}

void WindowView::AddNewControls() {
  const std::size_t first = controls_.size();
  const std::size_t count = window_.controls().size();
  // Starts at the controls already built, so earlier ControlViews are left untouched.
  for (std::size_t i = first; i < count; ++i) {
    controls_.emplace_back();
    CreateControl(i);
  }
  // Linking waits until every new widget exists, so a control can reach a later control's widget
  // through widgetOf.
  for (std::size_t i = first; i < count; ++i) {
    const ui::Control& c = window_.controls()[i];
    if (controls_[i].adapter) controls_[i].adapter->Link(c, SiteOf(i), controls_[i]);
  }
}

void WindowView::CreateControl(std::size_t index) {
  const ui::Control& c = window_.controls()[index];
  ControlView& view = controls_[index];
  // emplace does not overwrite, so a repeated id keeps pointing at its first control.
  indexOfId_.emplace(c.tpl.id, index);
  view.adapter = AdapterFor(c.tpl.kind);
  // A kind with no adapter keeps an empty ControlView, so indices still line up with
  // Window::controls().
  if (!view.adapter) return;
  const auto& tpl = window_.dialogTemplate();
  if (tpl.resizable) view.designClient = {shared_.units.ToPixelsX(tpl.width), shared_.units.ToPixelsY(tpl.height)};
  view.adapter->Create(c, SiteOf(index), view);
  if (view.widget) view.adapter->Place(c, shared_.units, view);
}

ControlSite WindowView::SiteOf(std::size_t index) {
  ControlSite site;
  site.parent = client_;
  site.context = shared_.context;
  site.act = [deliver = shared_.deliver, handle = window_.handle(), index](const UserAction& action) {
    // Passing the index lets deliver bring this control back in line after the window handles, or
    // refuses, the action.
    deliver(handle, action, index);
  };
  site.widgetOf = [this](int id) { return ControlWidget(id); };
  return site;
}

void WindowView::SyncControl(std::size_t index) {
  if (index >= controls_.size() || index >= window_.controls().size()) return;
  // Widget signals fired by this update reach deliver while syncing is raised, and it ignores
  // them.
  SyncGuard guard(shared_.syncing);
  SyncControlView(window_.controls()[index], shared_.units, controls_[index]);
}

void WindowView::SyncControlWithId(int id) {
  auto it = indexOfId_.find(id);
  if (it != indexOfId_.end()) SyncControl(it->second);
}

void WindowView::AppendToControlWithId(int id, std::size_t appendedBytes) {
  auto it = indexOfId_.find(id);
  if (it == indexOfId_.end() || it->second >= window_.controls().size()) return;
  ControlView& view = controls_[it->second];
  SyncGuard guard(shared_.syncing);
  // Tries the adapter's incremental append first and falls back to a full sync when there is no
  // adapter or Append returns false.
  if (view.adapter == nullptr || !view.adapter->Append(window_.controls()[it->second], appendedBytes, view)) {
    SyncControlView(window_.controls()[it->second], shared_.units, view);
  }
}

void WindowView::SyncAll() {
  for (std::size_t i = 0; i < controls_.size(); ++i) SyncControl(i);
}

void WindowView::SyncWindow() {
  if (!top_) return;
  SyncGuard guard(shared_.syncing);
  if (top_->isWindow()) top_->setWindowTitle(QtText(window_.Caption()));
  // Qt toggles a checkable action itself; the window's check is the one that counts.
  for (const auto& [id, action] : checkableActions_) {
    if (action) action->setChecked(window_.IsMenuChecked(id));
  }
  top_->setVisible(window_.IsVisible());
}

int WindowView::MenuHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

void WindowView::ResizeClient(int width, int height) {
  if (!top_ || !client_) return;
  width = std::max(width, 0);
  height = std::max(height, 0);
  const auto& tpl = window_.dialogTemplate();
  if (client_ == top_) {
    top_->resize(width, height);
  } else if (tpl.resizable) {
    const int menuHeight = MenuHeight();
    // The user cannot make it smaller than the template the controls were laid
    // out for, nor than the program made it (placed beside a shorter window).
    const int minWidth = std::min(width, shared_.units.ToPixelsX(tpl.width));
    const int minHeight = std::min(height, shared_.units.ToPixelsY(tpl.height));
    top_->setMinimumSize(minWidth, minHeight + menuHeight);
    top_->resize(width, height + menuHeight);
  } else {
    const int menuHeight = MenuHeight();
    // A frame that is not resizable gets exactly this size, menu bar included.
    top_->setFixedSize(width, height + menuHeight);
  }
  LayoutClient();
}

void WindowView::LayoutClient() {
  if (!top_ || !client_) return;
  if (client_ != top_) {
    const int menuHeight = MenuHeight();
    const int width = top_->width();
    if (menuBar_) menuBar_->setGeometry(0, 0, width, menuHeight);
    // The client area starts below the menu bar and its height is clamped at 0; the adapters then
    // relay out against the new client size.
    client_->setGeometry(0, menuHeight, width, std::max(top_->height() - menuHeight, 0));
  }
  const auto& controls = window_.controls();
  for (std::size_t i = 0; i < controls.size() && i < controls_.size(); ++i) {
    if (controls_[i].adapter) controls_[i].adapter->ClientResized(controls[i], shared_.units, controls_[i]);
  }
}

QMargins WindowView::FrameMargins() const {
  if (!top_ || !top_->isWindow()) return {};
  // A hidden window's frame cannot be measured, so the margins last seen on any view are returned.
  if (!top_->isVisible()) return shared_.frameMargins;
  const QRect frame = top_->frameGeometry();
  const QRect inner = top_->geometry();
  // Each margin is the gap between the frame rectangle and the widget rectangle on that side.
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
  // A window that was never shown has no frame yet; it will get the usual one.
  if (!margins.isNull()) shared_.frameMargins = margins;
  return margins;
}

ui::Rect WindowView::WindowRect() const {
  if (!top_) return {};
  if (!top_->isWindow()) {
    const QRect r = top_->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  // A top-level position is that of its frame.
  const QMargins m = FrameMargins();
  // pos() of a top-level widget already includes its frame, so a hidden window needs no margin
  // shift.
  const QPoint at = top_->isVisible() ? top_->frameGeometry().topLeft() : top_->pos();
  // A 400 by 300 frame widget with margins 1, 30, 1, 1 reports 402 by 331.
  return {at.x(), at.y(), top_->width() + m.left() + m.right(), top_->height() + m.top() + m.bottom()};
}

ui::Size WindowView::ClientSize() const {
  if (!client_) return {};
  return {client_->width(), client_->height()};
}

void WindowView::Move(const ui::Rect& rect) {
  if (!top_) return;
  if (top_->isWindow()) {
    const QMargins m = FrameMargins();
    // Undoes WindowRect: a 402 by 361 rectangle with margins 1, 30, 1, 1 and a 30 px menu leaves a
    // 400 by 300 client.
    ResizeClient(rect.width - m.left() - m.right(), rect.height - m.top() - m.bottom() - MenuHeight());
    top_->move(rect.x, rect.y);
  } else {
    top_->setGeometry(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
    ResizeClient(rect.width, rect.height);
  }
  // Reports the size actually reached, which a minimum or fixed size can make differ from the one
  // asked for.
  window_.SetRectPixels(WindowRect());
}

void WindowView::Focus() {
  if (!top_) return;
  if (top_->isWindow()) top_->activateWindow();
  top_->setFocus();
}

QWidget* WindowView::ControlWidget(int id) const {
  auto it = indexOfId_.find(id);
  return it == indexOfId_.end() ? nullptr : ControlWidgetAt(it->second);
}

QWidget* WindowView::ControlWidgetAt(std::size_t index) const {
  // The QPointer yields nullptr once the control's widget has been destroyed.
  return index < controls_.size() ? controls_[index].widget.data() : nullptr;
}

void WindowView::Detach() {
  // dynamic_cast also covers a top_ that is already null.
  if (auto* widget = dynamic_cast<WindowWidget*>(top_.data())) {
    widget->onKey = nullptr;
    widget->onClose = nullptr;
    widget->onResize = nullptr;
  }
}

QWidget* WindowView::Release() {
  Detach();
  QWidget* widget = top_.data();
  if (!widget) return nullptr;
  widget->hide();
  // The returned pointer stays valid only until the event loop runs the deferred deletion.
  widget->deleteLater();
  return widget;
}

}  // namespace trainradio::gui
