#ifndef APP_EYEICONS_H
#define APP_EYEICONS_H

// The command-bar icons for viewing the left picture, the right picture and
// the anaglyph. Each holds the number of palette colours minus one, the
// palette as red, green, blue triples, then kEyeIconSize * kEyeIconSize
// palette indices row by row from the top. The icons are drawn transparent
// with the bottom-left pixel's index as the see-through colour, so the
// background reaches that corner.
constexpr int kEyeIconSize = 20;

extern unsigned char leftEyeIconData[];
extern unsigned char rightEyeIconData[];
extern unsigned char stereoIconData[];

#endif
