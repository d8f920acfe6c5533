#ifndef V_VICON_H
#define V_VICON_H

class QIcon;
class QImage;

enum vIconType { Normal = 0, Transparent = 1 };

// A small picture for icon buttons. In the 8-bit form the data is one byte
// holding the number of palette colours minus one, the palette as red, green,
// blue triples, then height x width palette indices, row by row from the top.
// A Transparent icon shows every pixel whose index equals the bottom-left
// pixel's as see-through. The data is only read when the icon is drawn, so
// icons can be static objects made before the application.
class vIcon {
public:
  vIcon(const unsigned char *data, int height, int width, int depth = 8,
        int type = Normal)
      : icon(data), height(height), width(width), depth(depth), iType(type) {}

  QImage ToImage() const;
  // The picture as a window icon: at each of a window manager's usual sizes
  // it is enlarged by the largest whole factor that fits, and centred, so
  // that every pixel stays a sharp square.
  QIcon ToWindowIcon() const;

  const unsigned char *icon;
  int height;
  int width;
  int depth;
  int iType;
};

#endif
