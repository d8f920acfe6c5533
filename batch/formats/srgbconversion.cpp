#include "batch/formats/srgbconversion.h"

#include "batch/formats/decodedpicture.h"
#include "image/bandpipeline.h"
#include "platform/usableprocessors.h"

#include <algorithm>

namespace {

// About this many pixels a band: large beside the cost of handing it to a
// thread, small beside the picture.
constexpr std::size_t kBandPixels = std::size_t{1} << 18;

} // namespace

SrgbConversion::SrgbConversion(const ColourProfile &profile)
    : transform(LcmsProfile(profile), LcmsProfile::Srgb(), INTENT_PERCEPTUAL) {}

void SrgbConversion::Convert(std::uint8_t *pixels, std::size_t count) const {
  // Little CMS converts in place when both sides have the same layout.
  cmsDoTransform(transform.Get(), pixels, pixels,
                 static_cast<cmsUInt32Number>(count));
}

void SrgbConversion::Convert(DecodedPicture &picture, int threads) const {
  if (picture.width < 1 || picture.height < 1)
    return;
  const int rows = static_cast<int>(std::clamp<std::size_t>(
      kBandPixels / static_cast<std::size_t>(picture.width), 1,
      static_cast<std::size_t>(picture.height)));
  BandPipeline bands;
  bands.bands = (picture.height + rows - 1) / rows;
  bands.threads = std::max(1, threads > 0 ? threads : UsableProcessors());
  bands.make = [&](int band, int) {
    const int first = band * rows;
    const int count = std::min(rows, picture.height - first);
    Convert(picture.Row(first),
            static_cast<std::size_t>(count) * picture.width);
  };
  bands.Run();
}
