// Message boxes and file dialogs of the Qt host.

#include "gui/qt_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <utility>

#include "gui_test_support.h"
#include "ui/window.h"

namespace trainradio::gui {
namespace {

using testing::PressKey;
using testing::SmallDialog;

// The widget must be a QMessageBox. Sorting makes comparisons independent of the platform's button
// order.
QStringList ButtonTexts(QWidget* box) {
  QStringList texts;
  for (auto* button : qobject_cast<QMessageBox*>(box)->buttons()) texts << button->text();
  texts.sort();
  return texts;
}

TEST(QtHostMessageBoxTest, ChineseButtonsAndTheAnswerOfTheButtonPressed) {
  QtHost host;
  // Created so the message box has an owner window.
  ui::Window owner(host, SmallDialog(950));
  owner.Create(nullptr);
  struct Case {
    unsigned flags;
    QString press;
    QStringList buttons;
    int answer;
    QMessageBox::Icon icon;
  };
  // Each case maps flags to the sorted button texts, the button to press, the returned id and the
  // icon. A case without an icon flag expects NoIcon.
  const Case cases[] = {
      {ui::mb::kOk | ui::mb::kIconWarning, QStringLiteral("确定"), {QStringLiteral("确定")}, ui::kIdOk, QMessageBox::Warning},
      {ui::mb::kOkCancel | ui::mb::kIconQuestion, QStringLiteral("取消"),
       {QStringLiteral("取消"), QStringLiteral("确定")}, ui::kIdCancel, QMessageBox::Question},
      {ui::mb::kOkCancel, QStringLiteral("确定"), {QStringLiteral("取消"), QStringLiteral("确定")}, ui::kIdOk, QMessageBox::NoIcon},
      {ui::mb::kYesNo | ui::mb::kIconError, QStringLiteral("否"), {QStringLiteral("否"), QStringLiteral("是")}, ui::kIdNo, QMessageBox::Critical},
      {ui::mb::kYesNo | ui::mb::kIconInformation, QStringLiteral("是"), {QStringLiteral("否"), QStringLiteral("是")}, ui::kIdYes, QMessageBox::Information},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    QStringList shownButtons;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Armed anew for each case, because each poll handles only one dialog. The callback only
    // records what was shown, and the checks run after MessageBox returns.
    testing::OnNextModalDialog([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      shownButtons = ButtonTexts(box);
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      for (auto* button : box->buttons()) {
        // Clicking closes the box, so the blocked MessageBox call returns the id of that button.
        if (button->text() == c.press) button->click();
      }
    });
    EXPECT_EQ(owner.MessageBox("操作失败！请检查设备连接是否正常？", "提示", c.flags), c.answer);
    EXPECT_EQ(shownButtons, c.buttons);
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("操作失败！请检查设备连接是否正常？"));
    EXPECT_EQ(icon, c.icon);
  }
}

TEST(QtHostMessageBoxTest, EscapeAnswersCancelOrNo) {
  QtHost host;
  // With only an OK button, Escape still answers OK.
  for (auto [flags, answer] : {std::pair{ui::mb::kOkCancel, ui::kIdCancel}, std::pair{ui::mb::kYesNo, ui::kIdNo},
                               std::pair{ui::mb::kOk, ui::kIdOk}}) {
    SCOPED_TRACE(flags);
    testing::OnNextModalDialog([](QWidget* box) { PressKey(box, Qt::Key_Escape); });
    EXPECT_EQ(host.MessageBox(nullptr, "是否脱机工作?", "连接失败", flags), answer);
  }
}

TEST(QtHostMessageBoxTest, EnterAnswersTheDefaultButton) {
  QtHost host;
  struct Case {
    unsigned flags;
    int answer;
  };
  // OK is the default unless kDefaultButton2 moves it to the second button. kOk alone has no
  // second button, so Enter still answers OK.
  for (const Case& c : {Case{ui::mb::kOkCancel, ui::kIdOk},
                        Case{ui::mb::kOkCancel | ui::mb::kDefaultButton2, ui::kIdCancel},
                        Case{ui::mb::kYesNo | ui::mb::kDefaultButton2, ui::kIdNo},
                        Case{ui::mb::kOk | ui::mb::kDefaultButton2, ui::kIdOk}}) {
    SCOPED_TRACE(c.flags);
    testing::OnNextModalDialog([](QWidget* box) { PressKey(box, Qt::Key_Return); });
    EXPECT_EQ(host.MessageBox(nullptr, "是否继续?", "提问", c.flags), c.answer);
  }
}

TEST(QtHostFileDialogTest, FilterProposedNameAndDefaultExtension) {
  QtHost host;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const ui::FileDialogRequest request{true, "配置文件(*.ini)|*.ini||", "ini", "Train", true};
  QStringList filters;
  QString proposed;
  testing::OnNextModalDialog([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    // fileNameEdit is the object name of the name field in Qt's widget-based file dialog.
    proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    // As a user would: another folder, a name typed without its extension.
    dialog->setDirectory(dir.path());
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("站台"));
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the name
  });
  const auto path = host.FileDialog(nullptr, request);
  // The "name|pattern||" filter becomes one Qt name filter, its text before the first bar.
  EXPECT_EQ(filters, QStringList{QStringLiteral("配置文件(*.ini)")});
  EXPECT_EQ(proposed, QStringLiteral("Train"));
  ASSERT_TRUE(path.has_value());
  // The host appended the default extension to the typed name "站台".
  EXPECT_EQ(*path, dir.filePath(QStringLiteral("站台.ini")).toStdString());

