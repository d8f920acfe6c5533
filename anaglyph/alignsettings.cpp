#include "anaglyph/alignsettings.h"

AlignSettings alignSettings;
