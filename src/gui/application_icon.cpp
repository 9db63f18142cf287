#include "gui/application_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "core/build_info.h"

namespace trainradio::gui {

namespace {

QPixmap DrawRadio(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);
  // Antenna, body, display and speaker grille.
  painter.setPen(QPen(QColor(40, 40, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(21, 9), QPointF(21, 2));
  painter.setPen(QPen(QColor(20, 40, 80), 1.0));
  painter.setBrush(QColor(40, 90, 170));
  painter.drawRoundedRect(QRectF(8, 8.5, 17, 22), 3, 3);
  painter.setBrush(QColor(200, 235, 200));
  painter.drawRect(QRectF(11, 11.5, 11, 6));
  painter.setPen(QPen(QColor(230, 230, 230), 1.2));
  for (int i = 0; i < 3; ++i) painter.drawLine(QPointF(11.5, 21.5 + 2.5 * i), QPointF(21.5, 21.5 + 2.5 * i));
  return pixmap;
}

}  // namespace

QIcon ApplicationIcon() {
  QIcon drawn;
  for (int size : {16, 24, 32, 48, 64}) drawn.addPixmap(DrawRadio(size));
  // The installed icon is the one the menu shows; the drawing serves a run
  // from the build tree.
  return QIcon::fromTheme(QString::fromLatin1(kAppId), drawn);
}

}  // namespace trainradio::gui