  testing::OnNextModalDialog([](QWidget* widget) { qobject_cast<QDialog*>(widget)->reject(); });
  // A rejected dialog gives no path.
  EXPECT_EQ(host.FileDialog(nullptr, request), std::nullopt);
}

TEST(QtHostFileDialogTest, SavingOverAFileAsksFirst) {
  QtHost host;
  QTemporaryDir dir;
  const QString existing = dir.filePath(QStringLiteral("Train.ini"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const ui::FileDialogRequest request{true, "配置文件(*.ini)|*.ini||", "ini", "Train", true};

  auto chooseExisting = [&] {
    testing::OnNextModalDialog([&](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      dialog->selectFile(existing);
      static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the name
    });
  };
  // `then` runs before the click, so a handler for the next dialog is armed before that dialog
  // opens.
  auto answer = [](const QString& button, std::function<void()> then) {
    testing::OnNextModalDialog([button, then](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->text().contains(QStringLiteral("已存在")));
      for (auto* b : box->buttons()) {
        if (b->text() == button) {
          if (then) then();
          b->click();
        }
      }
    });
  };

  // "是" replaces the file.
  chooseExisting();
  // Armed from a zero-delay timer, so this poll only begins once FileDialog's event loop is
  // running, after the file dialog's own poll was started.
  QTimer::singleShot(0, [&] { answer(QStringLiteral("是"), {}); });
  // "是" accepts the existing file, and its path is returned.
  EXPECT_EQ(host.FileDialog(nullptr, request), existing.toStdString());

  // "否" goes back to the file dialog, which is then cancelled.
  chooseExisting();
  QTimer::singleShot(0, [&] {
    // "否" reopens the file dialog, so a reject for it is armed first.
    answer(QStringLiteral("否"), [] {
      testing::OnNextModalDialog([](QWidget* widget) {
        ASSERT_NE(qobject_cast<QFileDialog*>(widget), nullptr);
        qobject_cast<QDialog*>(widget)->reject();
      });
    });
  });
  EXPECT_EQ(host.FileDialog(nullptr, request), std::nullopt);
}

TEST(QtHostFileDialogTest, OpensInTheFolderAskedForWithDetailsInChineseThatFit) {
  QtHost host;
  EXPECT_FALSE(host.DocumentsFolder().empty());
  QTemporaryDir dir;
  // One folder and one file, so the view should show exactly two rows.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("线路2")));
  QFile file(dir.filePath(QStringLiteral("Train.ini")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ui::FileDialogRequest request{false, "配置文件(*.ini)|*.ini||", "ini", "Train", false};
  request.initialFolder = dir.path().toStdString();

  QString folder;
  QStringList types;
  std::vector<std::pair<QString, int>> details;  // size or date text, room left in its column
  int columnsWidth = 0;
  int viewWidth = 0;
  testing::OnNextModalDialog([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    folder = dialog->directory().absolutePath();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // Rows arrive asynchronously, so this waits inside the dialog's poll callback for both.
    testing::WaitUntil([&] { return view->model()->rowCount(view->rootIndex()) == 2; });
    columnsWidth = view->header()->length();
    viewWidth = view->viewport()->width();
    const QFontMetrics metrics(view->font());
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      types << view->model()->index(row, 2, view->rootIndex()).data().toString();
      // Columns 1 and 3 hold size and date. Each text is stored with the space its column has
      // left.
      for (const int column : {1, 3}) {
        const QString text = view->model()->index(row, column, view->rootIndex()).data().toString();
        if (!text.isEmpty()) details.emplace_back(text, view->header()->sectionSize(column) - metrics.horizontalAdvance(text));
      }
    }
    qobject_cast<QDialog*>(widget)->reject();
  });
  EXPECT_EQ(host.FileDialog(nullptr, request), std::nullopt);
  EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
  types.sort();
  EXPECT_EQ(types, (QStringList{QStringLiteral("INI 文件"), QStringLiteral("文件夹")}));
  EXPECT_LE(columnsWidth, viewWidth);  // no column scrolled out of view
  // The file gives a size and a date, and the folder only a date: 3 texts.
  ASSERT_EQ(details.size(), 3u);  // a folder has no size
  for (const auto& [text, room] : details) {
    EXPECT_GE(room, 12) << text.toStdString();
    // No English month names or units: the only Latin letters are a unit like "KB".
    const bool english = text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
    EXPECT_FALSE(english) << text.toStdString();
  }
}

}  // namespace
}  // namespace trainradio::gui
