/*
 * Keeps one WindowView per registered ui::Window in views_, keyed by handle, and answers each
 * window request (sync, geometry, focus, modal run, timer) by finding that view and forwarding to
 * it. A window with no view makes the call do nothing or return an empty value. Widget signals
 * come back through Deliver, which the views reach via shared_.deliver; it runs the action on the
 * live window and then syncs the control it touched. Timers, posted messages and modal runs go to
 * QtEventLoop and dialogs go to QtDialogs; Quit ends both. Widgets of unregistered windows wait in
 * dying_ as QPointers until they are deleted elsewhere or the destructor deletes them.
 */
#include "gui/qt_host.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <algorithm>

#include "gui/pdf_writer.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

// The loop finds windows through this host's views, and the dialogs ask the loop whether Quit has
// been called, so message boxes and file dialogs can end at once after it.
QtHost::QtHost()
    : loop_([this](ui::WindowHandle handle) { return Find(handle); }),
      dialogs_([this] { return loop_.quitStatus().has_value(); }) {
  const QFont font = DialogFont();
  QApplication::setFont(font);
  // Dialog units are converted with these base units, which every view reads from shared_.
  shared_.units = BaseUnitsOf(font);
  shared_.context = &context_;
  // Views hand every user action here instead of calling the window themselves.
  shared_.deliver = [this](ui::WindowHandle handle, const UserAction& action, std::optional<std::size_t> control) {
    return Deliver(handle, action, control);
  };
  // Qt's own dialogs (file dialog columns, dates) in Chinese like the rest;
  // the translations are used when the system has them installed.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  // Parented to context_, the translator is deleted with the host; it is installed only when the
  // translation file loads.
  auto* translator = new QTranslator(&context_);
  if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

QtHost::~QtHost() {
  // Nothing reaches a window from here on, whatever the widgets do as they go.
  ++shared_.syncing;
  // Every view is detached before any widget is deleted.
  for (auto& [handle, view] : views_) view->Detach();
  for (auto& [handle, view] : views_) delete view->top();
  views_.clear();
  // No widget outlives the host, not even one waiting for deleteLater.
  for (auto& widget : dying_) delete widget.data();
  dying_.clear();
}

WindowView* QtHost::ViewOf(const ui::Window& window) const {
  auto it = views_.find(window.handle());
  return it == views_.end() ? nullptr : it->second.get();
}

int QtHost::WatchFd(int fd, std::function<void()> onReadable) {
  // Watch ids start at 1, so the 0 returned for a negative descriptor or an empty callback never
  // names a watch.
  if (fd < 0 || !onReadable) return 0;
  const int id = nextFdWatch_++;
  auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, &context_,
                   [callback = std::move(onReadable)] { callback(); });
  fdWatches_[id] = std::move(notifier);
  return id;
}

// Erasing destroys the notifier and stops the watch; an unknown id does nothing.
void QtHost::UnwatchFd(int id) { fdWatches_.erase(id); }

ui::Window* QtHost::Find(ui::WindowHandle handle) const {
  auto it = views_.find(handle);
  return it == views_.end() ? nullptr : &it->second->window();
}

QWidget* QtHost::WidgetOf(const ui::Window& window) const {
  const WindowView* view = ViewOf(window);
  return view ? view->top() : nullptr;
}

QWidget* QtHost::ClientWidget(const ui::Window& window) const {
  const WindowView* view = ViewOf(window);
  return view ? view->client() : nullptr;
}

QWidget* QtHost::ControlWidget(const ui::Window& window, int id) const {
  const WindowView* view = ViewOf(window);
  return view ? view->ControlWidget(id) : nullptr;
}

QWidget* QtHost::ControlWidgetAt(const ui::Window& window, std::size_t index) const {
  const WindowView* view = ViewOf(window);
  return view ? view->ControlWidgetAt(index) : nullptr;
}

ui::WindowHandle QtHost::Register(ui::Window& window) {
  // Handles count up from 1 and are not reused by this host, so a stale handle never finds a newer
  // window.
  const ui::WindowHandle handle = nextHandle_++;
  views_[handle] = std::make_unique<WindowView>(window, shared_);
  return handle;
}

void QtHost::Realize(ui::Window& window) {
  WindowView* view = ViewOf(window);
  if (!view) return;
  // The widgets are built once, under the parent window's view when there is one; a later Realize
  // only adds new controls and syncs again.
  if (!view->top()) view->Build(window.parent() ? ViewOf(*window.parent()) : nullptr);
  view->AddNewControls();
  view->SyncWindow();
  view->SyncAll();
  // The window learns the rectangle its widgets actually got.
  window.SetRectPixels(view->WindowRect());
}

bool QtHost::Deliver(ui::WindowHandle handle, const UserAction& action, std::optional<std::size_t> control) {
  if (shared_.syncing > 0) return false;
  ui::Window* window = Find(handle);
  if (!window) return false;
  action(*window);
  // The handler may have closed the window; look it up again.
  auto it = views_.find(handle);
  // The handler may have changed what the control shows, so only that control is synced again, and
  // only if the window still has a view.
  if (control && it != views_.end()) it->second->SyncControl(*control);
  return true;
}

