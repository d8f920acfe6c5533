#ifndef BATCH_FORMATS_COLOURPROFILE_H
#define BATCH_FORMATS_COLOURPROFILE_H

#include <cstdint>
#include <string>
#include <vector>

// ICC colour profiles as the batch tool takes them from the pictures it
// reads, through Little CMS. A picture without a profile is taken as sRGB.
using ColourProfile = std::vector<std::uint8_t>;

// Why `profile` cannot stand for the colours of an RGB picture: its header's
// size field is not its length, it lacks the 'acsp' signature at byte 36,
// Little CMS cannot open it, it is not for RGB pictures, or it cannot be
// converted to sRGB. Empty when it can.
std::string ProfileProblem(const ColourProfile &profile);

// The profile's description ("Display P3"), as ASCII; empty when it has
// none.
std::string ProfileDescription(const ColourProfile &profile);

// Whether pictures in profile `a` and profile `b` show the same colours: the
// same bytes, or every colour within one level of itself when converted
// from one to the other. An empty profile is sRGB.
bool SameColours(const ColourProfile &a, const ColourProfile &b);

// Little CMS's own sRGB profile, as a file holds it: the profile of pictures
// converted to sRGB.
const ColourProfile &SrgbProfile();

#endif
