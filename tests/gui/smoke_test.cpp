// Builds dialogs through the Qt host on the offscreen platform and writes a
// PNG of each for a person to look at. Add a dialog with one SaveScreenshot call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "control_gallery.h"
#include "gui/qt_host.h"
#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

using ::testing::IsEmpty;

TEST(GuiSmokeTest, ControlGalleryRendersEveryKindOfControl) {
  QtHost host;
  ControlGallery gallery(host);
  gallery.Create(nullptr);
  GalleryPage page(host);
  page.Create(&gallery);
  // The page sits inside the tab control, below its tabs.
  const QWidget* tab = host.ControlWidget(gallery, kGalleryTab);
  ASSERT_NE(tab, nullptr);
  // The page is set 4 px in from each side and 28 px down for the tabs: x + 4 with width - 8
  // leaves 4 px on both sides, and y + 28 with height - 32 leaves 4 px under the page.
  page.MoveWindow({tab->x() + 4, tab->y() + 28, tab->width() - 8, tab->height() - 32});
  page.Show(true);
  gallery.Show(true);

  // SaveScreenshot gives the path of the written PNG, and the test treats an empty path as a
  // failed save.
  const std::string path = SaveScreenshot(gallery, "control_gallery");
  ASSERT_FALSE(path.empty());
  EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 0);
  // ClippedTexts lists texts that do not fit their controls, so an empty list means every text in
  // the gallery and its page fits.
  EXPECT_THAT(ClippedTexts(gallery), IsEmpty());
  EXPECT_THAT(ClippedTexts(page), IsEmpty());
}

TEST(GuiSmokeTest, MessageBoxAndFileDialogSpeakChinese) {
  QtHost host;
  std::string boxPicture;
  // Registered before the call because MessageBox blocks until the box closes; the callback takes
  // the picture and then closes the box with Escape.
  OnNextModalDialog([&](QWidget* box) {
    boxPicture = SaveScreenshot(box, "message_box");
    PressKey(box, Qt::Key_Escape);
  });
  host.MessageBox(nullptr, "操作失败！请检查设备连接是否正常？", "提示", ui::mb::kOkCancel | ui::mb::kIconQuestion);
  EXPECT_FALSE(boxPicture.empty());

  // A folder as a technician keeps it: files of several radios and a folder per line.
  QTemporaryDir folder;
  // A subfolder and three .ini files, one with a Chinese name, so the dialog pictures show both
  // folders and files.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("线路2")));
  for (const QString& name : {QStringLiteral("Train.ini"), QStringLiteral("站台.ini"), QStringLiteral("ProTest.ini")}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[TelSet]\r\n");
  }
  ui::FileDialogRequest request{true, "配置文件(*.ini)|*.ini||", "ini", "Train", true};
  request.initialFolder = folder.path().toStdString();
  // The same request is shown once as a save dialog and once as an open dialog, each with its own
  // picture.
  for (const bool save : {true, false}) {
    request.save = save;
    std::string dialogPicture;
    OnNextModalDialog([&](QWidget* dialog) {
      WaitUntil([] { return false; }, 300);  // the folder is read in the background
      dialogPicture = SaveScreenshot(dialog, save ? "file_dialog_save" : "file_dialog_open");
      PressKey(dialog, Qt::Key_Escape);
    });
    host.FileDialog(nullptr, request);
    EXPECT_FALSE(dialogPicture.empty());
  }
}

// Of the nine controls, only the four whose text is longer than their box are expected; the
// two-line label wraps to fit, and the hidden button is not reported.
TEST(ClippedTextsTest, FindsTextsThatDoNotFitTheirControls) {
  QtHost host;
  ui::DialogTemplate t;
  t.id = 9300;
  t.width = 300;
  t.height = 100;
  t.controls = {
      {ui::kIdStatic, ui::ControlKind::kLabel, "放得下", {4, 4, 40, 8}},
      {ui::kIdStatic, ui::ControlKind::kLabel, "这一行标签太长了放不下", {4, 14, 40, 8}},
      {ui::kIdStatic, ui::ControlKind::kLabel, "两行高的标签可以换行", {4, 24, 50, 16}},
      {10, ui::ControlKind::kButton, "读取数据", {60, 4, 40, 14}},
      {11, ui::ControlKind::kButton, "读取全部基本参数", {60, 20, 40, 14}},
      {12, ui::ControlKind::kCheckBox, "开机", {110, 4, 40, 10}},
      {13, ui::ControlKind::kCheckBox, "频道切换提示音", {110, 16, 40, 10}},
      {ui::kIdStatic, ui::ControlKind::kGroupBox, "很长很长的分组标题文字", {160, 4, 40, 40}},
      {14, ui::ControlKind::kButton, "隐藏的很长很长的按钮", {60, 40, 20, 14}, ui::style::kHidden},
  };
  ui::Window window(host, t);
  window.Create(nullptr);
  EXPECT_THAT(ClippedTexts(window),
              ::testing::UnorderedElementsAre(::testing::HasSubstr("这一行标签太长了放不下"),
                                              ::testing::HasSubstr("读取全部基本参数"),
                                              ::testing::HasSubstr("频道切换提示音"),
                                              ::testing::HasSubstr("很长很长的分组标题文字")));
}

}  // namespace
}  // namespace trainradio::gui::testing
