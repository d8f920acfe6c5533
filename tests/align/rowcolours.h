#ifndef TESTS_ALIGN_ROWCOLOURS_H
#define TESTS_ALIGN_ROWCOLOURS_H

#include "anaglyph/anaglyphcomposer.h"
#include "tests/support/bitmix.h"
#include "v/vmemorydc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// A row of `count` random colours for the anaglyph rows, every extreme
// combination of 0 and 255 first.
inline std::vector<vPixel> RowColours(int count, std::uint32_t seed) {
  std::vector<vPixel> colours;
  for (int i = 0; i < 8; ++i)
    colours.push_back(
        vPackPixel(i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0));
  while (static_cast<int>(colours.size()) < count)
    colours.push_back(0xFF000000u | (MixBits(seed++) & 0xFFFFFFu));
  return colours;
}

// A failure for each column of `out` that is not `want(x)`, the first five.
template <typename Want>
void ExpectColumns(const std::vector<vPixel> &out, const Want &want) {
  int wrong = 0;
  for (int x = 0; x < static_cast<int>(out.size()) && wrong < 5; ++x) {
    const vPixel expected = want(x);
    if (out[x] != expected) {
      ++wrong;
      ADD_FAILURE() << "column " << x << ": " << std::hex << out[x]
                    << " instead of " << expected;
    }
  }
}

// Runs `row` over a row of seven columns at a brightness of 40, its left
// eye moved so far, or missing, that some or all of its samples are: each
// column is `want(left, right)` of the left sample it takes (nullptr for
// none) and the right one.
template <typename Want>
void ExpectMissingLeftSamples(AnaglyphComposer::RowFunction row,
                              const Want &want) {
  constexpr int kWidth = 7;
  const std::vector<vPixel> left = RowColours(kWidth, 5);
  const std::vector<vPixel> right = RowColours(kWidth, 17);
  struct Case {
    int dx;
    bool hasLeftRow;
    std::vector<int> leftColumn; // -1: no left sample
  };
  const Case cases[] = {
      {0, true, {0, 1, 2, 3, 4, 5, 6}},
      {3, true, {-1, -1, -1, 0, 1, 2, 3}},
      {-2, true, {2, 3, 4, 5, 6, -1, -1}},
      {INT_MAX, true, {-1, -1, -1, -1, -1, -1, -1}},
      {INT_MIN, true, {-1, -1, -1, -1, -1, -1, -1}},
      {0, false, {-1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("dx " + std::to_string(c.dx) +
                 (c.hasLeftRow ? "" : ", no left row"));
    std::vector<vPixel> out(kWidth);
    row(c.hasLeftRow ? left.data() : nullptr, right.data(), kWidth, c.dx, 40,
        out.data());
    for (int x = 0; x < kWidth; ++x) {
      const int from = c.leftColumn[x];
      EXPECT_EQ(out[x], want(from < 0 ? nullptr : &left[from], right[x]))
          << "column " << x;
    }
  }
}

#endif
