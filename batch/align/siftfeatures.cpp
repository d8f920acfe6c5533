#include "batch/align/siftfeatures.h"

#include "batch/align/bandworkers.h"

extern "C" {
#include <vl/imopv.h>
#include <vl/sift.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Three levels an octave, as Lowe's; the first octave at the picture's own
// size.
constexpr int kLevelsPerOctave = 3;
// DoG peaks weaker than this (in grey levels) are noise rather than
// structure; a low one keeps the faint texture of flat scenes.
constexpr double kPeakThreshold = 0.5;
// The first octave, which holds most of the work, is found in this many
// strips side by side, each with this margin on either side: further than
// the smoothing of its levels (whose kernels, one after the other, reach 37
// pixels) and then its descriptor windows (10.6 times a scale of at most
// 3.2) reach, so that a strip finds the features of its own part exactly
// as the whole picture does.
constexpr int kStrips = 2;
constexpr int kStripMargin = 80;
// VLFeat needs this many pixels either way.
constexpr int kLeastSide = 16;

struct SiftDeleter {
  void operator()(VlSiftFilt *filter) const { vl_sift_delete(filter); }
};

// Where a feature of a part of the work lies in the picture: its place in
// the part's image times `scale` plus `x0` across.
struct Placement {
  double scale = 1;
  double x0 = 0;
  // Only the features whose place across in the picture lies in [from, to).
  double from = -1e30;
  double to = 1e30;
};

using SiftFilter = std::unique_ptr<VlSiftFilt, SiftDeleter>;

// VLFeat's filter for a width x height image, its buffers checked: VLFeat
// does not check them itself, and would fail on the first use of one it
// could not have.
SiftFilter NewFilter(int width, int height, int octaves) {
  SiftFilter filter(vl_sift_new(width, height, octaves, kLevelsPerOctave, 0));
  if (!filter || !filter->temp || !filter->octave || !filter->dog ||
      !filter->grad)
    throw std::bad_alloc();
  vl_sift_set_peak_thresh(filter.get(), kPeakThreshold);
  return filter;
}

// One part of the work: a grey image with its filter, made ready before any
// part runs, so that a lack of memory is found before VLFeat meets it.
struct Part {
  std::vector<float> image;
  int width = 0;
  int height = 0;
  SiftFilter filter;
  Placement placement;
};

// The features of a part, in all its filter's octaves.
FeatureSet Detect(Part &part) {
  FeatureSet found;
  VlSiftFilt *filter = part.filter.get();
  if (!filter)
    return found;
  const Placement &placement = part.placement;
  float descriptor[FeatureSet::kDescriptorSize];
  int status = vl_sift_process_first_octave(filter, part.image.data());
  for (; status == VL_ERR_OK; status = vl_sift_process_next_octave(filter)) {
    vl_sift_detect(filter);
    const VlSiftKeypoint *keys = vl_sift_get_keypoints(filter);
    const int count = vl_sift_get_nkeypoints(filter);
    for (int i = 0; i < count; ++i) {
      const double x = keys[i].x * placement.scale + placement.x0;
      if (x < placement.from || x >= placement.to)
        continue;
      double angles[4];
      const int turns =
          vl_sift_calc_keypoint_orientations(filter, angles, keys + i);
      for (int k = 0; k < turns; ++k) {
        vl_sift_calc_keypoint_descriptor(filter, descriptor, keys + i,
                                         angles[k]);
        found.features.push_back(
            {static_cast<float>(x),
             static_cast<float>(keys[i].y * placement.scale),
             static_cast<float>(keys[i].sigma * placement.scale),
             static_cast<float>(angles[k])});
        found.descriptors.insert(found.descriptors.end(), descriptor,
                                 descriptor + FeatureSet::kDescriptorSize);
      }
    }
  }
  if (status != VL_ERR_EOF)
    throw std::bad_alloc();
  return found;
}

// The first octave's features in columns [from, to) of `picture`, found
// on those columns and the margins beside them.
Part FirstOctave(const GreyImage &picture, int from, int to) {
  Part part;
  const int x0 = std::max(0, from - kStripMargin);
  const int x1 = std::min(picture.Width(), to + kStripMargin);
  part.width = x1 - x0;
  part.height = picture.Height();
  part.image.resize(std::size_t(part.width) * part.height);
  for (int y = 0; y < part.height; ++y)
    std::copy_n(picture.Row(y) + x0, part.width,
                part.image.data() + std::size_t(y) * part.width);
  part.filter = NewFilter(part.width, part.height, 1);
  part.placement.x0 = x0;
  part.placement.from = from;
  part.placement.to = to;
  return part;
}

// `in` smoothed by a Gaussian of `sigma` into `out`, as VLFeat smooths the
// levels of its scale space: the same kernel, the same convolutions.
void Smooth(const float *in, int width, int height, double sigma, float *out,
            float *temp) {
  const int radius = std::max(static_cast<int>(std::ceil(4.0 * sigma)), 1);
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0;
  for (int j = 0; j <= 2 * radius; ++j) {
    const float d = static_cast<float>(j - radius) / static_cast<float>(sigma);
    kernel[j] = static_cast<float>(std::exp(-0.5 * (d * d)));
    sum += kernel[j];
  }
  for (float &k : kernel)
    k /= sum;
  constexpr int kFlags = VL_PAD_BY_CONTINUITY | VL_TRANSPOSE;
  vl_imconvcol_vf(temp, height, in, width, height, width, kernel.data(),
                  -radius, radius, 1, kFlags);
  vl_imconvcol_vf(out, width, temp, height, width, height, kernel.data(),
                  -radius, radius, 1, kFlags);
}

// The octaves after the first, found on the base of the second octave made
// as VLFeat makes it, so that they give the features the whole picture's
// octaves do: the first octave's levels up to its second (twice the scale
// of its first), then every other pixel of that, which is smoothed to the
// first level's scale at its own size already.
Part LaterOctaves(const GreyImage &picture) {
  const int width = picture.Width();
  const int height = picture.Height();
  Part part;
  part.width = width / 2;
  part.height = height / 2;
  if (part.width < kLeastSide || part.height < kLeastSide)
    return part;
  // The scale space's constants, from a filter of the smallest size.
  const SiftFilter constants = NewFilter(kLeastSide, kLeastSide, 1);
  const double k = constants->sigmak;
  const double first = constants->sigma0 * std::pow(k, -1);
  std::vector<float> level(std::size_t(width) * height);
  std::vector<float> next(level.size());
  std::vector<float> temp(level.size());
  Smooth(picture.Row(0), width, height,
         std::sqrt(first * first - constants->sigman * constants->sigman),
         level.data(), temp.data());
  for (int s = 0; s <= kLevelsPerOctave - 1; ++s) {
    Smooth(level.data(), width, height, constants->dsigma0 * std::pow(k, s),
           next.data(), temp.data());
    level.swap(next);
  }
  part.image.resize(std::size_t(part.width) * part.height);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x)
      part.image[std::size_t(y) * part.width + x] =
          level[std::size_t(2 * y) * width + 2 * x];
  part.filter = NewFilter(part.width, part.height, -1);
  part.filter->sigman = first;
  part.placement.scale = 2;
  return part;
}

