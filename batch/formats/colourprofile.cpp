#include "batch/formats/colourprofile.h"

#include "batch/formats/lcmsprofile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The header and the tag count.
constexpr std::size_t kLeastProfileBytes = 132;
constexpr std::size_t kSignatureAt = 36;

std::uint32_t BigEndian32(const std::uint8_t *at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
         std::uint32_t{at[2]} << 8 | at[3];
}

// Whether the transform gives back every colour of a grid through the RGB
// cube within one level.
bool KeepsEveryColour(cmsHTRANSFORM transform) {
  constexpr int kSteps = 9;
  std::vector<std::uint8_t> grid;
  for (int r = 0; r < kSteps; ++r)
    for (int g = 0; g < kSteps; ++g)
      for (int b = 0; b < kSteps; ++b)
        for (const int level : {r, g, b})
          grid.push_back(static_cast<std::uint8_t>(
              std::min(255, level * 256 / (kSteps - 1))));
  std::vector<std::uint8_t> converted(grid.size());
  cmsDoTransform(transform, grid.data(), converted.data(),
                 static_cast<cmsUInt32Number>(grid.size() / 3));
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (std::abs(int{grid[i]} - int{converted[i]}) > 1)
      return false;
  return true;
}

// Little CMS dates a profile it makes by the clock: the same eyes would
// give a file that differs from second to second. Its header's date (six
// big-endian 16-bit fields at byte 24) is given the day sRGB was published
// instead, where no profile ID (an MD5 sum of the header too) is set.
void FixCreationDate(ColourProfile &profile) {
  constexpr std::size_t kDate = 24;
  constexpr std::size_t kId = 84;
  constexpr std::uint16_t kPublished[6] = {1999, 10, 18, 0, 0, 0};
  if (profile.size() < kId + 16 ||
      std::any_of(profile.begin() + kId, profile.begin() + kId + 16,
                  [](std::uint8_t byte) { return byte != 0; }))
    return;
  for (int i = 0; i < 6; ++i) {
    profile[kDate + 2 * i] = static_cast<std::uint8_t>(kPublished[i] >> 8);
    profile[kDate + 2 * i + 1] = static_cast<std::uint8_t>(kPublished[i]);
  }
}

} // namespace

std::string ProfileProblem(const ColourProfile &profile) {
  if (profile.size() < kLeastProfileBytes)
    return "it is too short for an ICC profile";
  if (const std::uint32_t said = BigEndian32(profile.data());
      said != profile.size())
    return "its size field says " + std::to_string(said) + " bytes, it has " +
           std::to_string(profile.size());
  if (std::memcmp(profile.data() + kSignatureAt, "acsp", 4) != 0)
    return "it has no 'acsp' signature";
  const LcmsProfile opened(profile);
  if (!opened)
    return "Little CMS cannot read it";
  const cmsProfileClassSignature kind = cmsGetDeviceClass(opened.Get());
  if (cmsGetColorSpace(opened.Get()) != cmsSigRgbData ||
      kind == cmsSigLinkClass || kind == cmsSigAbstractClass ||
      kind == cmsSigNamedColorClass)
    return "it is not the profile of RGB pictures";
  if (!LcmsTransform(opened, LcmsProfile::Srgb(), INTENT_PERCEPTUAL))
    return "Little CMS cannot convert from it to sRGB";
  return {};
}

std::string ProfileDescription(const ColourProfile &profile) {
  const LcmsProfile opened(profile);
  if (!opened)
    return {};
  char text[256] = {};
  cmsGetProfileInfoASCII(opened.Get(), cmsInfoDescription, "en", "US", text,
                         sizeof text);
  return text;
}

bool SameColours(const ColourProfile &a, const ColourProfile &b) {
  if (a == b)
    return true;
  const LcmsProfile from = a.empty() ? LcmsProfile::Srgb() : LcmsProfile(a);
  const LcmsProfile to = b.empty() ? LcmsProfile::Srgb() : LcmsProfile(b);
  const LcmsTransform transform(from, to, INTENT_RELATIVE_COLORIMETRIC);
  return transform && KeepsEveryColour(transform.Get());
}

const ColourProfile &SrgbProfile() {
  static const ColourProfile srgb = [] {
    const LcmsProfile profile = LcmsProfile::Srgb();
    cmsUInt32Number bytes = 0;
    ColourProfile saved;
    if (!profile || !cmsSaveProfileToMem(profile.Get(), nullptr, &bytes))
      return saved;
    saved.resize(bytes);
    if (!cmsSaveProfileToMem(profile.Get(), saved.data(), &bytes))
      saved.clear();
    FixCreationDate(saved);
    return saved;
  }();
  return srgb;
}
