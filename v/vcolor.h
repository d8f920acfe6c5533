/*
 * Holds a colour whose components the constructor cuts to 8 bits; Set goes through the same
 * constructor.
 */
#ifndef V_VCOLOR_H
#define V_VCOLOR_H

// A colour of 8-bit red, green and blue components.
class vColor {
public:
  // The mask drops higher bits and does not clamp: 256 becomes 0 and 300 becomes 44.
  constexpr vColor(unsigned red = 0, unsigned green = 0, unsigned blue = 0)
      : redValue(red & 0xFFu), greenValue(green & 0xFFu),
        blueValue(blue & 0xFFu) {}

  void Set(unsigned red, unsigned green, unsigned blue) {
    *this = vColor(red, green, blue);
  }
  constexpr unsigned r() const { return redValue; }
  constexpr unsigned g() const { return greenValue; }
  constexpr unsigned b() const { return blueValue; }
  constexpr bool operator==(const vColor &) const = default;

private:
  unsigned redValue, greenValue, blueValue;
};

#endif
