#include "gui/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "gui/application_icon.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

using ui::ControlKind;
namespace style = ui::style;

// The widget of a window: a popup's frame or a child page. Enter, Escape and
// the title-bar close go to the window; the innermost window sees them first,
// as keys reach the dialog nearest to the focus.
class WindowWidget : public QWidget {
 public:
  WindowWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
  std::function<bool(int key)> onKey;
  std::function<void()> onClose;

 protected:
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

// Two arrow buttons of an up-down control.
class SpinArrows : public QWidget {
 public:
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
    const int half = height() / 2;
    up->setGeometry(0, 0, width(), half);
    down->setGeometry(0, half, width(), height() - half);
  }
};

// The tab strip reports the tab under the mouse for the hot text colour.
class HotTabBar : public QTabBar {
 public:
  explicit HotTabBar(QWidget* parent) : QTabBar(parent) { setMouseTracking(true); }
  std::function<void(int)> onHot;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    Report(tabAt(event->position().toPoint()));
    QTabBar::mouseMoveEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    Report(-1);
    QTabBar::leaveEvent(event);
  }

 private:
  void Report(int index) {
    if (index == hot_) return;
    hot_ = index;
    if (onHot) onHot(index);
  }
  int hot_ = -1;
};

// Tab strip over a framed body; the pages are separate windows on top of it.
class TabControl : public QWidget {
 public:
  explicit TabControl(QWidget* parent) : QWidget(parent), bar(new HotTabBar(this)), body(new QFrame(this)) {
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setUsesScrollButtons(true);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    body->lower();
  }
  HotTabBar* bar;
  QFrame* body;

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int barHeight = std::min(height(), bar->sizeHint().height());
    bar->setGeometry(0, 0, width(), barHeight);
    body->setGeometry(0, barHeight - 1, width(), std::max(0, height() - barHeight + 1));
  }
};

// Enter stays in a multi-line editor, also a read-only one; it never reaches
// the window's default button from there.
class MultiLineEdit : public QPlainTextEdit {
 public:
  explicit MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QPlainTextEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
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
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(int)> onArrow_;
};

