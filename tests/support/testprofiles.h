#ifndef TESTS_SUPPORT_TESTPROFILES_H
#define TESTS_SUPPORT_TESTPROFILES_H

#include <cstdint>
#include <lcms2.h>
#include <string>
#include <vector>

// RGB colour profiles made with Little CMS's own functions, as cameras and
// editors carry them, named by their descriptions.

enum class TestProfile {
  kDisplayP3,
  kAdobeRgb,
  // sRGB's primaries and curve, as another maker's profile writes them.
  kOtherSrgb,
  // Display P3 with sampled curves, past what two JPEG segments hold.
  kLargeDisplayP3,
};

inline std::vector<std::uint8_t> MakeTestProfile(TestProfile kind) {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE p3{
      {0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  const cmsCIExyYTRIPLE adobe{
      {0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  const cmsCIExyYTRIPLE srgb{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  // sRGB's curve: ((x + 0.055) / 1.055)^2.4 above 0.04045, x / 12.92 below.
  const cmsFloat64Number srgbCurve[] = {2.4, 1 / 1.055, 0.055 / 1.055,
                                        1 / 12.92, 0.04045};
  const cmsCIExyYTRIPLE *primaries = &p3;
  std::string description = "Display P3";
  cmsToneCurve *curves[3] = {};
  for (cmsToneCurve *&curve : curves) {
    switch (kind) {
    case TestProfile::kAdobeRgb:
      primaries = &adobe;
      description = "Adobe RGB (1998)";
      curve = cmsBuildGamma(nullptr, 563.0 / 256);
      break;
    case TestProfile::kOtherSrgb:
      primaries = &srgb;
      description = "sRGB IEC61966-2.1";
      break;
    case TestProfile::kLargeDisplayP3: {
      // A table of its own for each channel, each a tag of its own.
      description = "Display P3 (sampled)";
      cmsToneCurve *exact = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
      std::vector<cmsUInt16Number> table(30000);
      for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = cmsEvalToneCurve16(
            exact,
            static_cast<cmsUInt16Number>(i * 65535 / (table.size() - 1)));
      cmsFreeToneCurve(exact);
      curve = cmsBuildTabulatedToneCurve16(
          nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
      break;
    }
    case TestProfile::kDisplayP3:
      break;
    }
    if (!curve)
      curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  }
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, primaries, curves);
  for (cmsToneCurve *curve : curves)
    cmsFreeToneCurve(curve);
  cmsMLU *text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description.c_str());
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number bytes = 0;
  cmsSaveProfileToMem(profile, nullptr, &bytes);
  std::vector<std::uint8_t> saved(bytes);
  cmsSaveProfileToMem(profile, saved.data(), &bytes);
  cmsCloseProfile(profile);
  return saved;
}

#endif
