#ifndef BATCH_FORMATS_PNGROWFILTER_H
#define BATCH_FORMATS_PNGROWFILTER_H

#include <cstddef>
#include <cstdint>

// Filters one row of an 8-bit RGB PNG: `out` gets the filter type and then
// `bytes` residuals, of the filter (none, sub, up, average or Paeth) whose
// residuals, read as signed bytes, have the smallest sum of magnitudes. That
// filter leaves the least for the compressor on photographs and drawings
// alike. `prior` is the row above, all zeros for the first row; `trial` is
// room for `bytes` more.
void FilterPngRow(const std::uint8_t *row, const std::uint8_t *prior,
                  std::size_t bytes, std::uint8_t *out, std::uint8_t *trial);

#endif
