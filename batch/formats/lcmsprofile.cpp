/*
 * Owns Little CMS handles, a null handle standing for a profile or transform that could not be
 * made. A transform is made only from two open profiles, so a failed profile carries through to a
 * false transform.
 */
#include "batch/formats/lcmsprofile.h"

#include <utility>

LcmsProfile::LcmsProfile(const std::vector<std::uint8_t> &bytes)
    : handle(bytes.empty() ? nullptr
                           : cmsOpenProfileFromMem(
                                 bytes.data(),
                                 static_cast<cmsUInt32Number>(bytes.size()))) {}

LcmsProfile LcmsProfile::Srgb() { return LcmsProfile(cmsCreate_sRGBProfile()); }

LcmsProfile::~LcmsProfile() {
  if (handle)
    cmsCloseProfile(handle);
}

// The source is left null, so that its destructor does not close the handle a second time.
LcmsProfile::LcmsProfile(LcmsProfile &&other) noexcept
    : handle(std::exchange(other.handle, nullptr)) {}

// No cache: a transform's one-pixel cache is what keeps it from being used
// by several threads at once.
LcmsTransform::LcmsTransform(const LcmsProfile &from, const LcmsProfile &to,
                             int intent) {
  if (from && to)
    handle = cmsCreateTransform(from.Get(), TYPE_BGR_8, to.Get(), TYPE_BGR_8,
                                static_cast<cmsUInt32Number>(intent),
                                cmsFLAGS_NOCACHE);
}

LcmsTransform::~LcmsTransform() {
  if (handle)
    cmsDeleteTransform(handle);
}

LcmsTransform::LcmsTransform(LcmsTransform &&other) noexcept
    : handle(std::exchange(other.handle, nullptr)) {}
