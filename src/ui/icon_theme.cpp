/*
 * Sets up an installed icon theme when none is configured, and recolours grey one-colour icons.
 * The theme lookup appends each $XDG_DATA_DIRS icons folder to Qt's search paths, then takes the
 * first of three themes found in any of them. InkedIcon samples the icon at five sizes and gives
 * up at the first coloured sample. Otherwise it paints each sample's shape in one colour: fully
 * for the normal state, at 30% opacity for the disabled one.
 */
#include "ui/icon_theme.h"

#include <QColor>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <cstdlib>

namespace sonvarek {

namespace {

// The system's icon folders ($XDG_DATA_DIRS/icons), which a platform without a desktop
// theme (offscreen) leaves out of the search paths.
void AddSystemIconFolders() {
  QStringList paths = QIcon::themeSearchPaths();
  // When unset, the variable defaults to /usr/local/share and /usr/share; empty pieces between
  // colons are skipped and folders already listed are not added twice.
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
  for (const QString& folder : dataDirs.split(':', Qt::SkipEmptyParts)) {
    if (!paths.contains(folder + "/icons")) paths << folder + "/icons";
  }
  QIcon::setThemeSearchPaths(paths);
}

}  // namespace

void UseInstalledIconThemeWhenNoneIsSet() {
  QString current = QIcon::themeName();
  // An empty name or the bare hicolor fallback counts as no theme; any other name is left alone.
  if (!current.isEmpty() && current != "hicolor") return;
  AddSystemIconFolders();
  for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("Tango")}) {
    for (const QString& folder : QIcon::themeSearchPaths()) {
      if (QDir(folder + "/" + theme).exists()) {
        QIcon::setThemeName(theme);
        return;
      }
    }
  }
}

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// Grey when hardly any visible pixel has a colour of its own (a tinted highlight or
// two do not make a coloured icon).
bool IsGrey(const QImage& image) {
  int ink = 0;
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 32) continue;
      ++ink;
      if (pixel.toHsv().hsvSaturation() > 64) ++coloured;
    }
  }
  // Under a tenth of the opaque pixels may be saturated. With 200 opaque pixels, 19 coloured ones
  // is grey (190 < 200) and 20 is not. An image with no opaque pixel is never grey.
  return ink > 0 && coloured * 10 < ink;
}

QPixmap Inked(const QImage& shape, const QColor& colour, qreal opacity) {
  QImage inked(shape.size(), QImage::Format_ARGB32_Premultiplied);
  inked.fill(Qt::transparent);
  QPainter painter(&inked);
  painter.setOpacity(opacity);
  painter.drawImage(0, 0, shape);
  painter.setOpacity(1.0);
  // SourceIn keeps the alpha just drawn and replaces the colour, so the shape's edges and the
  // opacity survive in `colour`.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(inked.rect(), colour);
  painter.end();
  return QPixmap::fromImage(inked);
}

}  // namespace

QIcon InkedIcon(const QIcon& icon, const QColor& colour) {
  if (icon.isNull()) return icon;
  QIcon inked;
  for (int size : kIconSizes) {
    QImage shape = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (shape.isNull()) continue;
    if (!IsGrey(shape)) return icon;
    inked.addPixmap(Inked(shape, colour, 1.0), QIcon::Normal);
    inked.addPixmap(Inked(shape, colour, 0.3), QIcon::Disabled);
  }
  return inked.isNull() ? icon : inked;
}

}  // namespace sonvarek
