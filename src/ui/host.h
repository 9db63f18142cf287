#pragma once
// The platform under the windows, in two interfaces: what a Window asks for its
// own life (widgets, geometry, modal runs, timers) and the services the pages
// use (posted messages, message boxes, file dialogs, pauses, clocks).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/event_loop.h"
#include "core/local_time.h"
#include "ui/geometry.h"
#include "ui/message.h"

namespace trainradio::ui {

class Window;

using LocalTime = trainradio::LocalTime;

struct FileDialogRequest {
  bool save = false;               // save dialog (else open)
  std::string filter;              // "配置文件(*.ini)|*.ini||"
  std::string defaultExtension;    // "ini", appended when the name has none
  std::string proposedName;        // "Train"
  bool overwritePrompt = true;     // save: ask before replacing a file
  std::string initialFolder;       // where the dialog opens; "" leaves it to the host
};

// A page to be printed to a PDF file.
struct PdfRequest {
  std::string path;   // the file, replaced whole or not at all
  std::string html;   // a self-contained page (inline CSS, nothing fetched)
  std::string title;  // the document's title
};

// Window life: only Window calls these, for itself. Realise builds the view of a
// created window.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual WindowHandle Register(Window& window) = 0;
  virtual void Realize(Window& window) = 0;
  virtual void Unregister(Window& window) = 0;
  virtual void ControlChanged(Window& window, int controlId) = 0;
  // The control's text grew by its last `appendedBytes` bytes and nothing else
  // changed; a view may add just those. By default the whole control is redone.
  virtual void ControlTextAppended(Window& window, int controlId, std::size_t appendedBytes) {
    (void)appendedBytes;
    ControlChanged(window, controlId);
  }
  virtual void WindowChanged(Window& window) = 0;  // caption, visibility, geometry
  virtual Rect WindowRect(const Window& window) const = 0;
  virtual Size ClientSize(const Window& window) const = 0;
  virtual void MoveWindow(Window& window, const Rect& rect) = 0;
  virtual void SetFocus(Window& window) = 0;
  // Gives the keyboard focus to one control of a shown window.
  virtual void FocusControl(Window& window, int controlId) = 0;

  // Runs `window` modally until EndModal; returns its result.
  virtual int RunModal(Window& window, Window* owner) = 0;
  virtual void EndModal(Window& window, int result) = 0;

  virtual void SetTimer(Window& window, int timerId, int milliseconds) = 0;
  virtual void KillTimer(Window& window, int timerId) = 0;
};

// The services pages use through Window::host().
class Host {
 public:
  virtual ~Host() = default;

  // The window-life side of this host, which each Window keeps for itself.
  virtual WindowHost& windowHost() = 0;

  virtual Size DesktopSize() const = 0;
  virtual BaseUnits DialogBaseUnits() const = 0;

  // Thread-safe: the one entry point for other threads.
  virtual void Post(WindowHandle target, Message message) = 0;

  // The loop that runs the windows' handlers, for code without windows (the
  // radio session): its tasks and timers run in one order with the posted
  // messages and the window timers.
  virtual EventLoop& eventLoop() = 0;

  virtual int MessageBox(Window* owner, const std::string& text, const std::string& caption,
                         unsigned flags) = 0;
  // Full path chosen, or nullopt on cancel.
  virtual std::optional<std::string> FileDialog(Window* owner, const FileDialogRequest& request) = 0;

  // Lays out `request.html` on A4 pages and writes them as a PDF file.
  // Returns "" when written, else a sentence saying why not (nothing written).
  virtual std::string WritePdf(const PdfRequest& request) {
    (void)request;
    return "此处不能生成 PDF 文件";
  }

  // The user's documents folder, where file dialogs open when no folder was
  // used before; "" when the platform names none.
  virtual std::string DocumentsFolder() const { return {}; }

  // Pause of the UI thread (the virtual clock advances in the headless host).
  virtual void Sleep(int milliseconds) = 0;
  virtual std::uint32_t TickCount() const = 0;
  virtual LocalTime Now() const = 0;

  // Ends the program with the status (after the current handler returns).
  virtual void Quit(int status) = 0;

  // The live window of a handle, or nullptr (UI thread only).
  virtual Window* Find(WindowHandle handle) const = 0;

  // Runs `onReadable` on the UI thread each time `fd` has something to read,
  // until UnwatchFd; the callback must read what made it readable. Returns
  // the watch's id, or 0 when this host watches no descriptors (then nothing
  // is ever called).
  virtual int WatchFd(int fd, std::function<void()> onReadable) {
    (void)fd;
    (void)onReadable;
    return 0;
  }
  virtual void UnwatchFd(int id) { (void)id; }

  const std::string& applicationTitle() const { return applicationTitle_; }
  void SetApplicationTitle(std::string title) { applicationTitle_ = std::move(title); }

 private:
  std::string applicationTitle_ = "trainradio";
};

}  // namespace trainradio::ui
