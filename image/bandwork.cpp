/*
 * Settles how many threads share a picture's rows and how many whole rows go into each band they
 * take.
 */
#include "image/bandwork.h"

#include "platform/usableprocessors.h"

#include <algorithm>

int BandWork::Threads() const {
  return threads > 0 ? threads : UsableProcessors();
}

std::int64_t BandWork::BandRows(std::uint64_t rowBytes) const {
  if (rowBytes == 0)
    return 1;
  return static_cast<std::int64_t>(std::max<std::uint64_t>(
      1, std::min<std::uint64_t>(bandBytes / rowBytes, INT32_MAX)));
}
