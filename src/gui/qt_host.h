#pragma once
// The Qt host: every ui::Window becomes Qt widgets, kept in step with the
// window's controls. The widgets hold no behaviour; every user action goes
// through the Window's user-side methods (Click, Type, SelectItem, ...).
//
// It is made of three parts: the views of the windows (WindowView, one
// adapter per kind of control), the event-loop services (QtEventLoop) and the
// dialog services (QtDialogs).
//
// Create it on the UI thread after the QApplication; it must outlive every
// window registered with it. Creating it makes the dialog font (a CJK font,
// 9 points) the application font and Chinese the default locale; dialog units
// are converted with that font's base units.

#include <QObject>
#include <QSocketNotifier>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/qt_dialogs.h"
#include "gui/qt_event_loop.h"
#include "gui/window_view.h"
#include "ui/host.h"
#include "ui/window.h"

namespace trainradio::gui {

class QtHost : public ui::Host, public ui::WindowHost {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  // --- ui::WindowHost -----------------------------------------------------------
  ui::WindowHandle Register(ui::Window& window) override;
  void Realize(ui::Window& window) override;
  void Unregister(ui::Window& window) override;
  void ControlChanged(ui::Window& window, int controlId) override;
  void ControlTextAppended(ui::Window& window, int controlId, std::size_t appendedBytes) override;
  void WindowChanged(ui::Window& window) override;
  ui::Rect WindowRect(const ui::Window& window) const override;
  ui::Size ClientSize(const ui::Window& window) const override;
  void MoveWindow(ui::Window& window, const ui::Rect& rect) override;
  void SetFocus(ui::Window& window) override;
  void FocusControl(ui::Window& window, int controlId) override;
  int RunModal(ui::Window& window, ui::Window* owner) override;
  void EndModal(ui::Window& window, int result) override;
  void SetTimer(ui::Window& window, int timerId, int milliseconds) override;
  void KillTimer(ui::Window& window, int timerId) override;

  // --- ui::Host -------------------------------------------------------------
  ui::WindowHost& windowHost() override { return *this; }
  EventLoop& eventLoop() override { return loop_; }
  ui::Size DesktopSize() const override { return AvailableDesktopSize(); }
  ui::BaseUnits DialogBaseUnits() const override { return shared_.units; }
  void Post(ui::WindowHandle target, ui::Message message) override { loop_.Post(target, std::move(message)); }
  int MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  std::optional<std::string> FileDialog(ui::Window* owner,
                                        const ui::FileDialogRequest& request) override;
  std::string DocumentsFolder() const override;
  std::string WritePdf(const ui::PdfRequest& request) override;
  void Sleep(int milliseconds) override { QtEventLoop::Sleep(milliseconds); }
  std::uint32_t TickCount() const override { return QtEventLoop::TickCount(); }
  ui::LocalTime Now() const override { return QtEventLoop::CurrentLocalTime(); }
  // Ends every modal run (with Cancel) and Qt dialog that is open; later modal
  // runs, message boxes and file dialogs end at once. Qt's own application
  // loop is not stopped: the program ends when its main window's run returns.
  void Quit(int status) override;
  ui::Window* Find(ui::WindowHandle handle) const override;
  // A socket notifier per watch: the descriptor is looked at by Qt's loop.
  int WatchFd(int fd, std::function<void()> onReadable) override;
  void UnwatchFd(int id) override;

  // --- for the program's main and the tests -----------------------------------
  // The status given to Quit, if any.
  std::optional<int> quitStatus() const { return loop_.quitStatus(); }
  // The top-level (popup) or child widget of a window; nullptr when it has none.
  QWidget* WidgetOf(const ui::Window& window) const;
  // The widget of the first control with `id`; nullptr when there is none.
  QWidget* ControlWidget(const ui::Window& window, int id) const;
  // The widget of the control at `index` of Window::controls(); nullptr when none.
  QWidget* ControlWidgetAt(const ui::Window& window, std::size_t index) const;
  // The widget that holds a window's controls (below the menu bar of a popup).
  QWidget* ClientWidget(const ui::Window& window) const;

 private:
  WindowView* ViewOf(const ui::Window& window) const;
  bool Deliver(ui::WindowHandle handle, const UserAction& action, std::optional<std::size_t> control);
  // The top-level widget a dialog owned by `owner` comes up over.
  QWidget* DialogParent(ui::Window* owner) const;

  QObject context_;  // connections of the widgets, the translator
  ViewShared shared_;
  std::map<ui::WindowHandle, std::unique_ptr<WindowView>> views_;
  std::vector<QPointer<QWidget>> dying_;  // widgets of gone windows, deleted later
  ui::WindowHandle nextHandle_ = 1;
  QtEventLoop loop_;
  QtDialogs dialogs_;
  std::map<int, std::unique_ptr<QSocketNotifier>> fdWatches_;
  int nextFdWatch_ = 1;
};

}  // namespace trainradio::gui
