/*
 * Makes one eye's row in the caller's scratch by asking the over-under pipeline for it, `firstRow`
 * further down.
 */
#include "batch/linedupeye.h"

const std::uint8_t *LinedUpEye::Row(int y, std::uint8_t *scratch) const {
  AnaglyphPipeline::Scratch rows(pair);
  pair.Row(firstRow + y, rows, scratch);
  return scratch;
}
