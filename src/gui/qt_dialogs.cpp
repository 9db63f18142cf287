/*
 * Implements the host's message boxes and file dialogs with Qt widgets, giving them Chinese button
 * texts, labels and detail columns. MessageBox turns the program's flag word into an icon and an
 * ordered button list, then maps the clicked button back to an answer id. FileDialog uses Qt's
 * non-native dialog with a proxy model that rewrites the size, type and date columns, and loops so
 * that an overwrite can be confirmed or refused in a message box. Both return at once when the
 * quitting callback reports that the program is ending, and RejectOpenDialogs ends any dialog
 * still running its own loop.
 */
#include "gui/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <vector>

#include "gui/view_rules.h"
#include "ui/dialog_template.h"
#include "ui/message.h"

namespace trainradio::gui {

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  // Only the icon bits are compared; an unknown value shows no icon.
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

// The buttons of a message box in their order: the first is the default one
// unless the flags name the second, the last one answers Escape.
std::vector<Button> ButtonsOf(unsigned flags) {
  // Any button value other than OK/Cancel and Yes/No gives a single OK button.
  switch (flags & ui::mb::kButtonMask) {
    case ui::mb::kOkCancel:
      return {{"确定", QMessageBox::AcceptRole, ui::kIdOk}, {"取消", QMessageBox::RejectRole, ui::kIdCancel}};
    case ui::mb::kYesNo:
      return {{"是", QMessageBox::YesRole, ui::kIdYes}, {"否", QMessageBox::NoRole, ui::kIdNo}};
    default:
      return {{"确定", QMessageBox::AcceptRole, ui::kIdOk}};
  }
}

// Room for a folder's worth of names and the detail columns beside them.
constexpr int kFileDialogWidth = 760;
constexpr int kFileDialogHeight = 460;
constexpr int kColumnPadding = 28;  // the sort arrow and the cell margins
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The detail view's size, type and date columns in the program's language:
// the file model writes them after the system locale and Qt's translations
// leave them in English.
class ChineseDetailsModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Shared with FitDetailColumns so the column is measured in the same format it shows.
  static QString DateText(const QDateTime& time) { return QLocale().toString(time, QLocale::ShortFormat); }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Other roles and a source that is not a file system model pass through unchanged.
    if (role != Qt::DisplayRole || files == nullptr) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn) return DateText(files->lastModified(source));
    if (index.column() == kSizeColumn && !files->isDir(source)) {
      const qint64 bytes = files->size(source);
      // e.g. 900 bytes shows as "900 字节"; 2048 bytes goes to the locale's formatter with one
      // decimal in 1024-based units. Folders keep the source model's text.
      return bytes < 1024 ? QString::number(bytes) + QStringLiteral(" 字节")
                          : QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    }
    if (index.column() == kTypeColumn) {
      const QFileInfo info = files->fileInfo(source);
      if (info.isDir()) return QStringLiteral("文件夹");
      const QString suffix = info.suffix();
      // e.g. report.pdf gives "PDF 文件"; a name with no suffix gives "文件".
      return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Wide enough columns for the longest date and type, whatever an earlier
// run left in Qt's stored dialog state.
void FitDetailColumns(QFileDialog& dialog) {
  // Found by object name inside the non-native dialog; when absent, the columns keep their sizes.
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  const QFontMetrics metrics(view->font());
  // A sample time with two-digit fields throughout, used only to measure the widest short-format
  // date.
  const QDateTime widest(QDate(2026, 12, 28), QTime(23, 58, 58));
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->resizeSection(kDateColumn, metrics.horizontalAdvance(ChineseDetailsModel::DateText(widest)) + kColumnPadding);
  header->resizeSection(kTypeColumn, metrics.horizontalAdvance(QStringLiteral("文件夹")) + kColumnPadding);
  // The size column fits the wider of the longest plain byte count and a formatted size.
  header->resizeSection(kSizeColumn, std::max(metrics.horizontalAdvance(QStringLiteral("1023 字节")),
                                              metrics.horizontalAdvance(QStringLiteral("1023.9 MB"))) +
                                         kColumnPadding);
  // The names take what the other columns leave, so that none of them scrolls out of view.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

int QtDialogs::MessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                          unsigned flags) const {
  // No box is shown while quitting: a Yes/No question answers No, any other box Cancel, even one
  // whose only button is OK.
  if (quitting_()) return (flags & ui::mb::kButtonMask) == ui::mb::kYesNo ? ui::kIdNo : ui::kIdCancel;
  QMessageBox box(IconOf(flags), QtText(caption), ToViewText(text), QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  const std::vector<Button> buttons = ButtonsOf(flags);
  std::vector<QPushButton*> shown;
  for (const Button& button : buttons) shown.push_back(box.addButton(QString::fromUtf8(button.text), button.role));
  // The second-button flag is ignored when there is only one button.
  const bool second = (flags & ui::mb::kDefaultButton2) != 0 && shown.size() > 1;
  box.setDefaultButton(second ? shown[1] : shown.front());
  // The last button answers Escape: Cancel, No or OK depending on the flags.
  box.setEscapeButton(shown.back());
  box.exec();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == box.clickedButton()) return buttons[i].answer;
  }
  // When clickedButton matches none of the buttons, the answer is the last button's, as for
  // Escape.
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
  // The dialog is the proxy's parent, so the proxy is deleted with it.
  dialog.setProxyModel(new ChineseDetailsModel(&dialog));
  if (!request.initialFolder.empty()) dialog.setDirectory(QtText(request.initialFolder));
  if (!request.proposedName.empty()) dialog.selectFile(QtText(request.proposedName));
  dialog.resize(kFileDialogWidth, kFileDialogHeight);
  FitDetailColumns(dialog);
  while (true) {
    // Checked after exec as well: when the program began to end while the dialog was open, nothing
    // is returned even on accept.
    if (dialog.exec() != QDialog::Accepted || quitting_()) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // The overwrite check and the result both use the path with the default extension applied, so
    // the file asked about is the one returned.
    const std::string path = WithDefaultExtension(chosen.front().toStdString(), request.defaultExtension);
    if (!request.save || !request.overwritePrompt || !QFileInfo::exists(QtText(path))) return path;
    const int answer = MessageBox(parent, path + " 已存在。\n要替换它吗?", "确认另存为",
                                  ui::mb::kYesNo | ui::mb::kIconWarning);
    if (answer == ui::kIdYes) return path;
    // On No the dialog opens again with the same name selected, for another choice.
    dialog.selectFile(QtText(path));
  }
}

// Only visible top-level dialogs are rejected; each exec then returns, which MessageBox and
// FileDialog treat as no choice.
void QtDialogs::RejectOpenDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace trainradio::gui
