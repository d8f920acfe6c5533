/*
 * Decodes the packed icon bytes into an ARGB image, from which ToWindowIcon builds a set of square
 * pixmaps. Data that ToImage refuses gives a null image, and from that an empty icon.
 */
#include "v/vicon.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

QImage vIcon::ToImage() const {
  if (!icon || depth != 8 || width <= 0 || height <= 0)
    return {};
  // With icon[0] = 1 there are 2 colours: the palette takes bytes 1 to 6 and the indices start at
  // byte 7.
  const int colors = icon[0] + 1;
  const unsigned char *palette = icon + 1;
  const unsigned char *indices = palette + 3 * colors;
  const unsigned char transparentIndex = indices[(height - 1) * width];

  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char index = indices[y * width + x];
      if (iType == Transparent && index == transparentIndex) {
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
        continue;
      }
      // An index past the palette takes colour 0, so the read stays inside the palette.
      const unsigned char *rgb = palette + 3 * (index < colors ? index : 0);
      image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
    }
  }
  return image;
}

QIcon vIcon::ToWindowIcon() const {
  const QImage picture = ToImage();
  QIcon windowIcon;
  if (picture.isNull())
    return windowIcon;
  const int side = std::max(width, height);
  for (int size : {20, 32, 48, 64, 128}) {
    if (size < side)
      continue;
    // Whole-number division: a 16 x 16 picture at size 48 gets factor 3, and at size 20 factor 1
    // with a margin of 2 on each side. Sizes smaller than the picture were skipped above, so the
    // factor is at least 1.
    const int factor = size / side;
    const QImage enlarged =
        picture.scaled(width * factor, height * factor, Qt::IgnoreAspectRatio,
                       Qt::FastTransformation);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((size - enlarged.width()) / 2,
                      (size - enlarged.height()) / 2, enlarged);
    // Painting has to be finished before the image is read for the pixmap.
    painter.end();
    windowIcon.addPixmap(QPixmap::fromImage(square));
  }
  return windowIcon;
}