void QtHost::Unregister(ui::Window& window) {
  const ui::WindowHandle handle = window.handle();
  // Timers and modal runs stop before the view goes, so none of them reaches the dying window.
  loop_.Forget(handle);
  auto it = views_.find(handle);
  if (it == views_.end()) return;
  // Out of the map first: the window is being destroyed, and hiding its
  // widgets moves the focus, which must not reach it any more.
  std::unique_ptr<WindowView> view = std::move(it->second);
  views_.erase(it);
  if (QWidget* widget = view->Release()) dying_.emplace_back(widget);
  // Entries whose widgets are already deleted are pruned, so dying_ does not keep growing.
  dying_.erase(std::remove_if(dying_.begin(), dying_.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
               dying_.end());
}

void QtHost::ControlChanged(ui::Window& window, int controlId) {
  if (WindowView* view = ViewOf(window)) view->SyncControlWithId(controlId);
}

void QtHost::ControlTextAppended(ui::Window& window, int controlId, std::size_t appendedBytes) {
  if (WindowView* view = ViewOf(window)) view->AppendToControlWithId(controlId, appendedBytes);
}

void QtHost::WindowChanged(ui::Window& window) {
  if (WindowView* view = ViewOf(window)) view->SyncWindow();
}

ui::Rect QtHost::WindowRect(const ui::Window& window) const {
  const WindowView* view = ViewOf(window);
  return view ? view->WindowRect() : ui::Rect{};
}

ui::Size QtHost::ClientSize(const ui::Window& window) const {
  const WindowView* view = ViewOf(window);
  return view ? view->ClientSize() : ui::Size{};
}

void QtHost::MoveWindow(ui::Window& window, const ui::Rect& rect) {
  if (WindowView* view = ViewOf(window)) view->Move(rect);
}

void QtHost::SetFocus(ui::Window& window) {
  if (WindowView* view = ViewOf(window)) view->Focus();
}

void QtHost::FocusControl(ui::Window& window, int controlId) {
  if (QWidget* widget = ControlWidget(window, controlId)) widget->setFocus();
}

int QtHost::RunModal(ui::Window& window, ui::Window*) {
  // After Quit every modal run returns Cancel without showing anything.
  if (loop_.quitStatus()) return ui::kIdCancel;
  // The dialog may have ended itself while it initialised.
  if (window.ModalEnded()) return window.modalResult();
  QWidget* top = WidgetOf(window);
  if (!top) return ui::kIdCancel;
  // While the run lasts, input to the other windows is blocked; afterwards the modality is reset
  // only if the window still has a view.
  top->setWindowModality(Qt::ApplicationModal);
  loop_.RunModal(window.handle(), [&window] {
    window.Show(true);
    return !window.ModalEnded();
  });
  if (WindowView* still = ViewOf(window)) {
    window.Show(false);
    if (still->top()) still->top()->setWindowModality(Qt::NonModal);
  }
  // A run that ended without the window ending its dialog (for instance through Forget) gives
  // Cancel.
  return window.ModalEnded() ? window.modalResult() : ui::kIdCancel;
}

void QtHost::EndModal(ui::Window& window, int result) {
  if (ViewOf(window)) loop_.EndModal(window.handle(), result);
}

void QtHost::SetTimer(ui::Window& window, int timerId, int milliseconds) {
  loop_.SetTimer(window.handle(), timerId, milliseconds);
}

void QtHost::KillTimer(ui::Window& window, int timerId) { loop_.KillTimer(window.handle(), timerId); }

QWidget* QtHost::DialogParent(ui::Window* owner) const {
  QWidget* parent = owner ? WidgetOf(*owner) : nullptr;
  // window() climbs to the top-level widget, so an owner that is a child window still gives its
  // dialog a top-level parent.
  return parent ? parent->window() : nullptr;
}

int QtHost::MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                       unsigned flags) {
  // An empty caption becomes the application title.
  return dialogs_.MessageBox(DialogParent(owner), text, caption.empty() ? applicationTitle() : caption, flags);
}

std::string QtHost::WritePdf(const ui::PdfRequest& request) { return WritePdfFile(request); }

std::string QtHost::DocumentsFolder() const {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::optional<std::string> QtHost::FileDialog(ui::Window* owner, const ui::FileDialogRequest& request) {
  return dialogs_.FileDialog(DialogParent(owner), request);
}

void QtHost::Quit(int status) {
  // Handles are kept and looked up again, because ending one dialog can run handlers that close
  // other windows.
  std::vector<ui::WindowHandle> modal;
  for (const auto& [handle, view] : views_) {
    const ui::Window& w = view->window();
    if (w.IsModalRunning() && !w.ModalEnded()) modal.push_back(handle);
  }
  loop_.Quit(status);
  for (ui::WindowHandle handle : modal) {
    if (ui::Window* w = Find(handle); w && !w->ModalEnded()) w->EndDialog(ui::kIdCancel);
  }
  // Qt dialogs that are open (message boxes, file dialogs) are closed as well.
  QtDialogs::RejectOpenDialogs();
}

}  // namespace trainradio::gui
