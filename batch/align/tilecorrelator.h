#ifndef BATCH_ALIGN_TILECORRELATOR_H
#define BATCH_ALIGN_TILECORRELATOR_H

#include "batch/align/greyimage.h"

#include <fftw3.h>
#include <memory>
#include <vector>

// How a square tile of the right picture is displaced from one of the left.
struct TileMatch {
  // The tile has too little texture (in either picture) to match.
  bool flat = true;
  // A peak was found inside the search area, not on its border.
  bool found = false;
  // Where the left tile's content lies in the right tile, in pixels.
  double dx = 0;
  double dy = 0;
  // The peak's height, 1 for two tiles that are the same picture shifted and
  // near 0 for unrelated ones; and the highest value away from the peak.
  double strength = 0;
  double runnerUp = 0;
};

// Phase correlation of square tiles with FFTW: the cross-power spectrum of
// the two windowed tiles, normalised to unit magnitude and weighted by a
// Gaussian that turns the correlation peak into a sampled Gaussian, whose
// sub-pixel position a parabola through the logarithms of the three values
// around the maximum gives exactly. Plans are made once per correlator, under
// a lock, since FFTW's planner is not thread-safe; matches may then run on
// many threads at once, each with its own Workspace. A left tile, once
// loaded and transformed, is matched with as many right tiles as asked.
class TileCorrelator {
public:
  explicit TileCorrelator(int size);
  ~TileCorrelator();
  TileCorrelator(const TileCorrelator &) = delete;
  TileCorrelator &operator=(const TileCorrelator &) = delete;

  int Size() const { return size; }

  // The buffers of one thread's matches, with the left tile they match.
  class Workspace {
  public:
    explicit Workspace(int size);
    ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

  private:
    friend class TileCorrelator;
    void Release();
    float *left;
    float *right;
    float *surface;
    fftwf_complex *leftSpectrum;
    fftwf_complex *rightSpectrum;
    bool leftTextured = false;
  };

  // Takes the tile of `left` whose top-left pixel is (leftX, leftY), wholly
  // inside the picture, as the one the matches that follow look for; false
  // when it has too little texture to match.
  bool LoadLeft(Workspace &workspace, const GreyImage &left, int leftX,
                int leftY) const;

  // Matches the left tile loaded last with the tile of `right` at (rightX,
  // rightY), wholly inside the picture. The peak is looked for within
  // `searchX` columns and `searchY` rows of no displacement (each at most
  // Size() / 2 - 2); of the peaks there nearly as high as the highest, the
  // one nearest no displacement is taken.
  TileMatch Match(Workspace &workspace, const GreyImage &right, int rightX,
                  int rightY, int searchX, int searchY) const;

private:
  // Copies the tile, less its windowed mean, times the window; false when its
  // windowed variance shows no texture.
  bool LoadTile(const GreyImage &picture, int x0, int y0, float *tile) const;
  double Surface(const float *surface, int dx, int dy) const;
  bool IsLocalMaximum(const float *surface, int dx, int dy) const;
  // The highest value of the surface beyond kPeakRadius of (dx, dy).
  double RunnerUp(const float *surface, int dx, int dy) const;

  int size;
  std::vector<float> window; // size x size
  double windowSum = 0;
  std::vector<float> weighting; // size x (size / 2 + 1), the Gaussian
  double perfectPeak = 0;       // the peak of a tile matched with itself
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
};

#endif
