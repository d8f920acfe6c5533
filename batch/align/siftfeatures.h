#ifndef BATCH_ALIGN_SIFTFEATURES_H
#define BATCH_ALIGN_SIFTFEATURES_H

#include "batch/align/greyimage.h"

#include <cstddef>
#include <vector>

// A scale-invariant feature: where it lies in the picture it was found in
// (pixel centres at whole numbers), its size and its orientation in radians.
struct Feature {
  float x = 0;
  float y = 0;
  float sigma = 0;
  float angle = 0;
};

// The features of one picture with their 128-value descriptors, each of
// unit length.
struct FeatureSet {
  static constexpr int kDescriptorSize = 128;
  std::vector<Feature> features;
  std::vector<float> descriptors;

  const float *Descriptor(std::size_t i) const {
    return descriptors.data() + i * kDescriptorSize;
  }
};

// The SIFT features of each of `pictures` (VLFeat's detector and
// descriptor): blobs at every scale, which survive the change of exposure,
// size and turn between two shots of one scene. The work runs on up to
// `threads` threads (0: one per core): the first octave of each picture in
// strips side by side, which find exactly the features the whole picture
// would, the later octaves on a copy of half its size. Throws
// std::bad_alloc without the memory.
std::vector<FeatureSet>
DetectFeatures(const std::vector<const GreyImage *> &pictures, int threads);

#endif
