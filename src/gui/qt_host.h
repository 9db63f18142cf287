#pragma once
// The Qt host: every ui::Window becomes Qt widgets, kept in step with the
// window's controls. The widgets hold no behaviour; every user action goes
// through the Window's user-side methods (Click, Type, SelectItem, ...).
//
// Create it on the UI thread after the QApplication; it must outlive every
// window registered with it. Creating it makes the dialog font (a CJK font,
// 9 points) the application font and Chinese the default locale; dialog units
// are converted with that font's base units.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/host.h"
#include "ui/window.h"

class QEventLoop;
class QTimer;

namespace trainradio::gui {

class QtHost : public ui::Host {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  // --- ui::Host -------------------------------------------------------------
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
  ui::Size DesktopSize() const override;
  ui::BaseUnits DialogBaseUnits() const override { return baseUnits_; }
  int RunModal(ui::Window& window, ui::Window* owner) override;
  void EndModal(ui::Window& window, int result) override;
  void SetTimer(ui::Window& window, int timerId, int milliseconds) override;
  void KillTimer(ui::Window& window, int timerId) override;
  void Post(ui::WindowHandle target, ui::Message message) override;
  int MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  std::optional<std::string> FileDialog(ui::Window* owner,
                                        const ui::FileDialogRequest& request) override;
  void Sleep(int milliseconds) override;
  std::uint32_t TickCount() const override;
  ui::LocalTime Now() const override;
  // Ends every modal run (with Cancel) and Qt dialog that is open; later modal
  // runs, message boxes and file dialogs end at once. Qt's own application
  // loop is not stopped: the program ends when its main window's run returns.
  void Quit(int status) override;
  ui::Window* Find(ui::WindowHandle handle) const override;

  // --- for the program's main and the tests -----------------------------------
  // The status given to Quit, if any.
  std::optional<int> quitStatus() const { return quitStatus_; }
  // The top-level (popup) or child widget of a window; nullptr when it has none.
  QWidget* WidgetOf(const ui::Window& window) const;
  // The widget of the first control with `id`; nullptr when there is none.
  QWidget* ControlWidget(const ui::Window& window, int id) const;
  // The widget of the control at `index` of Window::controls(); nullptr when none.
  QWidget* ControlWidgetAt(const ui::Window& window, std::size_t index) const;
  // The widget that holds a window's controls (below the menu bar of a popup).
  QWidget* ClientWidget(const ui::Window& window) const;

 private:
  struct ControlView {
    QPointer<QWidget> widget;
    QPointer<QWidget> inner;  // tab bar inside a tab control, editor of a combo
    std::vector<QPointer<QWidget>> parts;  // status bar labels, spin arrows
  };
  struct View {
    ui::Window* window = nullptr;
    QPointer<QWidget> top;     // the window's own widget (frame of a popup)
    QPointer<QWidget> client;  // parent of the controls
    QPointer<QWidget> menuBar;
    std::vector<ControlView> controls;  // same order as Window::controls()
    QEventLoop* modalLoop = nullptr;
    int hotTab = -1;  // tab under the mouse, for the hot text colour
  };

  View* ViewOf(const ui::Window& window) const;
  void BuildView(ui::Window& window);
  void CreateControl(ui::Window& window, View& view, std::size_t index);
  void SyncControl(View& view, std::size_t index);
  void SyncAll(View& view);
  void PlaceControl(View& view, std::size_t index);
  void LayoutStatusBar(View& view, std::size_t index);
  void SyncWindow(View& view);
  void ResizeClient(View& view, int width, int height);
  static int MenuHeight(const View& view);
  // Frame around a popup's client area: measured once shown, else the last one seen.
  QMargins FrameMargins(const View& view) const;
  void ApplyTabColours(View& view, std::size_t index);
  // Runs a user action on the window of `handle`, then brings control `index`
  // back in line with the model (the window may have refused the action).
  template <typename Action>
  void UserAction(ui::WindowHandle handle, std::size_t index, Action action);
  // Enter or Escape in a window; true when the window took the key.
  bool HandleKey(ui::WindowHandle handle, int key);

  std::map<ui::WindowHandle, std::unique_ptr<View>> views_;
  std::map<std::pair<ui::WindowHandle, int>, QTimer*> timers_;
  std::vector<QPointer<QWidget>> dying_;  // widgets of gone windows, deleted later
  ui::WindowHandle nextHandle_ = 1;
  ui::BaseUnits baseUnits_;
  std::optional<int> quitStatus_;
  std::vector<QEventLoop*> modalLoops_;  // our modal runs, innermost last
  mutable QMargins frameMargins_;
  int syncing_ = 0;  // >0 while the view is being updated from the model
  std::unique_ptr<QObject> receiver_;  // target of posted messages, on the UI thread
};

}  // namespace trainradio::gui
