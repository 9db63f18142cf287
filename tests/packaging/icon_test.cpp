// The menu icon as the desktop shows it: bitmaps rendered from the SVG, and the
// 48 px one beside icons of the desktop's own theme, with a picture of the
// line-up written for a person to look at.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/build_info.h"

namespace trainradio {
namespace {

// Text in the picture needs a (headless) GUI application.
class OffscreenApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "packaging_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kOffscreen =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

QImage BuiltIcon(int size) {
  return QImage(QStringLiteral(TRAINRADIO_ICON_DIR "/%1x%1/").arg(size) + QString::fromLatin1(kAppId) +
                QStringLiteral(".png"));
}

// The box of the pixels that show (alpha above a faint shadow's).
QRect VisibleBox(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QRect box;
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(argb.pixel(x, y)) > 64) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

struct IconSize {
  int pixels;
};

void PrintTo(const IconSize& s, std::ostream* os) { *os << s.pixels << " px"; }

class BuiltIconTest : public ::testing::TestWithParam<IconSize> {};

// A bitmap of the wrong size is scaled blurry by the menu; one without
// transparency shows as a square tile; a drawing lost in its margin looks
// smaller than the icons around it.
TEST_P(BuiltIconTest, IsItsSizeOnATransparentGroundAndFillsIt) {
  const int size = GetParam().pixels;
  const QImage icon = BuiltIcon(size);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(size, size));
  ASSERT_TRUE(icon.hasAlphaChannel());
  for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
    EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
  }
  const QRect visible = VisibleBox(icon);
  EXPECT_GE(visible.height(), size * 85 / 100);
  EXPECT_GE(visible.width(), size * 55 / 100);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BuiltIconTest, ::testing::Values(IconSize{48}, IconSize{128}, IconSize{256}),
                         [](const auto& p) { return std::to_string(p.param.pixels) + "px"; });

// Application icons that Debian's desktop theme ships at 48 px.
const char* const kThemeIcons[] = {"utilities-terminal", "accessories-calculator", "accessories-text-editor",
                                   "system-file-manager", "multimedia-player"};

QImage ThemeIcon(const char* name) {
  return QImage(QStringLiteral("/usr/share/icons/Adwaita/48x48/legacy/") + QString::fromLatin1(name) +
                QStringLiteral(".png"));
}

// Beside the theme's icons, ours must look of a size with them: its drawing
// neither taller than theirs nor much smaller.
TEST(ApplicationIconTest, SitsInALineOfThemeIconsAt48Pixels) {
  const QImage ours = BuiltIcon(48);
  ASSERT_FALSE(ours.isNull());
  std::vector<std::pair<QString, QImage>> lineUp;
  int shortest = 48;
  int tallest = 0;
  for (const char* name : kThemeIcons) {
    const QImage theirs = ThemeIcon(name);
    ASSERT_FALSE(theirs.isNull()) << name << " missing: install adwaita-icon-theme";
    const int height = VisibleBox(theirs).height();
    shortest = std::min(shortest, height);
    tallest = std::max(tallest, height);
    lineUp.emplace_back(QString::fromLatin1(name), theirs);
  }
  lineUp.insert(lineUp.begin() + static_cast<long>(lineUp.size() / 2), {QStringLiteral("trainradio"), ours});

  const int ourHeight = VisibleBox(ours).height();
  EXPECT_LE(ourHeight, tallest + 2);
  EXPECT_GE(ourHeight, shortest - 4);

  // Two rows, a light and a dark desktop, each icon over its name.
  constexpr int kCell = 150;
  constexpr int kRow = 84;
  QImage picture(kCell * static_cast<int>(lineUp.size()), 2 * kRow, QImage::Format_ARGB32);
  QPainter painter(&picture);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const QColor grounds[] = {QColor(0xf6, 0xf5, 0xf4), QColor(0x24, 0x24, 0x24)};
  const QColor inks[] = {QColor(0x24, 0x24, 0x24), QColor(0xf6, 0xf5, 0xf4)};
  for (int row = 0; row < 2; ++row) {
    painter.fillRect(0, row * kRow, picture.width(), kRow, grounds[row]);
    painter.setPen(inks[row]);
    for (std::size_t i = 0; i < lineUp.size(); ++i) {
      const int left = static_cast<int>(i) * kCell;
      painter.drawImage(left + (kCell - 48) / 2, row * kRow + 10, lineUp[i].second);
      painter.drawText(QRect(left, row * kRow + 62, kCell, 16), Qt::AlignCenter, lineUp[i].first);
    }
  }
  painter.end();
  const QString dir = QStringLiteral(TRAINRADIO_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  EXPECT_TRUE(picture.save(dir + QStringLiteral("/icon_48px_beside_theme_icons.png"), "PNG"));
}

}  // namespace
}  // namespace trainradio
