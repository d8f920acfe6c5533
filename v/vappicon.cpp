#include "v/vappicon.h"

namespace {

// Constant-initialised, so it is null before any static object is made.
const vIcon *appIcon = nullptr;

} // namespace

vAppIcon::vAppIcon(const vIcon &icon) { appIcon = &icon; }

vAppIcon::~vAppIcon() { appIcon = nullptr; }

const vIcon *vAppIcon::Icon() { return appIcon; }
