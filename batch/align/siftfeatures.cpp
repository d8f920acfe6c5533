#include "batch/align/siftfeatures.h"

extern "C" {
#include <vl/sift.h>
}

#include <memory>
#include <new>

namespace {

// Octaves from the picture's own size up; three levels each, as Lowe's.
constexpr int kFirstOctave = 0;
constexpr int kLevelsPerOctave = 3;
// DoG peaks weaker than this (in grey levels) are noise rather than
// structure; a low one keeps the faint texture of flat scenes.
constexpr double kPeakThreshold = 0.5;

struct SiftDeleter {
  void operator()(VlSiftFilt *filter) const { vl_sift_delete(filter); }
};

} // namespace

FeatureSet DetectFeatures(const GreyImage &picture) {
  FeatureSet found;
  if (picture.Width() < 16 || picture.Height() < 16)
    return found;
  const std::unique_ptr<VlSiftFilt, SiftDeleter> filter(vl_sift_new(
      picture.Width(), picture.Height(), -1, kLevelsPerOctave, kFirstOctave));
  if (!filter)
    throw std::bad_alloc();
  vl_sift_set_peak_thresh(filter.get(), kPeakThreshold);
  float descriptor[FeatureSet::kDescriptorSize];
  int status = vl_sift_process_first_octave(filter.get(), picture.Row(0));
  for (; status == VL_ERR_OK;
       status = vl_sift_process_next_octave(filter.get())) {
    vl_sift_detect(filter.get());
    const VlSiftKeypoint *keys = vl_sift_get_keypoints(filter.get());
    const int count = vl_sift_get_nkeypoints(filter.get());
    for (int i = 0; i < count; ++i) {
      double angles[4];
      const int turns =
          vl_sift_calc_keypoint_orientations(filter.get(), angles, keys + i);
      for (int k = 0; k < turns; ++k) {
        vl_sift_calc_keypoint_descriptor(filter.get(), descriptor, keys + i,
                                         angles[k]);
        found.features.push_back({keys[i].x, keys[i].y, keys[i].sigma,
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