// Part `index` of the work on `pictures`: each picture's strips of its
// first octave, then its later octaves.
constexpr int kParts = kStrips + 1;
Part MakePart(const std::vector<const GreyImage *> &pictures, int index) {
  const GreyImage &picture = *pictures[index / kParts];
  if (picture.Width() < kLeastSide || picture.Height() < kLeastSide)
    return {};
  const int strip = index % kParts;
  if (strip == kStrips)
    return LaterOctaves(picture);
  const int width = picture.Width();
  return FirstOctave(picture, width * strip / kStrips,
                     width * (strip + 1) / kStrips);
}

void Append(FeatureSet &to, const FeatureSet &from) {
  to.features.insert(to.features.end(), from.features.begin(),
                     from.features.end());
  to.descriptors.insert(to.descriptors.end(), from.descriptors.begin(),
                        from.descriptors.end());
}

} // namespace

std::vector<FeatureSet>
DetectFeatures(const std::vector<const GreyImage *> &pictures, int threads) {
  const int count = static_cast<int>(pictures.size()) * kParts;
  std::vector<FeatureSet> found(count);
  // All parts made ready at once run at once; without the memory for that,
  // one after another.
  std::vector<Part> parts;
  try {
    for (int i = 0; i < count; ++i)
      parts.push_back(MakePart(pictures, i));
  } catch (const std::bad_alloc &) {
    parts.clear();
    parts.shrink_to_fit();
    for (int i = 0; i < count; ++i) {
      Part part = MakePart(pictures, i);
      found[i] = Detect(part);
    }
  }
  if (!parts.empty())
    RunInBands(count, threads, 1, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        found[i] = Detect(parts[i]);
        parts[i] = {};
      }
    });
  std::vector<FeatureSet> sets(pictures.size());
  for (int i = 0; i < count; ++i)
    Append(sets[i / kParts], found[i]);
  return sets;
}
