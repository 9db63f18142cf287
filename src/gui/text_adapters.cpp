// Edits and combo boxes: widgets the user types into. The window filters and
// cuts what is typed (digits, upper case, GBK byte limit); the sync afterwards
// shows what it kept.

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/control_adapter.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

using ui::ControlKind;
namespace style = ui::style;

// Enter stays in a multi-line editor, also a read-only one; it never reaches
// the window's default button from there. With the return style, plain Enter
// goes to the window and Shift+Enter makes the new line.
class MultiLineEdit : public QPlainTextEdit {
 public:
  explicit MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {}
  bool returnNotifies = false;
  std::function<void()> onReturn;
  // The control's own context-menu items, as the last sync left them.
  std::vector<ui::MenuItem> menuItems;
  std::function<void(int id)> onMenu;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && returnNotifies && !isReadOnly()) {
      if (modifiers == Qt::NoModifier) {
        if (onReturn) onReturn();
        event->accept();
        return;
      }
      if (modifiers == Qt::ShiftModifier) {
        // A plain line break, not the soft one Qt makes of Shift+Enter.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
      }
    }
    QPlainTextEdit::keyPressEvent(event);
    if (enter) event->accept();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    if (!menuItems.empty()) menu->addSeparator();
    for (const auto& item : menuItems) {
      if (item.id == 0 && item.text.empty()) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QtText(item.text));
      action->setCheckable(item.checkable);
      action->setChecked(item.checked);
      QObject::connect(action, &QAction::triggered, this, [this, id = item.id] {
        if (onMenu) onMenu(id);
      });
    }
    menu->exec(event->globalPos());
  }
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

UserAction Type(int id, std::string text) {
  return [id, text = std::move(text)](ui::Window& w) { w.Type(id, text); };
}

void TypingGoesToTheWindow(QLineEdit* line, int id, const ControlSite& site) {
  QObject::connect(line, &QLineEdit::textEdited, site.context,
                   [act = site.act, id](const QString& text) { act(Type(id, text.toStdString())); });
}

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

// A line editor, or a multi-line one for the multi-line style.
class Edit : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    const int id = control.tpl.id;
    QWidget* edit = (control.tpl.style & style::kMultiLine) ? MultiLine(control, site) : Line(control, site);
    edit->installEventFilter(new FocusOutFilter(edit, [act = site.act, id] {
      act([id](ui::Window& w) { w.LeaveField(id); });
    }));
    view.widget = edit;
  }
  void AdjustPalette(const ui::Control& control, QPalette& palette) const override {
    // A read-only field looks like the dialog's background, as on the platform.
    if (control.readOnly) palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  }
  bool Append(const ui::Control& control, std::size_t appendedBytes, ControlView& view) const override {
    auto* text = qobject_cast<QPlainTextEdit*>(view.widget.data());
    if (!text || appendedBytes > control.text.size()) return false;
    const std::size_t before = control.text.size() - appendedBytes;
    // A CR LF cut by the join would show as two line breaks: lay it out afresh then.
    if (before > 0 && appendedBytes > 0 && control.text[before - 1] == '\r' && control.text[before] == '\n') {
      return false;
    }
    QScrollBar* bar = text->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    const QSignalBlocker block(text);
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToViewText(control.text.substr(before)));
    if (atBottom) bar->setValue(bar->maximum());
    return true;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    if (auto* text = qobject_cast<QPlainTextEdit*>(view.widget.data())) {
      if (auto* multi = dynamic_cast<MultiLineEdit*>(text)) multi->menuItems = control.contextMenu;
      text->setReadOnly(control.readOnly);
      SetPlainText(text, ToViewText(control.text));
    } else if (auto* line = qobject_cast<QLineEdit*>(view.widget.data())) {
      line->setReadOnly(control.readOnly);
      SetLineText(line, QtText(control.text));
    }
  }

 private:
  static QWidget* Line(const ui::Control& control, const ControlSite& site) {
    const std::uint32_t st = control.tpl.style;
    auto* line = new QLineEdit(site.parent);
    if (st & style::kNumber) {
      line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
    }
    if (st & style::kPassword) line->setEchoMode(QLineEdit::Password);
    if (st & style::kCenter) line->setAlignment(Qt::AlignCenter);
    line->setTextMargins(1, 0, 1, 0);
    TypingGoesToTheWindow(line, control.tpl.id, site);
    return line;
  }
  static QWidget* MultiLine(const ui::Control& control, const ControlSite& site) {
    auto* text = new MultiLineEdit(site.parent);
    const int id = control.tpl.id;
    text->returnNotifies = (control.tpl.style & style::kReturnNotifies) != 0;
    text->onReturn = [act = site.act, id] { act([id](ui::Window& w) { w.PressReturn(id); }); };
    text->onMenu = [act = site.act](int item) { act([item](ui::Window& w) { w.ChooseMenu(item); }); };
    text->menuItems = control.contextMenu;
    const bool wide = (control.tpl.style & style::kHScroll) != 0;
    text->setLineWrapMode(wide ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    SetScrollBars(text, control.tpl.style);
    text->setTabChangesFocus(true);
    QObject::connect(text, &QPlainTextEdit::textChanged, site.context, [act = site.act, id = control.tpl.id, text] {
      act(Type(id, ToModelText(text->toPlainText())));
    });
    return text;
  }
};

QStringList ShownItems(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

// A drop-down list, with an edit field when the kind is a combo box.
class ComboBox : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    auto* combo = new QComboBox(site.parent);
    const bool editable = control.tpl.kind == ControlKind::kComboBox;
    combo->setEditable(editable);
    if (editable) {
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setCompleter(nullptr);
      TypingGoesToTheWindow(combo->lineEdit(), control.tpl.id, site);
      view.inner = combo->lineEdit();
    }
    QObject::connect(combo, &QComboBox::activated, site.context, [act = site.act, id = control.tpl.id](int item) {
      act([id, item](ui::Window& w) { w.SelectItem(id, item); });
    });
    view.widget = combo;
  }
  // The rectangle includes the drop-down list; closed, the box is one line high.
  void Place(const ui::Control& control, const ui::BaseUnits& units, ControlView& view) const override {
    if (!view.widget) return;
    const QRect r = PlacedRect(control, units, view);
    view.widget->setGeometry(r.x(), r.y(), std::max(r.width(), 0), std::max(units.y + 8, 0));
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    auto* combo = static_cast<QComboBox*>(view.widget.data());
    const QStringList items = ItemsOf(control);
    if (ShownItems(*combo) != items) {
      combo->clear();
      combo->addItems(items);
    }
    if (combo->currentIndex() != control.curSel) combo->setCurrentIndex(control.curSel);
    const QString text = QtText(control.text);
    if (combo->isEditable() && combo->lineEdit() && combo->currentText() != text) {
      SetLineText(combo->lineEdit(), text);
    }
  }
};

}  // namespace

AdapterTable TextAdapters() {
  const ControlAdapter* combo = SingleAdapter<ComboBox>();
  return {{ControlKind::kEdit, SingleAdapter<Edit>()},
          {ControlKind::kDropDownList, combo},
          {ControlKind::kComboBox, combo}};
}

}  // namespace trainradio::gui
