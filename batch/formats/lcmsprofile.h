#ifndef BATCH_FORMATS_LCMSPROFILE_H
#define BATCH_FORMATS_LCMSPROFILE_H

#include <cstdint>
#include <lcms2.h>
#include <vector>

// A profile opened by Little CMS, closed with it; false when it could not
// be opened.
class LcmsProfile {
public:
  explicit LcmsProfile(const std::vector<std::uint8_t> &bytes);
  static LcmsProfile Srgb();
  ~LcmsProfile();
  LcmsProfile(LcmsProfile &&other) noexcept;
  LcmsProfile(const LcmsProfile &) = delete;
  LcmsProfile &operator=(const LcmsProfile &) = delete;

  explicit operator bool() const { return handle != nullptr; }
  cmsHPROFILE Get() const { return handle; }

private:
  explicit LcmsProfile(cmsHPROFILE handle) : handle(handle) {}
  cmsHPROFILE handle;
};

// A transform of 8-bit pixels (blue, green, red) from one profile to
// another, which any number of threads may use at once; false when Little
// CMS cannot make it.
class LcmsTransform {
public:
  LcmsTransform(const LcmsProfile &from, const LcmsProfile &to, int intent);
  ~LcmsTransform();
  LcmsTransform(LcmsTransform &&other) noexcept;
  LcmsTransform(const LcmsTransform &) = delete;
  LcmsTransform &operator=(const LcmsTransform &) = delete;

  explicit operator bool() const { return handle != nullptr; }
  cmsHTRANSFORM Get() const { return handle; }

private:
  cmsHTRANSFORM handle = nullptr;
};

#endif