// Edits report losing the focus to another control of the program.
class FocusOutFilter : public QObject {
 public:
  FocusOutFilter(QObject* parent, std::function<void()> onFocusOut)
      : QObject(parent), onFocusOut_(std::move(onFocusOut)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Another window coming up (a message box) is no move to another field;
      // reporting it would let a handler's message box report itself again.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) onFocusOut_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onFocusOut_;
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool IsMultiLineEdit(const ui::Control& c) {
  return c.tpl.kind == ControlKind::kEdit && (c.tpl.style & style::kMultiLine) != 0;
}

QStringList ItemsOf(const ui::Control& c) {
  QStringList items;
  for (const auto& item : c.items) items << Q(item);
  return items;
}

QStringList ItemsOf(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

struct SyncGuard {
  explicit SyncGuard(int& depth) : depth_(depth) { ++depth_; }
  ~SyncGuard() { --depth_; }
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;
  int& depth_;
};

// Sets a line edit's text, keeping the caret where the user was typing.
void SetLineText(QLineEdit* edit, const QString& text) {
  if (edit->text() == text) return;
  const bool typing = edit->hasFocus();
  const int caret = edit->cursorPosition();
  edit->setText(text);
  if (typing) edit->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
}

void SetPlainText(QPlainTextEdit* edit, const QString& text) {
  const QString old = edit->toPlainText();
  if (old == text) return;
  QScrollBar* bar = edit->verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  if (!old.isEmpty() && text.startsWith(old)) {
    // Logs grow at their end: add the new part instead of laying out all again.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.mid(old.size()));
  } else {
    const bool typing = edit->hasFocus();
    const int caret = edit->textCursor().position();
    edit->setPlainText(text);
    if (typing) {
      QTextCursor cursor = edit->textCursor();
      cursor.setPosition(std::min(caret, static_cast<int>(text.size())));
      edit->setTextCursor(cursor);
    }
  }
  if (atBottom) bar->setValue(bar->maximum());
}

// Adds text at the end of a log, keeping it scrolled to the end if it was.
void AppendPlainText(QPlainTextEdit* edit, const QString& tail) {
  QScrollBar* bar = edit->verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(tail);
  if (atBottom) bar->setValue(bar->maximum());
}

int StatusBarHeight(const ui::BaseUnits& units) { return units.y + 8; }
int ComboHeight(const ui::BaseUnits& units) { return units.y + 8; }

}  // namespace

QtHost::QtHost() : receiver_(std::make_unique<QObject>()) {
  const QFont font = DialogFont();
  QApplication::setFont(font);
  baseUnits_ = BaseUnitsOf(font);
  // Qt's own dialogs (file dialog columns, dates) in Chinese like the rest;
  // the translations are used when the system has them installed.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  auto* translator = new QTranslator(receiver_.get());
  if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

QtHost::~QtHost() {
  // Nothing reaches a window from here on, whatever the widgets do as they go.
  ++syncing_;
  for (auto& [key, timer] : timers_) delete timer;
  timers_.clear();
  for (auto& [handle, view] : views_) {
    if (view->modalLoop) view->modalLoop->exit(ui::kIdCancel);
    if (auto* widget = dynamic_cast<WindowWidget*>(view->top.data())) {
      widget->onKey = nullptr;
      widget->onClose = nullptr;
    }
  }
  for (auto& [handle, view] : views_) delete view->top.data();
  views_.clear();
  // No widget outlives the host, not even one waiting for deleteLater.
  for (auto& widget : dying_) delete widget.data();
  dying_.clear();
}

QtHost::View* QtHost::ViewOf(const ui::Window& window) const {
  auto it = views_.find(window.handle());
  return it == views_.end() ? nullptr : it->second.get();
}

ui::Window* QtHost::Find(ui::WindowHandle handle) const {
  auto it = views_.find(handle);
  return it == views_.end() ? nullptr : it->second->window;
}

QWidget* QtHost::WidgetOf(const ui::Window& window) const {
  const View* view = ViewOf(window);
  return view ? view->top.data() : nullptr;
}

QWidget* QtHost::ClientWidget(const ui::Window& window) const {
  const View* view = ViewOf(window);
  return view ? view->client.data() : nullptr;
}

QWidget* QtHost::ControlWidget(const ui::Window& window, int id) const {
  const View* view = ViewOf(window);
  if (!view) return nullptr;
  const auto& controls = window.controls();
  for (std::size_t i = 0; i < controls.size() && i < view->controls.size(); ++i) {
    if (controls[i].tpl.id == id) return view->controls[i].widget.data();
  }
  return nullptr;
}

QWidget* QtHost::ControlWidgetAt(const ui::Window& window, std::size_t index) const {
  const View* view = ViewOf(window);
  return view && index < view->controls.size() ? view->controls[index].widget.data() : nullptr;
}

ui::WindowHandle QtHost::Register(ui::Window& window) {
  const ui::WindowHandle handle = nextHandle_++;
  auto view = std::make_unique<View>();
  view->window = &window;
  views_[handle] = std::move(view);
  return handle;
}

void QtHost::Realize(ui::Window& window) {
  View* view = ViewOf(window);
  if (!view) return;
  if (!view->top) BuildView(window);
  const std::size_t first = view->controls.size();
  for (std::size_t i = first; i < window.controls().size(); ++i) {
    view->controls.emplace_back();
    CreateControl(window, *view, i);
  }
  // Spins reach into their buddies once both exist, whichever came first.
  const ui::WindowHandle handle = window.handle();
  for (std::size_t i = first; i < window.controls().size(); ++i) {
    const ui::Control& spin = window.controls()[i];
    if (spin.tpl.kind != ControlKind::kSpin || spin.tpl.buddy == 0) continue;
    QWidget* buddy = ControlWidget(window, spin.tpl.buddy);
    if (!qobject_cast<QLineEdit*>(buddy)) continue;
    const int id = spin.tpl.id;
    buddy->installEventFilter(new ArrowKeyFilter(buddy, [this, handle, i, id](int delta) {
      UserAction(handle, i, [id, delta](ui::Window& w) { w.PressSpin(id, delta); });
    }));
  }
  SyncWindow(*view);
  SyncAll(*view);
  window.SetRectPixels(WindowRect(window));
}

void QtHost::BuildView(ui::Window& window) {
  View& view = *ViewOf(window);
  const ui::WindowHandle handle = window.handle();
  const auto& tpl = window.dialogTemplate();
  View* parentView = window.parent() ? ViewOf(*window.parent()) : nullptr;
  const int clientWidth = baseUnits_.ToPixelsX(tpl.width);
  const int clientHeight = baseUnits_.ToPixelsY(tpl.height);

  WindowWidget* widget = nullptr;
  if (tpl.kind == ui::DialogKind::kChild && parentView && parentView->client) {
    widget = new WindowWidget(parentView->client, Qt::Widget);
    view.top = widget;
    view.client = widget;
  } else {
    QWidget* owner = parentView && parentView->top ? parentView->top->window() : nullptr;
    Qt::WindowFlags flags = (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tpl.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    widget = new WindowWidget(owner, flags);
    widget->setWindowIcon(ApplicationIcon());
    widget->onClose = [this, handle] {
      if (ui::Window* w = Find(handle)) w->PressClose();
    };
    view.top = widget;
    if (!tpl.menu.empty()) {
      QObject* const context = receiver_.get();
      auto* bar = new QMenuBar(widget);
      for (const auto& popup : tpl.menu) {
        QMenu* menu = bar->addMenu(Q(popup.text));
        for (const auto& item : popup.items) {
          if (item.id == 0 && item.text.empty()) {
            menu->addSeparator();
            continue;
          }
          QAction* action = menu->addAction(Q(item.text));
          const int id = item.id;
          QObject::connect(action, &QAction::triggered, context, [this, handle, id] {
            if (syncing_ > 0) return;
            if (ui::Window* w = Find(handle)) w->ChooseMenu(id);
          });
        }
      }
      bar->ensurePolished();
      view.menuBar = bar;
    }
    view.client = new QWidget(widget);
  }
  widget->setAutoFillBackground(true);
  widget->onKey = [this, handle](int key) { return HandleKey(handle, key); };
  widget->hide();
  ResizeClient(view, clientWidth, clientHeight);
  if (widget->isWindow()) {
    // Over the owner when it is on screen, else in the middle of the desktop.
    QWidget* owner = widget->parentWidget();
    QRect area(QPoint(0, 0), QSize(DesktopSize().width, DesktopSize().height));
    if (owner && owner->isVisible()) area = owner->frameGeometry();
    widget->move(std::max(0, area.x() + (area.width() - widget->width()) / 2),
                 std::max(0, area.y() + (area.height() - widget->height()) / 2));
  }
}

int QtHost::MenuHeight(const View& view) {
  return view.menuBar ? view.menuBar->sizeHint().height() : 0;
}

void QtHost::ResizeClient(View& view, int width, int height) {
  if (!view.top || !view.client) return;
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (view.client == view.top) {
    view.top->resize(width, height);
  } else {
    const int menuHeight = MenuHeight(view);
    if (view.menuBar) view.menuBar->setGeometry(0, 0, width, menuHeight);
    view.client->setGeometry(0, menuHeight, width, height);
    view.top->setFixedSize(width, height + menuHeight);
  }
  if (!view.window) return;
  const auto& controls = view.window->controls();
  for (std::size_t i = 0; i < controls.size() && i < view.controls.size(); ++i) {
    if (controls[i].tpl.kind == ControlKind::kStatusBar) LayoutStatusBar(view, i);
  }
}

void QtHost::CreateControl(ui::Window& window, View& view, std::size_t index) {
  const ui::Control& c = window.controls()[index];
  const ui::WindowHandle handle = window.handle();
  const int id = c.tpl.id;
  const std::uint32_t st = c.tpl.style;
  QWidget* parent = view.client;
  ControlView& cv = view.controls[index];
  // Connections live as long as both the widget and the host.
  QObject* const context = receiver_.get();
  auto act = [this, handle, index](auto action) { UserAction(handle, index, action); };

  switch (c.tpl.kind) {
    case ControlKind::kButton:
    case ControlKind::kDefaultButton: {
      auto* button = new QPushButton(parent);
      // Enter on a focused button presses it, as in any dialog.
      button->setAutoDefault(true);
      button->setDefault(c.tpl.kind == ControlKind::kDefaultButton);
      QObject::connect(button, &QAbstractButton::clicked, context,
                       [act, id] { act([id](ui::Window& w) { w.Click(id); }); });
      cv.widget = button;
      break;
    }
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton: {
      QAbstractButton* button = nullptr;
      if (c.tpl.kind == ControlKind::kCheckBox) {
        button = new QCheckBox(parent);
      } else {
        auto* radio = new QRadioButton(parent);
        // The window checks and unchecks the group, not Qt.
        radio->setAutoExclusive(false);
        button = radio;
      }
      QObject::connect(button, &QAbstractButton::clicked, context,
                       [act, id] { act([id](ui::Window& w) { w.Click(id); }); });
      cv.widget = button;
      break;
    }
    case ControlKind::kLabel: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      Qt::Alignment align = Qt::AlignLeft;
      if (st & style::kCenter) align = Qt::AlignHCenter;
      else if (st & style::kRight) align = Qt::AlignRight;
      label->setAlignment(align | Qt::AlignTop);
      cv.widget = label;
      break;
    }
    case ControlKind::kGroupBox: {
      auto* box = new QGroupBox(parent);
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      box->setFocusPolicy(Qt::NoFocus);
      cv.widget = box;
      break;
    }
    case ControlKind::kEdit: {
      QWidget* edit = nullptr;
      if (st & style::kMultiLine) {
        auto* text = new MultiLineEdit(parent);
        text->setLineWrapMode((st & style::kHScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        text->setVerticalScrollBarPolicy((st & style::kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        text->setHorizontalScrollBarPolicy((st & style::kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        text->setTabChangesFocus(true);
        QObject::connect(text, &QPlainTextEdit::textChanged, context, [this, act, id, text] {
          if (syncing_ > 0) return;
          const std::string typed = ToModelText(text->toPlainText());
          act([id, typed](ui::Window& w) { w.Type(id, typed); });
        });
        edit = text;
      } else {
        auto* line = new QLineEdit(parent);
        if (st & style::kNumber) {
          line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        }
        if (st & style::kPassword) line->setEchoMode(QLineEdit::Password);
        if (st & style::kCenter) line->setAlignment(Qt::AlignCenter);
        line->setTextMargins(1, 0, 1, 0);
        // The window filters and cuts the text (digits, upper case, GBK byte
        // limit); the sync afterwards shows what it kept.
        QObject::connect(line, &QLineEdit::textEdited, context, [act, id](const QString& text) {
          const std::string typed = text.toStdString();
          act([id, typed](ui::Window& w) { w.Type(id, typed); });
        });
        edit = line;
      }
      edit->installEventFilter(new FocusOutFilter(edit, [act, id] {
        act([id](ui::Window& w) { w.LeaveField(id); });
      }));
      cv.widget = edit;
      break;
    }
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox: {
      auto* combo = new QComboBox(parent);
      const bool editable = c.tpl.kind == ControlKind::kComboBox;
      combo->setEditable(editable);
      if (editable) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, context, [act, id](const QString& text) {
          const std::string typed = text.toStdString();
          act([id, typed](ui::Window& w) { w.Type(id, typed); });
        });
        cv.inner = combo->lineEdit();
      }
      QObject::connect(combo, &QComboBox::activated, context, [act, id](int item) {
        act([id, item](ui::Window& w) { w.SelectItem(id, item); });
      });
      cv.widget = combo;
      break;
    }
    case ControlKind::kListBox: {
      auto* list = new QListWidget(parent);
      list->setHorizontalScrollBarPolicy((st & style::kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      list->setVerticalScrollBarPolicy((st & style::kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      list->setTextElideMode(Qt::ElideNone);
      list->setUniformItemSizes(true);
      QObject::connect(list, &QListWidget::currentRowChanged, context, [act, id](int row) {
        if (row < 0) return;
        act([id, row](ui::Window& w) { w.SelectItem(id, row); });
      });
      QObject::connect(list, &QListWidget::itemDoubleClicked, context, [act, id, list](QListWidgetItem* item) {
        const int row = list->row(item);
        act([id, row](ui::Window& w) { w.DoubleClickItem(id, row); });
      });
      cv.widget = list;
      break;
    }
    case ControlKind::kSpin: {
      auto* arrows = new SpinArrows(parent);
      QObject::connect(arrows->up, &QToolButton::clicked, context,
                       [act, id] { act([id](ui::Window& w) { w.PressSpin(id, 1); }); });
      QObject::connect(arrows->down, &QToolButton::clicked, context,
                       [act, id] { act([id](ui::Window& w) { w.PressSpin(id, -1); }); });
      cv.parts = {arrows->up, arrows->down};
      cv.widget = arrows;
      break;
    }
    case ControlKind::kTrackBar: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setTickPosition((st & style::kNoTicks) ? QSlider::NoTicks : QSlider::TicksBelow);
      QObject::connect(slider, &QSlider::valueChanged, context, [act, id](int value) {
        act([id, value](ui::Window& w) { w.Slide(id, value); });
      });
      if (st & style::kToolTips) {
        QObject::connect(slider, &QSlider::sliderMoved, slider, [slider](int value) {
          QToolTip::showText(QCursor::pos(), QString::number(value), slider);
        });
      }
      cv.widget = slider;
      break;
    }
    case ControlKind::kTab: {
      auto* tabs = new TabControl(parent);
      QObject::connect(tabs->bar, &QTabBar::currentChanged, context, [act, id](int item) {
        if (item < 0) return;
        act([id, item](ui::Window& w) { w.SelectItem(id, item); });
      });
      tabs->bar->onHot = [this, handle, index](int hot) {
        if (syncing_ > 0) return;
        auto it = views_.find(handle);
        if (it == views_.end()) return;
        it->second->hotTab = hot;
        ApplyTabColours(*it->second, index);
      };
      cv.inner = tabs->bar;
      cv.widget = tabs;
      break;
    }
    case ControlKind::kStatusBar: {
      auto* bar = new QWidget(parent);
      cv.widget = bar;
      break;
    }
    case ControlKind::kIcon: {
      auto* icon = new QLabel(parent);
      icon->setPixmap(ApplicationIcon().pixmap(32, 32));
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      cv.widget = icon;
      break;
    }
  }
  if (!cv.widget) return;
  if (c.tpl.kind == ControlKind::kGroupBox) cv.widget->lower();
  PlaceControl(view, index);
  if (c.tpl.kind == ControlKind::kStatusBar) LayoutStatusBar(view, index);
}

void QtHost::PlaceControl(View& view, std::size_t index) {
  const ui::Control& c = view.window->controls()[index];
  QWidget* widget = view.controls[index].widget;
  if (!widget) return;
  const ui::Rect& r = c.tpl.rect;
  const int x = baseUnits_.ToPixelsX(r.x);
  const int y = baseUnits_.ToPixelsY(r.y);
  const int width = baseUnits_.ToPixelsX(r.right()) - x;
  int height = baseUnits_.ToPixelsY(r.bottom()) - y;
  // A combo box's rectangle includes its drop-down list; closed, it is one line high.
  if (c.tpl.kind == ControlKind::kComboBox || c.tpl.kind == ControlKind::kDropDownList) {
    height = ComboHeight(baseUnits_);
  }
  widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

void QtHost::LayoutStatusBar(View& view, std::size_t index) {
  if (!view.client || index >= view.controls.size()) return;
  ControlView& cv = view.controls[index];
  QWidget* bar = cv.widget;
  if (!bar) return;
  const ui::Control& c = view.window->controls()[index];
  const int width = view.client->width();
  const int height = StatusBarHeight(baseUnits_);
  bar->setGeometry(0, view.client->height() - height, width, height);
  bar->raise();
  std::vector<Span> spans = StatusPartSpans(c.statusEdges, width);
  if (spans.empty()) spans.push_back({0, width});  // without parts: one part, the whole bar
  while (cv.parts.size() < spans.size()) {
    auto* label = new QLabel(bar);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(2, 0, 2, 0);
    label->show();
    cv.parts.emplace_back(label);
  }
  while (cv.parts.size() > spans.size()) {
    delete cv.parts.back().data();
    cv.parts.pop_back();
  }
  for (std::size_t i = 0; i < spans.size(); ++i) {
    auto* label = static_cast<QLabel*>(cv.parts[i].data());
    if (!label) continue;
    // Parts are separated by a small gap, like the platform's status window.
    const int right = i + 1 < spans.size() ? spans[i].right - 2 : spans[i].right;
    label->setGeometry(spans[i].left, 2, std::max(0, right - spans[i].left), height - 2);
    const std::string text = i < c.statusTexts.size() ? c.statusTexts[i] : std::string();
    label->setText(Q(text));
  }
}

void QtHost::SyncAll(View& view) {
  for (std::size_t i = 0; i < view.controls.size(); ++i) SyncControl(view, i);
}

void QtHost::SyncWindow(View& view) {
  if (!view.top || !view.window) return;
  SyncGuard guard(syncing_);
  if (view.top->isWindow()) view.top->setWindowTitle(Q(view.window->Caption()));
  view.top->setVisible(view.window->IsVisible());
}

void QtHost::ApplyTabColours(View& view, std::size_t index) {
  if (index >= view.controls.size() || !view.window) return;
  auto* bar = qobject_cast<QTabBar*>(view.controls[index].inner.data());
  if (!bar) return;
  const ui::Control& c = view.window->controls()[index];
  for (int i = 0; i < bar->count(); ++i) {
    bar->setTabTextColor(i, TabTextColour(c, i, view.hotTab, bar->palette()));
  }
}

void QtHost::SyncControl(View& view, std::size_t index) {
  if (!view.window || index >= view.controls.size() || index >= view.window->controls().size()) return;
  ControlView& cv = view.controls[index];
  QWidget* widget = cv.widget;
  if (!widget) return;
  SyncGuard guard(syncing_);
  const QSignalBlocker blockWidget(widget);
  const QSignalBlocker blockInner(cv.inner.data());
  const ui::Control& c = view.window->controls()[index];

  widget->setVisible(c.visible);
  widget->setEnabled(c.enabled);
  widget->setToolTip(Q(c.toolTip));
  QPalette palette = QApplication::palette(widget);
  if (c.textColor) {
    const QColor colour = ColorFromRef(*c.textColor);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
      palette.setColor(QPalette::Active, role, colour);
      palette.setColor(QPalette::Inactive, role, colour);
    }
  }
  if (c.tpl.kind == ControlKind::kEdit && c.readOnly) {
    // A read-only field looks like the dialog's background, as on the platform.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  }
  if (widget->palette() != palette) widget->setPalette(palette);

  switch (c.tpl.kind) {
    case ControlKind::kButton:
    case ControlKind::kDefaultButton:
      static_cast<QPushButton*>(widget)->setText(Q(c.text));
      break;
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton: {
      auto* button = static_cast<QAbstractButton*>(widget);
      button->setText(Q(c.text));
      button->setChecked(c.check != 0);
      break;
    }
    case ControlKind::kLabel:
      static_cast<QLabel*>(widget)->setText(Q(c.text));
      break;
    case ControlKind::kGroupBox:
      static_cast<QGroupBox*>(widget)->setTitle(Q(c.text));
      break;
    case ControlKind::kEdit:
      if (IsMultiLineEdit(c)) {
        auto* text = static_cast<QPlainTextEdit*>(widget);
        text->setReadOnly(c.readOnly);
        SetPlainText(text, ToViewText(c.text));
      } else {
        auto* line = static_cast<QLineEdit*>(widget);
        line->setReadOnly(c.readOnly);
        SetLineText(line, Q(c.text));
      }
      break;
    case ControlKind::kDropDownList:
    case ControlKind::kComboBox: {
      auto* combo = static_cast<QComboBox*>(widget);
      const QStringList items = ItemsOf(c);
      if (ItemsOf(*combo) != items) {
        combo->clear();
        combo->addItems(items);
      }
      if (combo->currentIndex() != c.curSel) combo->setCurrentIndex(c.curSel);
      if (combo->isEditable() && combo->lineEdit() && combo->currentText() != Q(c.text)) {
        SetLineText(combo->lineEdit(), Q(c.text));
      }
      break;
    }
    case ControlKind::kListBox: {
      auto* list = static_cast<QListWidget*>(widget);
      const QStringList items = ItemsOf(c);
      QStringList shown;
      for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
      if (shown != items) {
        list->clear();
        list->addItems(items);
      }
      const int rowHeight = list->fontMetrics().height() + 2;
      for (int i = 0; i < list->count(); ++i) {
        // The scroll width is the program's, not measured from the texts.
        list->item(i)->setSizeHint(c.horizontalExtent > 0 ? QSize(c.horizontalExtent, rowHeight) : QSize());
      }
      if (list->currentRow() != c.curSel) list->setCurrentRow(c.curSel);
      break;
    }
    case ControlKind::kSpin:
      break;
    case ControlKind::kTrackBar: {
      auto* slider = static_cast<QSlider*>(widget);
      slider->setRange(std::min(c.rangeMin, c.rangeMax), std::max(c.rangeMin, c.rangeMax));
      slider->setValue(c.pos);
      break;
    }
    case ControlKind::kTab: {
      auto* bar = static_cast<QTabBar*>(cv.inner.data());
      if (!bar) break;
      QStringList shown;
      for (int i = 0; i < bar->count(); ++i) shown << bar->tabText(i);
      const QStringList items = ItemsOf(c);
      if (shown != items) {
        while (bar->count() > 0) bar->removeTab(0);
        for (const QString& item : items) bar->addTab(item);
      }
      if (c.curSel >= 0 && c.curSel < bar->count() && bar->currentIndex() != c.curSel) {
        bar->setCurrentIndex(c.curSel);
      }
      ApplyTabColours(view, index);
      break;
    }
    case ControlKind::kStatusBar:
      LayoutStatusBar(view, index);
      break;
    case ControlKind::kIcon:
      break;
  }
}

template <typename Action>
void QtHost::UserAction(ui::WindowHandle handle, std::size_t index, Action action) {
  if (syncing_ > 0) return;
  ui::Window* window = Find(handle);
  if (!window) return;
  action(*window);
  // The handler may have closed the window; look it up again.
  auto it = views_.find(handle);
  if (it != views_.end()) SyncControl(*it->second, index);
}

bool QtHost::HandleKey(ui::WindowHandle handle, int key) {
  if (syncing_ > 0) return false;
  ui::Window* window = Find(handle);
  if (!window) return false;
  if (key == Qt::Key_Escape) {
    window->PressEscape();
    return true;
  }
  window->PressEnter();
  return true;
}

void QtHost::Unregister(ui::Window& window) {
  const ui::WindowHandle handle = window.handle();
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == handle) {
      it->second->stop();
      it->second->deleteLater();
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  auto it = views_.find(handle);
  if (it == views_.end()) return;
  // Out of the map first: the window is being destroyed, and hiding its
  // widgets moves the focus, which must not reach it any more.
  std::unique_ptr<View> view = std::move(it->second);
  views_.erase(it);
  if (view->modalLoop) view->modalLoop->exit(ui::kIdCancel);
  if (auto* widget = dynamic_cast<WindowWidget*>(view->top.data())) {
    widget->onKey = nullptr;
    widget->onClose = nullptr;
    widget->hide();
    // A widget's own signal may be the reason the window goes away.
    widget->deleteLater();
    dying_.emplace_back(widget);
  }
  dying_.erase(std::remove_if(dying_.begin(), dying_.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
               dying_.end());
}

void QtHost::ControlChanged(ui::Window& window, int controlId) {
  View* view = ViewOf(window);
  if (!view) return;
  const auto& controls = window.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].tpl.id == controlId) {
      SyncControl(*view, i);
      return;
    }
  }
}

void QtHost::ControlTextAppended(ui::Window& window, int controlId, std::size_t appendedBytes) {
  View* view = ViewOf(window);
  if (!view) return;
  const auto& controls = window.controls();
  for (std::size_t i = 0; i < controls.size() && i < view->controls.size(); ++i) {
    if (controls[i].tpl.id != controlId) continue;
    const ui::Control& c = controls[i];
    auto* edit = qobject_cast<QPlainTextEdit*>(view->controls[i].widget.data());
    const std::size_t before = c.text.size() - std::min(appendedBytes, c.text.size());
    // A CR LF cut by the join would show as two line breaks: lay it out afresh then.
    const bool splitsCrLf = before > 0 && before < c.text.size() && c.text[before - 1] == '\r' &&
                            c.text[before] == '\n';
    if (!edit || !IsMultiLineEdit(c) || appendedBytes > c.text.size() || splitsCrLf) {
      SyncControl(*view, i);
      return;
    }
    SyncGuard guard(syncing_);
    const QSignalBlocker block(edit);
    AppendPlainText(edit, ToViewText(c.text.substr(before)));
    return;
  }
}

void QtHost::WindowChanged(ui::Window& window) {
  if (View* view = ViewOf(window)) SyncWindow(*view);
}

QMargins QtHost::FrameMargins(const View& view) const {
  if (!view.top || !view.top->isWindow()) return {};
  if (!view.top->isVisible()) return frameMargins_;
  const QRect frame = view.top->frameGeometry();
  const QRect inner = view.top->geometry();
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
  // A window that was never shown has no frame yet; it will get the usual one.
  if (!margins.isNull()) frameMargins_ = margins;
  return margins;
}

ui::Rect QtHost::WindowRect(const ui::Window& window) const {
  const View* view = ViewOf(window);
  if (!view || !view->top) return {};
  if (!view->top->isWindow()) {
    const QRect r = view->top->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  // A top-level position is that of its frame.
  const QMargins m = FrameMargins(*view);
  const QPoint at = view->top->isVisible() ? view->top->frameGeometry().topLeft() : view->top->pos();
  return {at.x(), at.y(), view->top->width() + m.left() + m.right(), view->top->height() + m.top() + m.bottom()};
}

ui::Size QtHost::ClientSize(const ui::Window& window) const {
  const View* view = ViewOf(window);
  if (!view || !view->client) return {};
  return {view->client->width(), view->client->height()};
}

void QtHost::MoveWindow(ui::Window& window, const ui::Rect& rect) {
  View* view = ViewOf(window);
  if (!view || !view->top) return;
  if (view->top->isWindow()) {
    const QMargins m = FrameMargins(*view);
    ResizeClient(*view, rect.width - m.left() - m.right(), rect.height - m.top() - m.bottom() - MenuHeight(*view));
    view->top->move(rect.x, rect.y);
  } else {
    view->top->setGeometry(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
    ResizeClient(*view, rect.width, rect.height);
  }
  window.SetRectPixels(WindowRect(window));
}

void QtHost::SetFocus(ui::Window& window) {
  View* view = ViewOf(window);
  if (!view || !view->top) return;
  if (view->top->isWindow()) view->top->activateWindow();
  view->top->setFocus();
}

ui::Size QtHost::DesktopSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {1024, 768};
  const QRect r = screen->availableGeometry();
  return {r.width(), r.height()};
}

int QtHost::RunModal(ui::Window& window, ui::Window*) {
  if (quitStatus_) return ui::kIdCancel;
  // The dialog may have ended itself while it initialised.
  if (window.ModalEnded()) return window.modalResult();
  View* view = ViewOf(window);
  if (!view || !view->top) return ui::kIdCancel;
  view->top->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  view->modalLoop = &loop;
  modalLoops_.push_back(&loop);
  window.Show(true);
  if (!window.ModalEnded() && !quitStatus_) loop.exec();
  modalLoops_.erase(std::remove(modalLoops_.begin(), modalLoops_.end(), &loop), modalLoops_.end());
  if (View* still = ViewOf(window)) {
    still->modalLoop = nullptr;
    window.Show(false);
    if (still->top) still->top->setWindowModality(Qt::NonModal);
  }
  return window.ModalEnded() ? window.modalResult() : ui::kIdCancel;
}

void QtHost::EndModal(ui::Window& window, int result) {
  View* view = ViewOf(window);
  if (view && view->modalLoop) view->modalLoop->exit(result);
}

void QtHost::SetTimer(ui::Window& window, int timerId, int milliseconds) {
  const ui::WindowHandle handle = window.handle();
  QTimer*& timer = timers_[{handle, timerId}];
  if (!timer) {
    timer = new QTimer(receiver_.get());
    // Response time-outs are counted in milliseconds, not within 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timerId] {
      if (ui::Window* w = Find(handle)) w->DispatchTimer(timerId);
    });
  }
  timer->start(std::max(milliseconds, 1));
}

void QtHost::KillTimer(ui::Window& window, int timerId) {
  auto it = timers_.find({window.handle(), timerId});
  if (it == timers_.end()) return;
  // Stopped, not deleted: the timer may be the one whose handler is running.
  it->second->stop();
}

void QtHost::Post(ui::WindowHandle target, ui::Message message) {
  QMetaObject::invokeMethod(
      receiver_.get(),
      [this, target, message = std::move(message)] {
        ui::Window* window = Find(target);
        if (window && window->Exists()) window->DispatchMessage(message);
      },
      Qt::QueuedConnection);
}

int QtHost::MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                       unsigned flags) {
  if (quitStatus_) return (flags & ui::mb::kButtonMask) == ui::mb::kYesNo ? ui::kIdNo : ui::kIdCancel;
  QWidget* parent = owner ? WidgetOf(*owner) : nullptr;
  if (parent) parent = parent->window();
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & ui::mb::kIconMask) {
    case ui::mb::kIconError: icon = QMessageBox::Critical; break;
    case ui::mb::kIconQuestion: icon = QMessageBox::Question; break;
    case ui::mb::kIconWarning: icon = QMessageBox::Warning; break;
    case ui::mb::kIconInformation: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox box(icon, Q(caption.empty() ? applicationTitle() : caption), ToViewText(text),
                  QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  int escapeAnswer = ui::kIdCancel;
  switch (flags & ui::mb::kButtonMask) {
    case ui::mb::kOkCancel: {
      QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
      QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
      box.setDefaultButton(ok);
      box.setEscapeButton(cancel);
      answers = {{ok, ui::kIdOk}, {cancel, ui::kIdCancel}};
      break;
    }
    case ui::mb::kYesNo: {
      QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
      QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
      box.setDefaultButton(yes);
      box.setEscapeButton(no);
      answers = {{yes, ui::kIdYes}, {no, ui::kIdNo}};
      escapeAnswer = ui::kIdNo;
      break;
    }
    default: {
      QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
      box.setDefaultButton(ok);
      box.setEscapeButton(ok);
      answers = {{ok, ui::kIdOk}};
      escapeAnswer = ui::kIdOk;
      break;
    }
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, answer] : answers) {
    if (button == clicked) return answer;
  }
  return escapeAnswer;
}

std::optional<std::string> QtHost::FileDialog(ui::Window* owner, const ui::FileDialogRequest& request) {
  if (quitStatus_) return std::nullopt;
  QWidget* parent = owner ? WidgetOf(*owner) : nullptr;
  if (parent) parent = parent->window();
  QFileDialog dialog(parent, request.save ? QStringLiteral("另存为") : QStringLiteral("打开"));
  // Qt's own dialog, so that its texts can be Chinese on every desktop; the
  // overwrite question is asked below in Chinese as well.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(Q(request.defaultExtension));
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
  dialog.setLabelText(QFileDialog::Accept, request.save ? QStringLiteral("保存") : QStringLiteral("打开"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  if (!request.proposedName.empty()) dialog.selectFile(Q(request.proposedName));
  while (true) {
    if (dialog.exec() != QDialog::Accepted || quitStatus_) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    const std::string path = WithDefaultExtension(chosen.front().toStdString(), request.defaultExtension);
    if (!request.save || !request.overwritePrompt || !QFileInfo::exists(Q(path))) return path;
    const int answer = MessageBox(owner, path + " 已存在。\n要替换它吗?", "确认另存为",
                                  ui::mb::kYesNo | ui::mb::kIconWarning);
    if (answer == ui::kIdYes) return path;
    dialog.selectFile(Q(path));
  }
}

void QtHost::Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t QtHost::TickCount() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(elapsed.count());
}

ui::LocalTime QtHost::Now() const {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

void QtHost::Quit(int status) {
  if (!quitStatus_) quitStatus_ = status;
  std::vector<ui::WindowHandle> modal;
  for (const auto& [handle, view] : views_) {
    if (view->window && view->window->IsModalRunning() && !view->window->ModalEnded()) modal.push_back(handle);
  }
  for (ui::WindowHandle handle : modal) {
    if (ui::Window* w = Find(handle); w && !w->ModalEnded()) w->EndDialog(ui::kIdCancel);
  }
  for (QEventLoop* loop : modalLoops_) loop->exit(ui::kIdCancel);
  // Message boxes and file dialogs run loops of their own. The application's
  // own loop is left alone: the program ends when its main window's run
  // returns, and QCoreApplication::exit would stop every later loop at once.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace trainradio::gui
