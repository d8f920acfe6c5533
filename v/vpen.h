#ifndef V_VPEN_H
#define V_VPEN_H

#include "v/vcolor.h"

enum vLineStyle { vSolid, vDash, vDot, vDashDot };

// The pen a canvas draws points and lines with.
class vPen {
public:
  explicit vPen(unsigned red = 0, unsigned green = 0, unsigned blue = 0,
                int width = 1, vLineStyle style = vSolid)
      : color(red, green, blue), penWidth(width), penStyle(style) {}

  void SetColor(const vColor &newColor) { color = newColor; }
  void SetColor(unsigned red, unsigned green, unsigned blue) {
    color.Set(red, green, blue);
  }
  vColor GetColor() const { return color; }
  void SetWidth(int width) { penWidth = width; }
  int GetWidth() const { return penWidth; }
  void SetStyle(vLineStyle style) { penStyle = style; }
  vLineStyle GetStyle() const { return penStyle; }

private:
  vColor color;
  int penWidth;
  vLineStyle penStyle;
};

#endif
