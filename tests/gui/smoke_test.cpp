// Builds dialogs through the Qt host on the offscreen platform and writes a
// PNG of each for a person to look at. Add a dialog with one SaveScreenshot call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>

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
  page.MoveWindow({tab->x() + 4, tab->y() + 28, tab->width() - 8, tab->height() - 32});
  page.Show(true);
  gallery.Show(true);

  const std::string path = SaveScreenshot(gallery, "control_gallery");
  ASSERT_FALSE(path.empty());
  EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 0);
  EXPECT_THAT(ClippedTexts(gallery), IsEmpty());
  EXPECT_THAT(ClippedTexts(page), IsEmpty());
}

}  // namespace
}  // namespace trainradio::gui::testing
