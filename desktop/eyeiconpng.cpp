// Writes the command bar's stereo eye icon as a square PNG of the given size,
// for the desktop entry. The 20-pixel drawing is enlarged by the largest whole
// factor that fits and centred, so every icon pixel stays a sharp square.

#include "app/eyeicons.h"
#include "v/vicon.h"

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: eyeiconpng SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < kEyeIconSize) {
    std::fprintf(stderr, "eyeiconpng: size must be at least %d\n",
                 kEyeIconSize);
    return 2;
  }
  const vIcon icon(stereoIconData, kEyeIconSize, kEyeIconSize, 8, Transparent);
  const int scaled = size / kEyeIconSize * kEyeIconSize;
  const QImage eye = icon.ToImage().scaled(scaled, scaled, Qt::KeepAspectRatio,
                                           Qt::FastTransformation);

  QImage out(size, size, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.drawImage((size - scaled) / 2, (size - scaled) / 2, eye);
  painter.end();
  if (!out.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "eyeiconpng: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
