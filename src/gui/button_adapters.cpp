// Buttons, labels, group boxes and the icon: widgets with a text (or a picture)
// and at most a click.

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "gui/application_icon.h"
#include "gui/control_adapter.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

using ui::ControlKind;

void ClickGoesToTheWindow(QAbstractButton* button, int id, const ControlSite& site) {
  QObject::connect(button, &QAbstractButton::clicked, site.context,
                   [act = site.act, id] { act([id](ui::Window& w) { w.Click(id); }); });
}

class PushButton : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    auto* button = new QPushButton(site.parent);
    // Enter on a focused button presses it, as in any dialog.
    button->setAutoDefault(true);
    button->setDefault(control.tpl.kind == ControlKind::kDefaultButton);
    ClickGoesToTheWindow(button, control.tpl.id, site);
    view.widget = button;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    auto* button = static_cast<QPushButton*>(view.widget.data());
    button->setText(QtText(control.text));
    if (control.tpl.shortcut.empty()) return;
    // After the text, which sets the button's keys to its mnemonic. Only a
    // shown and enabled button takes its keys: of two pages with the same
    // keys, the one on screen. The caption has no room to name them.
    button->setShortcut(QKeySequence(QtText(control.tpl.shortcut)));
    if (control.toolTip.empty()) button->setToolTip(QtText(control.text + " (" + control.tpl.shortcut + ")"));
  }
};

class CheckButton : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    QAbstractButton* button = nullptr;
    if (control.tpl.kind == ControlKind::kCheckBox) {
      button = new QCheckBox(site.parent);
    } else {
      auto* radio = new QRadioButton(site.parent);
      // The window checks and unchecks the group, not Qt.
      radio->setAutoExclusive(false);
      button = radio;
    }
    ClickGoesToTheWindow(button, control.tpl.id, site);
    view.widget = button;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    auto* button = static_cast<QAbstractButton*>(view.widget.data());
    button->setText(QtText(control.text));
    button->setChecked(control.check != 0);
  }
};

class Label : public ControlAdapter {
 public:
  void Create(const ui::Control& control, const ControlSite& site, ControlView& view) const override {
    auto* label = new QLabel(site.parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Qt::Alignment align = Qt::AlignLeft;
    if (control.tpl.style & ui::style::kCenter) align = Qt::AlignHCenter;
    else if (control.tpl.style & ui::style::kRight) align = Qt::AlignRight;
    const std::uint32_t style = control.tpl.style;
    if (style & (ui::style::kLarge | ui::style::kLargeText)) {
      QFont font = label->font();
      font.setPointSizeF(font.pointSizeF() * ((style & ui::style::kLarge) ? 3 : 2));
      font.setBold(true);
      label->setFont(font);
    }
    label->setAlignment(align | ((style & ui::style::kLarge) ? Qt::AlignVCenter : Qt::AlignTop));
    view.widget = label;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    static_cast<QLabel*>(view.widget.data())->setText(QtText(control.text));
  }
};

// The program's icon; the control has nothing else to show.
class Icon : public ControlAdapter {
 public:
  void Create(const ui::Control&, const ControlSite& site, ControlView& view) const override {
    auto* icon = new QLabel(site.parent);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.widget = icon;
  }
  void Sync(const ui::Control&, const ui::BaseUnits&, ControlView&) const override {}
};

// A frame with a title; clicks go through it to the controls it frames.
class GroupBox : public ControlAdapter {
 public:
  void Create(const ui::Control&, const ControlSite& site, ControlView& view) const override {
    auto* box = new QGroupBox(site.parent);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    // Behind the controls it frames, whatever their order in the template.
    box->lower();
    view.widget = box;
  }
  void Sync(const ui::Control& control, const ui::BaseUnits&, ControlView& view) const override {
    static_cast<QGroupBox*>(view.widget.data())->setTitle(QtText(control.text));
  }
};

}  // namespace

AdapterTable ButtonAdapters() {
  const ControlAdapter* push = SingleAdapter<PushButton>();
  const ControlAdapter* check = SingleAdapter<CheckButton>();
  return {{ControlKind::kButton, push},
          {ControlKind::kDefaultButton, push},
          {ControlKind::kCheckBox, check},
          {ControlKind::kRadioButton, check},
          {ControlKind::kLabel, SingleAdapter<Label>()},
          {ControlKind::kGroupBox, SingleAdapter<GroupBox>()},
          {ControlKind::kIcon, SingleAdapter<Icon>()}};
}

}  // namespace trainradio::gui
