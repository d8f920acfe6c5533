#ifndef V_VPEN_H
#define V_VPEN_H

#include "v/vcolor.h"

enum vLineStyle { vSolid, vDash, vDot, vDashDot };

// The pen a canvas draws points with. Points are single pixels, so a line
// style changes nothing they draw.
class vPen {
public:
  explicit vPen(unsigned red = 0, unsigned green = 0, unsigned blue = 0,
                int width = 1, vLineStyle = vSolid)
      : color(red, green, blue), penWidth(width) {}

  void SetColor(const vColor &newColor) { color = newColor; }
  void SetColor(unsigned red, unsigned green, unsigned blue) {
    color.Set(red, green, blue);
  }
  vColor GetColor() const { return color; }
  int GetWidth() const { return penWidth; }

private:
  vColor color;
  int penWidth;
};

#endif
