#ifndef BATCH_ANAGLYPHMAKER_H
#define BATCH_ANAGLYPHMAKER_H

#include "image/lrmemorydc.h"
#include "image/outcome.h"
#include "image/tgaheader.h"

#include <memory>
#include <string>

// The settings of every anaglyph a run makes.
struct AnaglyphSettings {
  int dx = 0;
  int dy = 0;
  int brightness = 0;
  bool colored = false;
};

// What making one anaglyph came to.
struct PairOutcome {
  Outcome outcome = Outcome::kOk;
  // The file or files the failure concerns; empty on success.
  std::string files;

  int Status() const { return InfoOf(outcome).batchStatus; }
  // The window's notice for the failure; a file that cannot be opened is
  // said to be so.
  std::string Message() const;
};

// Makes anaglyph files the way the window does for "Left Eye", "Right Eye",
// "Zeb 3D" and "Save 3d ", with no display. It keeps its three canvases from
// one pair to the next, so that pairs of one size cost no new memory.
class AnaglyphMaker {
public:
  explicit AnaglyphMaker(const AnaglyphSettings &settings)
      : settings(settings) {}

  PairOutcome Make(const std::string &leftPath, const std::string &rightPath,
                   const std::string &outPath);

private:
  Outcome Load(const std::string &path, std::unique_ptr<LRMemoryDC> &slot,
               TgaHeader &header);

  AnaglyphSettings settings;
  std::unique_ptr<LRMemoryDC> leftCanvas;
  std::unique_ptr<LRMemoryDC> rightCanvas;
  std::unique_ptr<LRMemoryDC> anaglyphCanvas;
};

#endif
