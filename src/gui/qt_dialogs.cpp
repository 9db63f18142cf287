#include "gui/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "gui/view_rules.h"
#include "ui/dialog_template.h"
#include "ui/message.h"

namespace trainradio::gui {

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & ui::mb::kIconMask) {
    case ui::mb::kIconError: return QMessageBox::Critical;
    case ui::mb::kIconQuestion: return QMessageBox::Question;
    case ui::mb::kIconWarning: return QMessageBox::Warning;
    case ui::mb::kIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

struct Button {
  const char* text;
  QMessageBox::ButtonRole role;
  int answer;
};

// The buttons of a message box in their order: the first is the default one,
// the last one answers Escape.
std::vector<Button> ButtonsOf(unsigned flags) {
  switch (flags & ui::mb::kButtonMask) {
    case ui::mb::kOkCancel:
      return {{"确定", QMessageBox::AcceptRole, ui::kIdOk}, {"取消", QMessageBox::RejectRole, ui::kIdCancel}};
    case ui::mb::kYesNo:
      return {{"是", QMessageBox::YesRole, ui::kIdYes}, {"否", QMessageBox::NoRole, ui::kIdNo}};
    default:
      return {{"确定", QMessageBox::AcceptRole, ui::kIdOk}};
  }
}

}  // namespace

int QtDialogs::MessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                          unsigned flags) const {
  if (quitting_()) return (flags & ui::mb::kButtonMask) == ui::mb::kYesNo ? ui::kIdNo : ui::kIdCancel;
  QMessageBox box(IconOf(flags), QtText(caption), ToViewText(text), QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  const std::vector<Button> buttons = ButtonsOf(flags);
  std::vector<QPushButton*> shown;
  for (const Button& button : buttons) shown.push_back(box.addButton(QString::fromUtf8(button.text), button.role));
  box.setDefaultButton(shown.front());
  box.setEscapeButton(shown.back());
  box.exec();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == box.clickedButton()) return buttons[i].answer;
  }
  return buttons.back().answer;
}

std::optional<std::string> QtDialogs::FileDialog(QWidget* parent, const ui::FileDialogRequest& request) const {
  if (quitting_()) return std::nullopt;
  QFileDialog dialog(parent, request.save ? QStringLiteral("另存为") : QStringLiteral("打开"));
  // Qt's own dialog, so that its texts can be Chinese on every desktop; the
  // overwrite question is asked below in Chinese as well.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QtText(request.defaultExtension));
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型:"));
  dialog.setLabelText(QFileDialog::Accept, request.save ? QStringLiteral("保存") : QStringLiteral("打开"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  if (!request.proposedName.empty()) dialog.selectFile(QtText(request.proposedName));
  while (true) {
    if (dialog.exec() != QDialog::Accepted || quitting_()) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    const std::string path = WithDefaultExtension(chosen.front().toStdString(), request.defaultExtension);
    if (!request.save || !request.overwritePrompt || !QFileInfo::exists(QtText(path))) return path;
    const int answer = MessageBox(parent, path + " 已存在。\n要替换它吗?", "确认另存为",
                                  ui::mb::kYesNo | ui::mb::kIconWarning);
    if (answer == ui::kIdYes) return path;
    dialog.selectFile(QtText(path));
  }
}

void QtDialogs::RejectOpenDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace trainradio::gui
